#pragma once
// The icon.json of an Icon Composer bundle, edited as text so that every byte not edited stays.
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/errors.h"

namespace catalog {

// The "name" of the group the badge lives in.
inline constexpr std::string_view kBadgeGroupName = "badgewright badge";

// Whether a layer image name is one the badge's picture gets: "badgewright-badge.png", or with
// "-2", "-3" ... (no leading zero) before ".png", exactly so.
bool isBadgeAssetName(std::string_view name);

struct RebadgedJson {
  std::string text;
  // The "image-name" of the groups removed, each once.
  std::vector<std::string> removedAssets;
};

// The text with every badge group of ours removed from the root's "groups" list and, unless
// assetName is empty, a new one inserted first: named kBadgeGroupName, flat (no shadow, no
// specular highlight, no translucency) and holding one layer without glass that shows assetName
// at its natural size in the middle of the canvas. A group is ours only when it has all of that
// a person would not write by accident: the name, exactly one layer, whose "image-name" passes
// isBadgeAssetName and whose "glass" is false, "shadow" of "kind" "none", "specular" false and
// "translucency" not "enabled"; spacing, key order and other keys do not matter. Any other
// group, whatever its name, is kept. All other text is kept byte for byte, a leading byte order
// mark too, and with nothing removed or inserted the text is returned as it was. An error when
// assetName is neither empty nor a badge asset name, the text is not JSON, its root is not an
// object, or "groups" is not one list of objects.
Result<RebadgedJson> rebadgeIconJson(std::string_view text, const std::string& assetName);

}  // namespace catalog
