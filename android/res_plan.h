#pragma once
// What a run over a resource folder decides from names and text alone: which of an earlier run's
// files go, what a file written into a folder displaces, and which pictures of the mipmap folders
// are launcher icons and which an adaptive icon's layers.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "android/reference_graph.h"
#include "android/res_folder.h"

namespace android {

// What a run first takes out of `out` (where it writes): every entry of ours in its drawable
// folders, and such a folder itself when it held only ours, and with `overrides` (an output that
// holds only the files overriding the source's) every adaptive icon in its mipmap folders that
// names one of ours, as the source's icons are written again. The paths in the order they go;
// the listing error that stops the removal after them.
struct Removal {
  std::vector<std::string> paths;
  std::optional<IconError> error;
};
Removal earlierRunFiles(const ResFolder& out, bool overrides);

// The entries of a folder (holding `entries`) that go before `file` is written there: a link at
// its place, and with `overrides` every other file of the same resource (ic_launcher.webp for
// ic_launcher.png), as one resource has one file.
std::vector<std::string> displacedBy(std::span<const ResEntry> entries, std::string_view file,
                                     bool overrides);

// Whether a picture file of a mipmap folder may be a launcher icon: not ours, and not named like
// a resource the icons draw from.
bool mayBeLauncherPicture(const ReferenceGraph& graph, std::string_view file);

// A picture of a mipmap folder that may be a launcher icon, with its edge in pixels (0 when its
// size is unknown).
struct MipmapPicture {
  std::string folder, file;
  int edge = 0;
};
// Every picture is a launcher icon of its own (legacy and round icons) but the layer pictures no
// icon names, known by name and size (layerPictureByName, hasLayerEdge against the launcher
// icons of their folder).
enum class PictureRole { kLauncher, kForegroundLayer, kBackgroundLayer };
std::vector<PictureRole> pictureRoles(std::span<const MipmapPicture> pictures);

}  // namespace android
