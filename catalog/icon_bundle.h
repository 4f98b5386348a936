#pragma once
// An Icon Composer bundle (a .icon folder: icon.json and the layer images in Assets/), and a
// copy of it with the badge as a layer of its own.
#include <optional>
#include <string>
#include <vector>

#include "platform/codecs/raster_image.h"
#include "platform/os/folder_replace.h"

namespace catalog {

struct IconBundle {
  std::string directory;
  std::string iconJson;             // icon.json, byte for byte
  std::vector<std::string> assets;  // the names in Assets/, sorted; empty when it is missing
};

// Reads the bundle folder at path. An error when it is no folder, icon.json is missing, over
// kLimits.maxCatalogContentsBytes or refused by rebadgeIconJson, or Assets/ cannot be listed.
Result<IconBundle> readIconBundle(const std::string& path);

// The name the badge's picture gets in Assets/: "badgewright-badge.png", or with "-2", "-3" ...
// before ".png", the first that none of `taken` is, ASCII case ignored.
std::string badgeAssetName(const std::vector<std::string>& taken);

// Builds the bundle at outputPath beside it: every item of the source copied unchanged except
// icon.json, rewritten by rebadgeIconJson, and the pictures of the badge groups it removes
// (unless icon.json still names them); with a badge, its picture as a PNG in Assets/ under
// badgeAssetName. Then puts what differs in place with platform::replaceDirectory (a new bundle
// gets the source's permission bits); outputPath may be the source or lie inside it. Without a
// badge only the old badge group goes. On failure whatever was at outputPath is as it was and
// nothing built is left; replaceDirectory's warning on success, else the first error. Memory
// running out throws std::bad_alloc, nothing built left.
Result<platform::Written> writeBadgedBundle(const IconBundle& source,
                                            const std::optional<platform::RasterImage>& badge,
                                            const std::string& outputPath);

}  // namespace catalog
