#include "iconset/write_folder.h"

#include <new>

#include "icns/size_table.h"
#include "platform/codecs/codecs.h"

namespace {

// The ten PNGs, each picture encoded once however many entries share it.
std::optional<IconError> build(const std::vector<RenderedEntry>& entries,
                               const std::string& built) {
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
        platform::joinPath(built, icns::iconsetFileName(entry.size, entry.scale));
    if (auto error = platform::writeFileDurably(file, *png)) return error;
  }
  return std::nullopt;
}

}  // namespace

Result<platform::Written> writeIconsetFolder(const std::vector<RenderedEntry>& entries,
                                             const std::string& outputPath) {
  try {
    return platform::replaceDirectory(
        outputPath, [&](const std::string& built) { return build(entries, built); });
  } catch (const std::bad_alloc&) {
    return IconError{"icns", 1, "not enough memory"};
  }
}
