#pragma once
// Writes a badged copy of an icon set.
#include <optional>
#include <string>
#include <vector>

#include "catalog/app_icon_set.h"
#include "platform/codecs/raster_image.h"

namespace catalog {

// A new picture for one file of the set.
struct RedrawnPicture {
  std::string fileName;
  platform::RasterImage image;
  bool opaque;  // written without an alpha channel
};

// Builds the set at outputPath beside it: the source's Contents.json byte for byte, each
// redrawn picture as a PNG under its name, and every other item of the source folder copied
// unchanged, each file with the permission bits of the source's file of its name; then puts it
// in place with platform::installDirectory, with the source folder's permission bits.
// outputPath may be the source folder itself or lie inside it. On failure whatever was at
// outputPath is as it was and nothing built is left, except for installDirectory's leftover
// error. Nothing on success, else the first error.
std::optional<IconError> writeBadgedSet(const AppIconSet& source,
                                        const std::vector<RedrawnPicture>& pictures,
                                        const std::string& outputPath);

}  // namespace catalog
