/*
 * Works out a run's file decisions from a ResFolder's listings and the text its readText gives.
 * earlierRunFiles collects, in removal order, our entries of the drawable folders and, in an
 * overlay, the mipmap icons that name ours; displacedBy picks what goes before one write into a
 * folder; mayBeLauncherPicture and pictureRoles sort mipmap pictures into launcher icons and
 * layers, the first from a ReferenceGraph's reached names, the second from names and pixel edges.
 */
#include "android/res_plan.h"

#include <map>

#include "android/adaptive_icon.h"
#include "android/resources.h"

namespace android {

Removal earlierRunFiles(const ResFolder& out, bool overrides) {
  Removal removal;
  for (const ResSubfolder* folder : foldersOf(out, isDrawableFolder)) {
    // A folder that cannot be listed stops the removal; the paths gathered before it are returned
    // with the error.
    if (folder->unlisted) {
      removal.error = folder->unlisted;
      return removal;
    }
    size_t ours = 0;
    for (const ResEntry& entry : folder->entries)
      if (entry.name.starts_with(kOurPrefix)) {
        // Entries of any kind with our prefix go, files, links and subfolders alike.
        removal.paths.push_back(pathIn(out, folder->name, entry.name));
        ++ours;
      }
    // The folder itself goes after its entries, and only when every entry was ours; an empty
    // folder, with ours at 0, stays.
    if (ours > 0 && ours == folder->entries.size())
      removal.paths.push_back(platform::joinPath(out.root, folder->name));
  }
  if (!overrides) return removal;
  for (const ResSubfolder* folder : foldersOf(out, isMipmapFolder)) {
    if (folder->unlisted) {
      removal.error = folder->unlisted;
      return removal;
    }
    for (const ResEntry& entry : folder->entries) {
      // Only regular .xml files, the suffix matched in any case, are read; a link to an icon is
      // left.
      if (!platform::hasSuffixIgnoringCase(entry.name, ".xml") ||
          entry.kind != platform::ItemKind::kRegularFile)
        continue;
      const std::string path = pathIn(out, folder->name, entry.name);
      const std::optional<std::string> text = out.readText(path);
      // A document that is not an adaptive icon, such as a layer-list naming ours, is kept.
      if (!text || !readAdaptiveIcon(*text)) continue;
      for (std::string_view reference : referencesIn(*text))
        if (referencedName(reference)->starts_with(kOurPrefix)) {
          // One reference of ours is enough; the break keeps the path from being added twice.
          removal.paths.push_back(path);
          break;
        }
    }
  }
  return removal;
}

std::vector<std::string> displacedBy(std::span<const ResEntry> entries, std::string_view file,
                                     bool overrides) {
  std::vector<std::string> names;
  for (const ResEntry& entry : entries) {
    // An entry of kind kOther at the file's own name goes; a regular file at that name does not,
    // and a directory never does.
    const bool link = entry.kind == platform::ItemKind::kOther;
    const bool sameResource = entry.name != file && overrides &&
                              resourceName(entry.name) == resourceName(file) &&
                              entry.kind != platform::ItemKind::kDirectory;
    if ((entry.name == file && link) || sameResource) names.push_back(entry.name);
  }
  return names;
}

bool mayBeLauncherPicture(const ReferenceGraph& graph, std::string_view file) {
  // A reached name rules out every picture of that name, whatever its extension.
  const std::string_view name = resourceName(file);
  return !name.starts_with(kOurPrefix) && !graph.reached.count(std::string(name));
}

std::vector<PictureRole> pictureRoles(std::span<const MipmapPicture> pictures) {
  // First pass: per folder, the edges of pictures not named like layers and of known size, the
  // launcher icons that layers are measured against.
  std::map<std::string, std::vector<int>> launcherEdges;  // by folder
  for (const MipmapPicture& picture : pictures)
    if (layerPictureByName(picture.file) == LayerPicture::kNone && picture.edge > 0)
      launcherEdges[picture.folder].push_back(picture.edge);
  std::vector<PictureRole> roles;
  for (const MipmapPicture& picture : pictures) {
    const LayerPicture layer = layerPictureByName(picture.file);
    // operator[] gives an empty list for a folder with no launcher icon; a picture not named like
    // a layer, or whose edge does not fit, is a launcher icon, and roles keep the order of
    // pictures.
    if (layer == LayerPicture::kNone ||
        !hasLayerEdge(picture.edge, launcherEdges[picture.folder], picture.folder))
      roles.push_back(PictureRole::kLauncher);
    else
      roles.push_back(layer == LayerPicture::kBackground ? PictureRole::kBackgroundLayer
                                                         : PictureRole::kForegroundLayer);
  }
  return roles;
}

}  // namespace android
