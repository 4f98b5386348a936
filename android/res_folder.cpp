/*
 * Takes one listing of a resource folder from disk and reads its documents only when asked.
 * readResFolder keeps the root's mipmap and drawable subfolders that are directories themselves,
 * each with its entries from entriesOf or the error that stopped their listing, plus the names in
 * values; readText reads a file afresh on each call. pathIn and foldersOf then address files and
 * subfolders of that listing, and isResFolder tests a path before any of it.
 */
#include "android/res_folder.h"

#include "android/resources.h"

namespace android {

ResFolder readResFolder(const std::string& root) {
  ResFolder res;
  res.root = root;
  res.readText = [](const std::string& path) -> std::optional<std::string> {
    Result<std::vector<uint8_t>> bytes = platform::readFile(path, kMaxXmlBytes);
    // Any failure of the read bounded by kMaxXmlBytes gives nothing rather than an error.
    if (!bytes.ok()) return std::nullopt;
    return std::string(bytes.value().begin(), bytes.value().end());
  };
  // A root that cannot be listed leaves folders and values empty, with no error recorded.
  if (Result<std::vector<std::string>> names = platform::listDirectory(root); names.ok())
    for (const std::string& name : names.value()) {
      const std::string path = platform::joinPath(root, name);
      // The name is tested first; links are not followed, so a link named like a mipmap or
      // drawable folder is passed over.
      if ((!isMipmapFolder(name) && !isDrawableFolder(name)) ||
          platform::itemKind(path, false) != platform::ItemKind::kDirectory)
        continue;
      Result<std::vector<ResEntry>> entries = entriesOf(path);
      // A subfolder that cannot be listed is still kept, with no entries and its error, so a plan
      // such as earlierRunFiles can stop on it.
      if (entries.ok())
        res.folders.push_back({name, std::move(entries.value())});
      else
        res.folders.push_back({name, {}, entries.error()});
    }
  if (Result<std::vector<std::string>> names =
          platform::listDirectory(platform::joinPath(root, "values"));
      names.ok())
    res.values = std::move(names.value());
  return res;
}

bool isResFolder(const std::string& path) {
  if (platform::itemKind(path, false) != platform::ItemKind::kDirectory) return false;
  Result<std::vector<std::string>> names = platform::listDirectory(path);
  if (!names.ok()) return false;
  for (const std::string& name : names.value())
    if (isMipmapFolder(name) &&
        platform::itemKind(platform::joinPath(path, name), false) == platform::ItemKind::kDirectory)
      return true;
  return false;
}

Result<std::vector<ResEntry>> entriesOf(const std::string& path) {
  Result<std::vector<std::string>> names = platform::listDirectory(path);
  if (!names.ok()) return names.error();
  std::vector<ResEntry> entries;
  entries.reserve(names.value().size());
  for (std::string& name : names.value()) {
    const platform::ItemKind kind = platform::itemKind(platform::joinPath(path, name), false);
    entries.push_back({std::move(name), kind});
  }
  return entries;
}

std::string pathIn(const ResFolder& res, std::string_view folder, std::string_view file) {
  return platform::joinPath(platform::joinPath(res.root, std::string(folder)), std::string(file));
}

// The pointers point into res.folders and stay valid only while res lives and its folders are
// unchanged.
std::vector<const ResSubfolder*> foldersOf(const ResFolder& res, bool (*ofType)(std::string_view)) {
  std::vector<const ResSubfolder*> out;
  for (const ResSubfolder& folder : res.folders)
    if (ofType(folder.name)) out.push_back(&folder);
  return out;
}

}  // namespace android
