/*
 * Locates an Xcode icon set, either given directly or found inside an .xcassets catalog, and reads
 * its Contents.json and every file that file references. findAppIconSet decides which folder is
 * the set, walking the catalog with findSets when needed. readAppIconSet then parses Contents.json
 * with parseContents. It reads each referenced file against one shared byte budget, recording for
 * each its stored name, greyness, pixel size and alpha.
 */
#include "catalog/app_icon_set.h"

#include "catalog/contents.h"
#include "platform/os/files.h"

namespace catalog {
namespace {

// Code 2 under "catalog" marks a set that cannot be found, apart from the code 1 that
// parseContents gives to a bad Contents.json.
IconError notFound(const std::string& why) { return IconError{"catalog", 2, why}; }

// The .appiconset folders under a catalog, depth first; the walk gives up after
// kLimits.maxCatalogFiles folders.
Result<void> findSets(const std::string& directory, std::vector<std::string>& sets,
                      size_t& visited) {
  Result<std::vector<std::string>> names = platform::listDirectory(directory);
  if (!names.ok()) return names.error();
  for (const std::string& name : names.value()) {
    const std::string path = platform::joinPath(directory, name);
    if (platform::itemKind(path, false) != platform::ItemKind::kDirectory) continue;
    // visited is passed by reference through the whole recursion, so the limit counts every folder
    // of the catalog, not just those of one level.
    if (++visited > platform::kLimits.maxCatalogFiles)
      return notFound("too many folders in " + directory);
    // A set folder is recorded but not entered, so sets nested inside a set are never collected.
    if (platform::hasSuffixIgnoringCase(name, ".appiconset")) {
      sets.push_back(path);
    } else if (Result<void> error = findSets(path, sets, visited); !error.ok()) {
      return error.error();
    }
  }
  return {};
}

}  // namespace

Result<std::string> findAppIconSet(const std::string& path) {
  const std::string directory = platform::withoutTrailingSlashes(path);
  if (platform::itemKind(directory, true) != platform::ItemKind::kDirectory)
    return notFound("not a folder: " + path);
  // Any other folder is taken as the set itself, whatever its name.
  if (!platform::hasSuffixIgnoringCase(directory, ".xcassets")) return directory;
  std::vector<std::string> sets;
  size_t visited = 0;
  if (Result<void> error = findSets(directory, sets, visited); !error.ok()) return error.error();
  if (sets.size() == 1) return sets[0];
  // With several sets, only a folder named exactly AppIcon.appiconset breaks the tie, and case
  // matters here. No such folder, or two of them, falls through to the error.
  std::vector<std::string> named;
  for (const std::string& set : sets)
    if (set.ends_with("/AppIcon.appiconset")) named.push_back(set);
  if (named.size() == 1) return named[0];
  return notFound("no single icon set in " + path);
}

Result<AppIconSet> readAppIconSet(const std::string& path) {
  Result<std::string> directory = findAppIconSet(path);
  if (!directory.ok()) return directory.error();
  AppIconSet set{directory.value(), {}, {}};
  Result<std::vector<uint8_t>> contents =
      platform::readFile(platform::joinPath(set.directory, "Contents.json"),
                         platform::kLimits.maxCatalogContentsBytes);
  if (!contents.ok()) return contents.error();
  set.contents = std::move(contents.value());
  Result<std::vector<Reference>> references = parseContents(set.contents);
  if (!references.ok()) return references.error();
  // A folder that may be searched but not listed still gives its files by name.
  Result<std::vector<std::string>> names = platform::listDirectory(set.directory);
  const std::vector<std::string> listed =
      names.ok() ? std::move(names.value()) : std::vector<std::string>{};
  // One budget covers all referenced files: each read is limited to what remains, and its size is
  // then taken off.
  uint64_t budget = platform::kLimits.maxInputBytes;
  for (const Reference& reference : references.value()) {
    const std::string file = platform::joinPath(set.directory, reference.fileName);
    Result<std::vector<uint8_t>> bytes = platform::readFile(file, budget);
    if (!bytes.ok()) return bytes.error();
    budget -= bytes.value().size();
    SetFile entry{reference.fileName,
                  platform::storedName(set.directory, listed, reference.fileName),
                  reference.appearance,
                  std::make_shared<const std::vector<uint8_t>>(std::move(bytes.value())),
                  std::nullopt,
                  true,
                  reference.mac};
    entry.grey = platform::isGreyPng(*entry.bytes);
    // Only the size is kept: the pixels are decoded again where a size is drawn from them.
    if (std::optional<platform::RasterImage> picture = platform::decodePicture(*entry.bytes)) {
      entry.size = platform::PixelSize{picture->width(), picture->height()};
      entry.alpha = platform::hasAlphaChannel(*entry.bytes, *picture);
    } else {
      entry.alpha = platform::hasAlphaChannel(*entry.bytes);
    }
    set.files.push_back(std::move(entry));
  }
  return set;
}

}  // namespace catalog
