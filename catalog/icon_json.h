#pragma once
// The icon.json of an Icon Composer bundle, edited as text so that every byte not edited stays.
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/files.h"

namespace catalog {

// The "name" of the group the badge lives in; a group of that name is ours.
inline constexpr std::string_view kBadgeGroupName = "badgewright badge";

struct RebadgedJson {
  std::string text;
  // The "image-name" of every layer of the groups removed, each once.
  std::vector<std::string> removedAssets;
};

// The text with every group named kBadgeGroupName removed from the root's "groups" list and,
// unless assetName is empty, a new such group inserted first: flat (no shadow, no specular
// highlight, no translucency) and holding one layer without glass that shows assetName at its
// natural size in the middle of the canvas. All other text is kept byte for byte, a leading
// byte order mark too, and with nothing removed or inserted the text is returned as it was. An
// error when the text is not JSON, its root is not an object, or "groups" is not one list of
// objects.
Result<RebadgedJson> rebadgeIconJson(std::string_view text, const std::string& assetName);

}  // namespace catalog
