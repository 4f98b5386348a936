#pragma once
#include <optional>
#include <string>
#include <vector>

#include "iconset/rendered_entry.h"
#include "platform/os/files.h"

// Writes one PNG per entry, named by its size and scale as in writeIcns, into a new folder
// built beside outputPath and then put in its place with platform::installDirectory, with no
// conversion. On failure whatever was at outputPath is as it was and nothing built is left;
// installDirectory's warning on success, else the first error.
Result<platform::Written> writeIconsetFolder(const std::vector<RenderedEntry>& entries,
                                             const std::string& outputPath);
