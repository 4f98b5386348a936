#include "cli/driver.h"

#include <algorithm>
#include <new>

#include "icns/icon_set.h"
#include "ico/ico.h"
#include "iconset/write_folder.h"
#include "iconset/write_icns.h"
#include "input/load_base.h"
#include "platform/codecs/codecs.h"
#include "platform/os/folder_lock.h"
#include "platform/os/mapped_file.h"
#include "platform/os/test_seams.h"
#include "platform/unicode/unicode.h"
#include "render/render_icon.h"

namespace {

// The icon-set table as (size, scale) pairs, in its order.
constexpr std::array<SizeEntry, 10> sizeEntries() {
  std::array<SizeEntry, 10> out{};
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = {icns::kIconSet[i].size, icns::kIconSet[i].scale};
  return out;
}

const char kUsage[] =
    "usage: badgewright --input <base.icns> --output <out.icns> --label <text> --color "
    "<#RRGGBB>\n";

Outcome unloadable() { return {3, "could not load input: " + *args.input + "\n"}; }

// A writer's outcome. Old content that could not be removed does not undo the output, which is
// in place, but the user must learn where it was left.
Outcome written(const std::optional<IconError>& error, const std::string& what) {
  if (!error) return {0, ""};
  if (error->domain == platform::kLeftoverDomain)
    return {0, what + " written, but the old copy was left behind: " + error->description + "\n"};
  return {5, what + " write failed: " + error->description + "\n"};
}

// The domains of a set's drawing failures, told apart from the writer's own.
constexpr std::string_view kUndecodable = "undecodable";
constexpr std::string_view kUndrawn = "undrawn";

// Every referenced file of the input's set redrawn with the badge, then the set written.
Outcome runSet(const Pipeline& pipeline) {
  if (platform::itemKind(*args.input, true) != platform::ItemKind::kDirectory) {
    if (!pipeline.loadBase(*args.input)) return unloadable();
    return {5,
            "asset catalog write failed: the input is not an asset catalog: " + *args.input + "\n"};
  }
  Result<catalog::AppIconSet> set = pipeline.loadSet(*args.input);
  if (!set.ok() || set.value().files.empty()) return unloadable();
  // Every file must be redrawn, so each must be a square picture that decodes.
  for (const catalog::SetFile& file : set.value().files)
    if (!file.pixels || file.pixels->width != file.pixels->height) return unloadable();
  platform::seams::pauseAt("loaded");
  badgeColor = colorFromHex(args.color);
  // Each file is redrawn from its own picture: it is already at the size wanted, and a set may
  // hold different artwork at one size (another platform's, or a designer's own small sizes).
  const catalog::DrawPicture draw =
      [&](const catalog::SetFile& file) -> Result<platform::RasterImage> {
    const int edge = file.pixels->width;
    std::optional<platform::RasterImage> own = platform::decodePicture(*file.bytes);
    if (!own || own->width() != edge || own->height() != edge)
      return IconError{std::string(kUndecodable), 0, file.name};
    std::optional<platform::RasterImage> image = pipeline.render(
        platform::Image::fromPicture(std::move(*own)), edge, args.label, badgeColor);
    if (!image) return IconError{std::string(kUndrawn), 0, file.name};
    return std::move(*image);
  };
  const std::optional<IconError> error = pipeline.writeSet(set.value(), draw, *args.output);
  if (error && error->domain == kUndecodable) return unloadable();
  if (error && error->domain == kUndrawn)
    return {4, "could not render: " + error->description + "\n"};
  return written(error, "asset catalog");
}

bool isIconBundle(const std::string& path) {
  return platform::hasSuffixIgnoringCase(platform::withoutTrailingSlashes(path), ".icon") &&
         platform::itemKind(path, true) == platform::ItemKind::kDirectory;
}

// The badge alone as a layer of the input's bundle.
Outcome runBundle(const Pipeline& pipeline) {
  if (!isIconBundle(*args.input)) {
    if (platform::itemKind(*args.input, true) != platform::ItemKind::kDirectory &&
        !pipeline.loadBase(*args.input))
      return unloadable();
    return {5, "icon bundle write failed: the input is not an .icon bundle: " + *args.input + "\n"};
  }
  Result<catalog::IconBundle> bundle = pipeline.loadBundle(*args.input);
  if (!bundle.ok()) return unloadable();
  platform::seams::pauseAt("loaded");
  badgeColor = colorFromHex(args.color);
  std::optional<platform::RasterImage> badge;
  if (!args.label.empty()) {
    // As the 1024 px entry of an .icns drawn from a transparent base.
    constexpr int kCanvas = 1024;
    platform::PixelBuffer clear = platform::allocatePixels(kCanvas, kCanvas);
    if (!clear) return {4, "could not render: the badge\n"};
    const platform::Image base =
        platform::Image::fromPicture(platform::RasterImage(kCanvas, kCanvas, std::move(clear)));
    badge = pipeline.render(base, kCanvas, args.label, badgeColor);
    if (!badge) return {4, "could not render: the badge\n"};
  }
  return written(pipeline.writeBundle(bundle.value(), badge, *args.output), "icon bundle");
}

// The ten icon-set entries drawn from the base, packed into an .icns or staged as a folder of
// PNGs.
Outcome runIconSet(const Pipeline& pipeline, bool folder) {
  std::optional<platform::Image> base = pipeline.loadBase(*args.input);
  if (!base) return unloadable();
  platform::seams::pauseAt("loaded");
  badgeColor = colorFromHex(args.color);
  rendered.clear();
  for (const SizeEntry& entry : sizes) {
    const auto same = std::find_if(rendered.begin(), rendered.end(),
                                   [&](const RenderedEntry& r) { return r.size == entry.size; });
    std::optional<platform::RasterImage> image =
        same != rendered.end() ? same->image
                               : pipeline.render(*base, entry.size, args.label, badgeColor);
    if (image) rendered.push_back({entry.size, entry.scale, std::move(*image)});
  }
  // The decoded pictures and their halvings are done with: given back before the writer
  // takes its own, so that they do not add to the peak.
  base.reset();
  if (rendered.empty()) return {4, "no sizes rendered\n"};
  if (folder) return written(pipeline.writeFolder(rendered, *args.output), "icon set");
  if (std::optional<IconError> error = pipeline.write(rendered, *args.output))
    return {5, "icns write failed: " + error->description + "\n"};
  return {0, ""};
}

Outcome runIcns(const Pipeline& pipeline) { return runIconSet(pipeline, false); }
Outcome runIconsetFolder(const Pipeline& pipeline) { return runIconSet(pipeline, true); }

// A Windows icon: a badged copy of an input icon, entry for entry, each redrawn from its own
// picture and stored in its own encoding (bitmaps of every depth as 32-bit ones), or a new
// application icon drawn from the base.
Outcome runIco(const Pipeline& pipeline) {
  struct Slot {
    int edge;
    ico::Encoding encoding;
    std::optional<ico::Entry> own;  // in the mapped input
  };
  std::vector<Slot> slots;
  std::optional<platform::Image> base;
  Result<platform::MappedFile> file =
      platform::MappedFile::open(*args.input, platform::kLimits.maxInputBytes);
  if (file.ok() && ico::looksLikeIco(file.value().bytes())) {
    Result<std::vector<ico::Entry>> entries = ico::parseIco(file.value().bytes());
    if (!entries.ok()) return unloadable();
    for (const ico::Entry& entry : entries.value()) {
      if (entry.width != entry.height) return unloadable();
      slots.push_back({entry.width, entry.encoding, entry});
    }
  } else {
    base = pipeline.loadBase(*args.input);
    if (!base) return unloadable();
    for (const ico::Slot& slot : ico::kApplicationIcon)
      slots.push_back({slot.edge, slot.encoding, std::nullopt});
  }
  platform::seams::pauseAt("loaded");
  badgeColor = colorFromHex(args.color);
  // One entry at a time: only the encoded bytes of those done are kept.
  std::vector<ico::EncodedEntry> entries;
  for (const Slot& slot : slots) {
    std::optional<platform::Image> own;
    if (slot.own) {
      std::optional<platform::RasterImage> picture = ico::decodeEntry(*slot.own);
      if (!picture || file.value().shrank()) return unloadable();
      own = platform::Image::fromPicture(std::move(*picture));
    }
    std::optional<platform::RasterImage> image =
        pipeline.render(own ? *own : *base, slot.edge, args.label, badgeColor);
    if (!image) return {4, "could not render: the " + std::to_string(slot.edge) + " px entry\n"};
    std::optional<ico::EncodedEntry> encoded = ico::encodeEntry({std::move(*image), slot.encoding});
    if (!encoded)
      return {
          5, "ico write failed: could not encode the " + std::to_string(slot.edge) + " px entry\n"};
    entries.push_back(std::move(*encoded));
  }
  base.reset();
  return written(ico::writeIco(entries, *args.output), "ico");
}

// The output formats, by the output path's ending (ASCII case and trailing slashes ignored);
// the last line takes every other path.
struct OutputFormat {
  std::string_view suffix;
  OutputKind kind;
  Outcome (*run)(const Pipeline& pipeline);
};
constexpr OutputFormat kOutputFormats[] = {
    {".appiconset", OutputKind::kAppIconSet, runSet},
    {".icon", OutputKind::kIconBundle, runBundle},
    {".iconset", OutputKind::kIconsetFolder, runIconsetFolder},
    {".ico", OutputKind::kIco, runIco},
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
    return {3, "could not load input: " + *args.input +
                   ": an .icon bundle is badged only into an .icon output\n"};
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
