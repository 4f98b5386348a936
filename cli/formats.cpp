/*
 * Maps icon formats to the runs that badge them through one table, read three ways: by the output
 * path's suffix, by a folder's name and by a file's bytes. Each lookup walks the table top to
 * bottom and takes the first entry that fits, so the order decides ties; an ICO test runs before
 * the PNG one. The last entry, with an empty suffix and the .icns run, serves a path no other
 * entry claims.
 */
#include "cli/formats.h"

#include "icns/icns.h"
#include "ico/ico.h"
#include "platform/codecs/svg.h"
#include "platform/os/files.h"

namespace cli {

namespace {

// A cursor beside the icons (.cur) is no icon, and a folder walk copies it as it is.
bool isIcon(std::span<const uint8_t> bytes) {
  // A file that passes the ICO test but is a cursor gets no run from runForFile.
  return ico::looksLikeIco(bytes) && !ico::looksLikeCursor(bytes);
}
// Claims a file only when the picture lookup picks the PNG run for it; otherwise runForFile tries
// the later entries.
bool isSquarePng(std::span<const uint8_t> bytes) { return pictureRunFor(bytes) == runPng; }
bool isSquareWebp(std::span<const uint8_t> bytes) { return pictureRunFor(bytes) == runWebp; }

// Outputs whose path ends in a known suffix first; then a plain folder's, then the .icns that
// any other path gets.
constexpr OutputFormat kOutputFormats[] = {
    {".appiconset",
     OutputName::kAssetCatalog,
     "an Xcode icon set (.appiconset), badged from the input's set",
     false,
     runAppIconSet,
     false,
     {".appiconset", ".xcassets"},
     true,
     nullptr},
    {".icon",
     OutputName::kIconBundle,
     "an Icon Composer bundle (.icon) with the badge as a layer",
     false,
     runIconBundle,
     false,
     {".icon"},
     true,
     nullptr},
    {".iconset",
     OutputName::kIconSet,
     "an iconset folder (.iconset) of the ten macOS sizes",
     false,
     runIconsetFolder,
     false,
     {".iconset"},
     false,
     nullptr},
    {".ico", OutputName::kIco, "a Windows icon (.ico)", false, runIco, true, {}, false, isIcon},
    {".svg",
     OutputName::kSvg,
     "an SVG (.svg) with the badge as vector shapes",
     false,
     runSvg,
     true,
     {},
     false,
     platform::looksLikeSvg},
    {".png",
     OutputName::kPng,
     "a PNG picture (.png) at the input's own size",
     false,
     runPng,
     true,
     {},
     false,
     isSquarePng},
    {".webp",
     OutputName::kWebp,
     "a WebP picture (.webp) at the input's own size",
     false,
     runWebp,
     true,
     {},
     false,
     isSquareWebp},
    {".icns",
     OutputName::kIcns,
     "a macOS icon (.icns), also for a path of no other ending",
     false,
     runIcns,
     false,
     {},
     false,
     icns::looksLikeIcns},
    {"",
     OutputName::kFolder,
     "a folder, for a folder input: every icon in it badged in its own format",
     true,
     runFolder,
     false,
     {},
     false,
     nullptr},
    {"", OutputName::kIcns, "", false, runIcns, false, {}, false, nullptr},
};

}  // namespace

// The whole table in its order, the fallback entry included.
std::span<const OutputFormat> outputFormats() { return kOutputFormats; }

// Example: "out.ICNS/" loses its slash and matches ".icns" ignoring case. The folder entry is
// skipped unless the input is a plain folder, so a path with no suffix then falls to the last
// entry.
const OutputFormat& outputFormatFor(const std::string& outputPath, bool plainFolderInput) {
  const std::string path = platform::withoutTrailingSlashes(outputPath);
  for (const OutputFormat& format : kOutputFormats)
    if (platform::hasSuffixIgnoringCase(path, format.suffix) &&
        (!format.forPlainFolder || plainFolderInput))
      return format;
  return kOutputFormats[std::size(kOutputFormats) - 1];
}

OutputName outputNameFor(const std::string& outputPath, bool plainFolderInput) {
  return outputFormatFor(outputPath, plainFolderInput).name;
}

// Follows links; a folder named with any entry's ownFolders suffix, such as .xcassets, is not
// plain even where no run claims it.
bool isPlainFolder(const std::string& path) {
  if (platform::itemKind(path, true) != platform::ItemKind::kDirectory) return false;
  const std::string name = platform::withoutTrailingSlashes(path);
  for (const OutputFormat& format : kOutputFormats)
    for (std::string_view suffix : format.ownFolders)
      if (!suffix.empty() && platform::hasSuffixIgnoringCase(name, suffix)) return false;
  return true;
}

// Only runsOwnFolder entries count, and only their first ownFolders suffix: a name ending in
// .appiconset gets runAppIconSet, one ending in .xcassets gets nullptr.
Run runForFolder(const std::string& path) {
  const std::string name = platform::withoutTrailingSlashes(path);
  for (const OutputFormat& format : kOutputFormats)
    if (format.runsOwnFolder && platform::hasSuffixIgnoringCase(name, format.ownFolders[0]))
      return format.run;
  return nullptr;
}

// Entries without a byte test are skipped; nullptr when no test matches.
Run runForFile(std::span<const uint8_t> bytes) {
  for (const OutputFormat& format : kOutputFormats)
    if (format.holds && format.holds(bytes)) return format.run;
  return nullptr;
}

}  // namespace cli
