/*
 * Reads an Icon Composer bundle folder and writes a copy that shows the badge picture as a group
 * of its own. readIconBundle loads icon.json, checks that rebadgeIconJson accepts it, and lists
 * Assets/. writeBadgedBundle hands build to platform::replaceDirectory, which calls it with the
 * folder to fill. build copies the source's items, deletes the old badge pictures that nothing
 * else shows, writes the new PNG, and writes icon.json last with the source's permission bits.
 */
#include "catalog/icon_bundle.h"

#include <algorithm>
#include <new>

#include "catalog/icon_json.h"
#include "platform/codecs/codecs.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"

namespace catalog {
namespace {

Result<void> build(const IconBundle& source, const std::optional<platform::RasterImage>& badge,
                   const std::string& built) {
  // The old badge's pictures no longer count as taken, unless another layer still shows one.
  const Result<RebadgedJson> probe = rebadgeIconJson(source.iconJson, "");
  if (!probe.ok()) return probe.error();
  // True when the text with our groups removed still names the asset as a quoted string, which
  // means another layer still uses that picture.
  const auto shown = [&](const std::string& asset) {
    return probe.value().text.find('"' + asset + '"') != std::string::npos;
  };
  const std::vector<std::string>& removed = probe.value().removedAssets;
  std::vector<std::string> kept;
  // Example: Assets/ holds badgewright-badge.png and logo.png, and only the old badge group shows
  // the first. Then kept is {logo.png}, so badgeAssetName hands out the old name again.
  for (const std::string& asset : source.assets)
    if (std::find(removed.begin(), removed.end(), asset) == removed.end() || shown(asset))
      kept.push_back(asset);
  const std::string assetName = badge ? badgeAssetName(kept) : "";
  // Removes the same groups as the probe, so its removedAssets equals the probe's; it inserts a
  // new group only when assetName is not empty.
  const Result<RebadgedJson> rebadged = rebadgeIconJson(source.iconJson, assetName);
  if (!rebadged.ok()) return rebadged.error();
  const std::string& json = rebadged.value().text;

  Result<std::vector<std::string>> names = platform::listDirectory(source.directory);
  if (!names.ok()) return names.error();
  for (const std::string& name : names.value()) {
    // Not copied, because icon.json is written at the end from the rebadged text.
    if (name == "icon.json") continue;
    // An output inside the source folder puts the folder being built there too.
    if (Result<void> error = platform::copyItem(platform::joinPath(source.directory, name),
                                                platform::joinPath(built, name), built);
        !error.ok())
      return error.error();
  }
  const std::string assets = platform::joinPath(built, "Assets");
  std::vector<std::string> unused;
  // shown checks the probe text, which lacks the new group, so a reused name is deleted here and
  // then rewritten below. Only names that were actually listed in Assets/ are deleted.
  for (const std::string& asset : rebadged.value().removedAssets)
    if (!shown(asset) &&
        std::find(source.assets.begin(), source.assets.end(), asset) != source.assets.end())
      unused.push_back(asset);
  // Assets/ was copied as it is; what is ours to change in it must be in a real folder, never
  // behind a link into another place.
  const platform::ItemKind assetsKind = platform::itemKind(assets, false);
  if ((badge || !unused.empty()) && assetsKind != platform::ItemKind::kDirectory &&
      assetsKind != platform::ItemKind::kMissing)
    return IconError{"catalog", 4,
                     "Assets in " + source.directory +
                         " is not a folder (a link is not followed): the badge goes only into a "
                         "real folder"};
  // Deletion must come before the badge is written, because the new name can be one of the removed
  // ones.
  for (const std::string& asset : unused)
    if (Result<void> error = platform::removeItem(platform::joinPath(assets, asset)); !error.ok())
      return error.error();
  if (badge) {
    // Assets/ may not exist when the source had none.
    if (Result<void> error = platform::makeDirectory(assets); !error.ok()) return error.error();
    // One pixel per point: the layer is drawn at its natural size over the 1024-point canvas.
    const std::optional<std::vector<uint8_t>> png =
        platform::encodePng(*badge, badge->width(), badge->height());
    if (!png) return IconError{"catalog", 3, "PNG encode failed: " + assetName};
    if (Result<void> error =
            platform::writeFileDurably(platform::joinPath(assets, assetName), *png);
        !error.ok())
      return error.error();
  }
  // icon.json is written after every picture it names is in place.
  const std::vector<uint8_t> bytes(json.begin(), json.end());
  return platform::writeFileDurably(
      platform::joinPath(built, "icon.json"), bytes,
      platform::permissionBits(platform::joinPath(source.directory, "icon.json")));
}

}  // namespace

Result<IconBundle> readIconBundle(const std::string& path) {
  const std::string directory = platform::withoutTrailingSlashes(path);
  if (platform::itemKind(directory, true) != platform::ItemKind::kDirectory)
    return IconError{"catalog", 2, "not a folder: " + path};
  Result<std::vector<uint8_t>> json = platform::readFile(platform::joinPath(directory, "icon.json"),
                                                         platform::kLimits.maxCatalogContentsBytes);
  if (!json.ok()) return json.error();
  IconBundle bundle{directory, std::string(json.value().begin(), json.value().end()), {}};
  // A bundle whose icon.json rebadgeIconJson refuses fails here, before anything is built.
  if (const auto checked = rebadgeIconJson(bundle.iconJson, ""); !checked.ok())
    return checked.error();
  const std::string assets = platform::joinPath(directory, "Assets");
  if (platform::itemKind(assets, false) != platform::ItemKind::kMissing) {
    Result<std::vector<std::string>> names = platform::listDirectory(assets);
    if (!names.ok()) return names.error();
    bundle.assets = std::move(names.value());
  }
  return bundle;
}

std::string badgeAssetName(const std::vector<std::string>& taken) {
  // A file system that ignores case would take BadgeWright-Badge.png for our name.
  std::vector<std::string> lowered;
  for (const std::string& name : taken) lowered.push_back(platform::asciiLowercase(name));
  // n = 1 gives badgewright-badge.png and n = 2 gives badgewright-badge-2.png; the loop always
  // ends because taken is finite. Example: taken {"BadgeWright-Badge.png"} lowercases to the first
  // name, so the result is badgewright-badge-2.png.
  for (int n = 1;; ++n) {
    std::string name = "badgewright-badge";
    if (n > 1) name.append("-").append(std::to_string(n));
    name.append(".png");
    if (std::find(lowered.begin(), lowered.end(), name) == lowered.end()) return name;
  }
}

Result<platform::Written> writeBadgedBundle(const IconBundle& source,
                                            const std::optional<platform::RasterImage>& badge,
                                            const std::string& outputPath) {
  // build runs on the folder that replaceDirectory chooses. source.directory is passed along
  // because outputPath may be the source itself or lie inside it.
  return platform::replaceDirectory(
      outputPath, [&](const std::string& built) { return build(source, badge, built); },
      platform::permissionBits(source.directory), source.directory);
}

}  // namespace catalog
