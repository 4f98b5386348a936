#pragma once
// The Contents.json of an Xcode icon set: which files it references, for which appearance.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/errors.h"

namespace catalog {

// One file the set references, listed once however many entries name it.
struct Reference {
  std::string fileName;
  // Empty for the default appearance, else its "appearance=value" pairs joined by ",", in the
  // order the entry lists them.
  std::string appearance;
  // Whether an entry naming the file is one of macOS's (idiom "mac", or platform "macos"): its
  // pictures carry the Mac's margin and shadow, where other platforms' fill the square.
  bool mac = false;
  bool operator==(const Reference&) const = default;
};

// Whether an appearance key is the tinted one, which the system colours from its grey levels.
bool isTinted(std::string_view appearance);

// The files referenced by the "images" entries, in order of their first entry; entries without
// a "filename" (empty slots) and keys other than "filename", "appearances", "idiom" and
// "platform" are ignored. An
// error for text that is not JSON, a root that is not an object, "images" that is not a list of
// objects, a file name that is not one plain path component, "appearances" that is not a list
// of objects, or more than kLimits.maxCatalogFiles files.
Result<std::vector<Reference>> parseContents(std::span<const uint8_t> json);

}  // namespace catalog
