#pragma once
// A resource folder as its plans read it: a listing of its mipmap, drawable and values folders
// taken once, and its documents read through a seam, so that a plan is worked out from names and
// text alone.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/files.h"

namespace android {

// An adaptive icon or a drawable that wraps a layer is a few hundred bytes; anything much larger
// is neither.
inline constexpr uint64_t kMaxXmlBytes = 1 << 20;

struct ResEntry {
  std::string name;
  platform::ItemKind kind;  // with links not followed
};

// A mipmap or drawable folder: its entries as listed, or why they could not be.
struct ResSubfolder {
  std::string name;  // "mipmap-hdpi", "drawable"
  std::vector<ResEntry> entries;
  std::optional<IconError> unlisted = std::nullopt;
};

struct ResFolder {
  std::string root;
  // Its mipmap and drawable folders that are folders (not links to them), in listing order.
  std::vector<ResSubfolder> folders;
  std::vector<std::string> values;  // the names in its values folder
  // The text of the file at a path (under root), when it is one of at most kMaxXmlBytes.
  std::function<std::optional<std::string>(const std::string& path)> readText;
};

// The resource folder at root as the disk holds it now; its documents are read when asked for.
ResFolder readResFolder(const std::string& root);

// Whether path is a folder holding a folder named "mipmap" or "mipmap-<qualifiers>".
bool isResFolder(const std::string& path);

// A folder's entries with their kinds, as listed.
Result<std::vector<ResEntry>> entriesOf(const std::string& path);

// The path of `file` in the folder's subfolder `folder`.
std::string pathIn(const ResFolder& res, std::string_view folder, std::string_view file);

// The folder's subfolders of one type (isMipmapFolder, isDrawableFolder), in listing order.
std::vector<const ResSubfolder*> foldersOf(const ResFolder& res, bool (*ofType)(std::string_view));

}  // namespace android
