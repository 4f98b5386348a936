#pragma once
// Writes a badged copy of an Xcode icon set.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/app_icon_set.h"
#include "platform/codecs/raster_image.h"
#include "platform/os/folder_replace.h"

namespace catalog {

// The badged picture for one referenced file of the set, at the file's own pixel size; an
// error stops the writing and is returned unchanged.
using DrawPicture = std::function<Result<platform::RasterImage>(const SetFile& file)>;

// Builds the set at outputPath beside it: the source's Contents.json byte for byte, each
// referenced file drawn by `draw` and written as a PNG under its name (without an alpha channel
// where the source file has none; grey where a tinted one is grey), one at a time so that only one
// drawn picture is held at once; a file of the same bytes as an earlier one gets that one's PNG
// without a second drawing. Every other item of the source folder is copied unchanged (links as
// links), each file with the permission bits of the source's file of its name; then what differs is
// put in place with platform::replaceDirectory (a new set gets the source folder's permission bits;
// other files of an existing one are kept). outputPath may be the source folder itself or lie
// inside it; a link at outputPath is written through. On failure whatever was at outputPath is as
// it was and nothing built is left; replaceDirectory's warning on success, else the first error.
// Memory running out throws std::bad_alloc, nothing built left.
Result<platform::Written> writeBadgedSet(const AppIconSet& source, const DrawPicture& draw,
                                         const std::string& outputPath);

}  // namespace catalog
