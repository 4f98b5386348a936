#pragma once
// The Contents.json of an Xcode icon set: which files it references, for which appearance.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/os/files.h"

namespace catalog {

// One file the set references, listed once however many entries name it.
struct Reference {
  std::string fileName;
  // Empty for the default appearance, else its "appearance=value" pairs joined by ",", in the
  // order the entry lists them.
  std::string appearance;
  bool operator==(const Reference&) const = default;
};

// The files referenced by the "images" entries, in order of their first entry; entries without
// a "filename" (empty slots) and keys other than "filename" and "appearances" are ignored. An
// error for text that is not JSON, a root that is not an object, "images" that is not a list of
// objects, a file name that is not one plain path component, "appearances" that is not a list
// of objects, or more than kLimits.maxCatalogFiles files.
Result<std::vector<Reference>> parseContents(std::span<const uint8_t> json);

}  // namespace catalog
