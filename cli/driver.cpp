#include "cli/driver.h"

#include <new>

#include "cli/outputs.h"
#include "icns/size_table.h"
#include "iconset/write_folder.h"
#include "iconset/write_icns.h"
#include "input/load_base.h"
#include "platform/os/folder_lock.h"
#include "platform/unicode/unicode.h"
#include "render/render_icon.h"

namespace {

// The size table as (size, scale) pairs, in its order.
constexpr std::array<SizeEntry, 10> sizeEntries() {
  std::array<SizeEntry, 10> out{};
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = {icns::kSizeTable[i].size, icns::kSizeTable[i].scale};
  return out;
}

const char kUsage[] =
    "usage: badgewright --input <base.icns> --output <out.icns> --label <text> --color "
    "<#RRGGBB>\n";

// The output formats, by the output path's ending (ASCII case and trailing slashes ignored);
// the last line takes every other path. A format is a run of its own (cli/outputs.h) and a line
// here.
struct OutputFormat {
  std::string_view suffix;
  OutputKind kind;
  Outcome (*run)(const Pipeline& pipeline);
};
constexpr OutputFormat kOutputFormats[] = {
    {".appiconset", OutputKind::kAppIconSet, runAppIconSet},
    {".icon", OutputKind::kIconBundle, runIconBundle},
    {".iconset", OutputKind::kIconsetFolder, runIconsetFolder},
    {".ico", OutputKind::kIco, runIco},
    {".svg", OutputKind::kSvg, runSvg},
    {".png", OutputKind::kPng, runPng},
    {".webp", OutputKind::kWebp, runWebp},
    {"", OutputKind::kIcns, runIcns},
};

const OutputFormat& outputFormatFor(const std::string& outputPath) {
  const std::string path = platform::withoutTrailingSlashes(outputPath);
  for (const OutputFormat& format : kOutputFormats)
    if (platform::hasSuffixIgnoringCase(path, format.suffix)) return format;
  return kOutputFormats[std::size(kOutputFormats) - 1];
}

// The folder an item at path lies in, links at the path's end followed.
std::string folderOf(const std::string& path) {
  const std::string absolute = platform::withoutTrailingSlashes(platform::absolutePath(path));
  Result<std::string> resolved = platform::resolveLinks(absolute);
  return platform::parentDirectory(resolved.ok() ? resolved.value() : absolute);
}

// Runs on one target take turns: each holds the folder it writes into, and the one holding the
// folder it reads, from before reading until its output is in place. Holding the output's
// folder, a run also clears the scratch of our runs that were killed there.
platform::FolderLocks lockTargets() {
  std::vector<std::string> folders = {folderOf(*args.output)};
  if (platform::itemKind(*args.input, true) == platform::ItemKind::kDirectory) {
    Result<std::string> set = catalog::findAppIconSet(*args.input);
    folders.push_back(folderOf(set.ok() ? set.value() : *args.input));
  }
  platform::FolderLocks locks = platform::lockFolders(folders);
  if (locks.holds(folders[0])) platform::removeStaleScratch(folders[0]);
  return locks;
}

}  // namespace

OutputKind outputKindFor(const std::string& outputPath) { return outputFormatFor(outputPath).kind; }

Args args;
Color badgeColor;
const std::array<SizeEntry, 10> sizes = sizeEntries();
std::vector<RenderedEntry> rendered;

Pipeline realPipeline() {
  return Pipeline{loadBaseImage,
                  [](const platform::Image& base, int size, const std::string& label,
                     const Color& badge) { return renderIcon(base, size, label, badge); },
                  writeIcns,
                  writeIconsetFolder,
                  catalog::readAppIconSet,
                  catalog::writeBadgedSet,
                  catalog::readIconBundle,
                  catalog::writeBadgedBundle};
}

Outcome runDriver(const Pipeline& pipeline) {
  if (!args.input || !args.output) return {2, kUsage};
  const platform::FolderLocks locks = lockTargets();
  const OutputFormat& format = outputFormatFor(*args.output);
  if (format.kind != OutputKind::kIconBundle && isIconBundle(*args.input))
    return unloadable("an .icon bundle is badged only into an .icon output");
  return format.run(pipeline);
}

int badgewrightMain(int argc, const char* const* argv) {
  platform::prepareProcess();
  // Each stage turns memory running out into its own failure; what is left is the driver's own
  // bookkeeping, which cannot finish the run either.
  try {
    args = parseArgs(argc, argv);
    const Outcome outcome = runDriver(realPipeline());
    // Messages are UTF-8; a path given in other bytes is shown with U+FFFD in their place.
    if (!outcome.message.empty())
      platform::writeStandardError(platform::decodeUtf8Lossy(outcome.message));
    return outcome.status;
  } catch (const std::bad_alloc&) {
    platform::writeStandardError("icns write failed: not enough memory\n");
    return 5;
  }
}
