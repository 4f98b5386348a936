/*
 * Writes the encoded PNGs of rendered entries into a folder that platform::replaceDirectory builds
 * and then puts at the output path. build encodes every entry before writing any file, so a failed
 * encoding writes nothing. It then writes each file durably under its iconset name and stops at
 * the first write error.
 */
#include "iconset/write_folder.h"

#include <new>

#include "icns/size_table.h"
#include "iconset/encode_entries.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"

namespace iconset {

namespace {

// The ten PNGs, each picture encoded once however many entries share it.
Result<void> build(const std::vector<RenderedEntry>& entries, const std::string& built) {
  const std::optional<std::vector<std::vector<uint8_t>>> pngs = encodeEntries(entries);
  // Any picture that cannot be encoded becomes one error for the whole folder.
  if (!pngs) return IconError{"icns", 1, "PNG encode failed"};
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string file =
        platform::joinPath(built, icns::iconsetFileName(entries[i].size, entries[i].scale));
    if (Result<void> error = platform::writeFileDurably(file, (*pngs)[i]); !error.ok())
      return error.error();
  }
  return {};
}

}  // namespace

Result<platform::Written> writeIconsetFolder(const std::vector<RenderedEntry>& entries,
                                             const std::string& outputPath) {
  return platform::replaceDirectory(
      outputPath, [&](const std::string& built) { return build(entries, built); });
}

}  // namespace iconset
