#include "android/drawable_index.h"

#include <utility>

#include "android/resources.h"
#include "platform/codecs/codecs.h"
#include "platform/os/mapped_file.h"

namespace android {
namespace {

// A folder's density and version from its qualifiers; false when it has any other.
bool qualifiersOf(std::string_view folder, int& dpi, int& version) {
  static constexpr std::pair<std::string_view, int> kDpi[] = {
      {"ldpi", 120},   {"mdpi", 160},    {"tvdpi", 213}, {"hdpi", 240},  {"xhdpi", 320},
      {"xxhdpi", 480}, {"xxxhdpi", 640}, {"nodpi", 160}, {"anydpi", 160}};
  dpi = 160, version = 0;
  const size_t dash = folder.find('-');
  if (dash == std::string_view::npos) return true;
  for (std::string_view rest = folder.substr(dash + 1); !rest.empty();) {
    const size_t next = rest.find('-');
    const std::string_view q = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    bool known = false;
    for (const auto& [name, value] : kDpi)
      if (q == name) dpi = value, known = true;
    if (!known && q.size() > 1 && q[0] == 'v' &&
        q.find_first_not_of("0123456789", 1) == std::string_view::npos && q.size() < 6)
      version = std::stoi(std::string(q.substr(1))), known = true;
    if (!known) return false;
  }
  return true;
}

FoundDrawable read(const ResFolder& res, const DrawableFile* file) {
  FoundDrawable found;
  if (!file) return found;
  if (file->document) {
    if (std::optional<std::string> text = res.readText(file->path)) {
      found.kind = FoundDrawable::Kind::kDocument;
      found.text = std::move(*text);
    } else {
      found.refused = "a document too large to read";
    }
    return found;
  }
  if (platform::hasSuffixIgnoringCase(file->path, ".9.png")) {
    found.refused = "a nine-patch picture";
    return found;
  }
  Result<platform::MappedFile> mapped =
      platform::MappedFile::open(file->path, platform::kLimits.maxInputBytes);
  std::optional<platform::RasterImage> decoded;
  if (mapped.ok()) decoded = platform::decodePicture(mapped.value().bytes());
  std::optional<std::vector<uint8_t>> png;
  if (decoded) png = platform::encodePng(*decoded, decoded->width(), decoded->height());
  if (!png) {
    found.refused = "a picture that does not decode";
    return found;
  }
  found.kind = FoundDrawable::Kind::kPicture;
  found.png = std::move(*png);
  return found;
}

}  // namespace

DrawableIndex drawableIndexOf(const ResFolder& res) {
  DrawableIndex index;
  for (auto ofType : {isMipmapFolder, isDrawableFolder})
    for (const ResSubfolder* folder : foldersOf(res, ofType)) {
      int dpi = 0, version = 0;
      if (!qualifiersOf(folder->name, dpi, version) || folder->unlisted) continue;
      const std::string type = isMipmapFolder(folder->name) ? "mipmap" : "drawable";
      for (const ResEntry& entry : folder->entries)
        if (!entry.name.starts_with(kOurPrefix) && entry.kind == platform::ItemKind::kRegularFile)
          index.files[type + "/" + std::string(resourceName(entry.name))].push_back(
              {pathIn(res, folder->name, entry.name),
               platform::hasSuffixIgnoringCase(entry.name, ".xml"), dpi, version});
    }
  for (const std::string& name : res.values) {
    if (!platform::hasSuffixIgnoringCase(name, ".xml")) continue;
    const std::optional<std::string> text = res.readText(pathIn(res, "values", name));
    if (!text) continue;
    for (const auto& [color, value] : colorsIn(*text))
      index.colors.emplace(std::string(color), std::string(value));
  }
  return index;
}

const DrawableFile* chooseDrawable(const DrawableIndex& index, std::string_view reference,
                                   int dpi) {
  const std::optional<std::string_view> type = referencedType(reference);
  if (!type) return nullptr;
  const auto files =
      index.files.find(std::string(*type) + "/" + std::string(*referencedName(reference)));
  if (files == index.files.end()) return nullptr;
  const DrawableFile* document = nullptr;
  const DrawableFile* picture = nullptr;
  const auto better = [dpi](const DrawableFile& a, const DrawableFile& b) {
    const bool aUp = a.dpi >= dpi, bUp = b.dpi >= dpi;
    if (aUp != bUp) return aUp;
    return aUp ? a.dpi < b.dpi : a.dpi > b.dpi;
  };
  for (const DrawableFile& file : files->second) {
    if (file.document) {
      if (!document || file.version > document->version) document = &file;
    } else if (!picture || better(file, *picture)) {
      picture = &file;
    }
  }
  return document ? document : picture;
}

LayerResources layerResourcesAt(const DrawableIndex& index, const ResFolder& res, int dpi) {
  return {[&index, &res, dpi](std::string_view reference) {
            return read(res, chooseDrawable(index, reference, dpi));
          },
          [&index](std::string_view color) -> std::optional<std::string> {
            const auto found = index.colors.find(std::string(color));
            if (found == index.colors.end()) return std::nullopt;
            return found->second;
          }};
}

}  // namespace android
