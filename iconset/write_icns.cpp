#include "iconset/write_icns.h"

#include <new>

#include "icns/size_table.h"
#include "iconset/convert.h"
#include "iconset/encode_entries.h"
#include "platform/os/files.h"
#include "platform/os/folder_replace.h"
#include "platform/os/paths.h"
#include "platform/os/test_seams.h"

namespace iconset {

namespace {

Result<void> stageAndConvert(const std::vector<RenderedEntry>& cgImages,
                             const std::string& outputPath, const std::string& converter) {
  // The converter writes through a link at the output path to what it names, so that what is
  // checked here is what gets replaced.
  Result<std::string> target = platform::outputTarget(outputPath, platform::ItemKind::kRegularFile);
  if (!target.ok()) return target.error();
  Result<std::string> scratchDirectory =
      platform::makeScratchDirectory(platform::absolutePath(target.value()));
  if (!scratchDirectory.ok()) return scratchDirectory.error();
  // Removed on every way out, also when the iconset folder cannot be made in it.
  const platform::RemovalGuard guard(scratchDirectory.value());
  const std::string iconsetDirectory = platform::joinPath(scratchDirectory.value(), "icon.iconset");
  if (Result<void> error = platform::makeDirectory(iconsetDirectory); !error.ok())
    return error.error();

  const std::optional<std::vector<std::vector<uint8_t>>> pngs = encodeEntries(cgImages);
  if (!pngs) return IconError{"icns", 1, "PNG encode failed"};
  for (size_t i = 0; i < cgImages.size(); ++i) {
    const RenderedEntry& entry = cgImages[i];
    const std::string file =
        platform::joinPath(iconsetDirectory, icns::iconsetFileName(entry.size, entry.scale));
    if (Result<void> error = platform::writeFile(file, (*pngs)[i]); !error.ok())
      return error.error();
  }
  return convertIconset(converter, iconsetDirectory, target.value());
}

}  // namespace

Result<void> writeIcnsWith(const std::vector<RenderedEntry>& cgImages,
                           const std::string& outputPath, const std::string& converter) {
  return stageAndConvert(cgImages, outputPath, converter);
}

Result<void> writeIcns(const std::vector<RenderedEntry>& cgImages, const std::string& outputPath) {
  return writeIcnsWith(cgImages, outputPath, platform::seams::converter(converterPath()));
}

}  // namespace iconset
