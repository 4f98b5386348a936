#include "iconset/write_folder.h"

#include <new>

#include "icns/icon_set.h"
#include "platform/codecs/codecs.h"

namespace {

std::optional<IconError> buildAndInstall(const std::vector<RenderedEntry>& entries,
                                         const std::string& outputPath) {
  Result<std::string> found =
      platform::outputTarget(platform::withoutTrailingSlashes(platform::absolutePath(outputPath)),
                             platform::ItemKind::kDirectory);
  if (!found.ok()) return found.error();
  const std::string& target = found.value();
  const std::optional<platform::FolderStamp> before = platform::folderStamp(target);
  Result<std::string> built = platform::makeDirectoryBeside(target);
  if (!built.ok()) return built.error();
  const platform::RemovalGuard guard(built.value());
  const RenderedEntry* previous = nullptr;
  std::optional<std::vector<uint8_t>> png;
  for (const RenderedEntry& entry : entries) {
    if (!previous || !previous->image.sharesPixelsWith(entry.image) ||
        previous->size != entry.size) {
      png = platform::encodePng(entry.image, entry.size, entry.size);
      if (!png) return IconError{"icns", 1, "PNG encode failed"};
    }
    previous = &entry;
    const std::string file =
        platform::joinPath(built.value(), icns::iconsetFileName(entry.size, entry.scale));
    if (auto error = platform::writeFileDurably(file, *png)) return error;
  }
  return platform::installDirectory(built.value(), target, before);
}

}  // namespace

std::optional<IconError> writeIconsetFolder(const std::vector<RenderedEntry>& entries,
                                            const std::string& outputPath) {
  try {
    return buildAndInstall(entries, outputPath);
  } catch (const std::bad_alloc&) {
    return IconError{"icns", 1, "not enough memory"};
  }
}
