#pragma once
#include <optional>
#include <string>
#include <vector>

#include "iconset/rendered_entry.h"
#include "platform/os/folder_replace.h"

namespace iconset {

// Writes one PNG per entry, named by its size and scale as in writeIcns, into a new folder
// built beside outputPath, put in place with platform::replaceDirectory (other files of an
// existing folder are kept), with no conversion. On failure whatever was at outputPath is as it
// was and nothing built is left; replaceDirectory's warning on success, else the first error.
// Memory running out throws std::bad_alloc, nothing built left.
Result<platform::Written> writeIconsetFolder(const std::vector<RenderedEntry>& entries,
                                             const std::string& outputPath);

}  // namespace iconset
