#include "android/drawable_index.h"
#include "android/icon_plan.h"
#include "android/res_folder.h"
#include "android/res_plan.h"
#include "android/resources.h"
#include "cli/outputs.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/svg.h"
#include "platform/os/mapped_file.h"
#include "render/badge_layer.h"

namespace cli {

namespace {

using platform::ItemKind;
using platform::joinPath;

// One run over a resource folder: what it reads, where it writes (a whole copy of the source, or
// for overrides what the output folder held), and what it has to tell. Its messages name paths
// in the copy, which the folder run tells as the user's paths.
struct Resources {
  const Pipeline& pipeline;
  const Job& job;
  const android::ResFolder& source;
  const std::string& copy;
  bool overrides;
  Notes& notes;
};

Outcome failedWrite(const IconError& error) {
  return writeFailed(OutputName::kAndroid, error.description);
}

// Makes room for the file `file` of the copy's folder `folder`: the folder is made when missing
// (anything else there, a link above all, would lead writes out of the copy, and is refused), and
// what the file displaces goes (android::displacedBy).
Result<void> makeRoom(const Resources& r, const std::string& folder, const std::string& file) {
  const std::string dir = joinPath(r.copy, folder);
  switch (platform::itemKind(dir, false)) {
    case ItemKind::kDirectory:
      break;
    case ItemKind::kMissing:
      return platform::makeDirectory(dir);
    default:
      return IconError{"android", 0, dir + " is not a folder, and a link is not written through"};
  }
  Result<std::vector<android::ResEntry>> entries = android::entriesOf(dir);
  if (!entries.ok()) return entries.error();
  for (const std::string& name : android::displacedBy(entries.value(), file, r.overrides))
    if (Result<void> error = platform::removeItem(joinPath(dir, name)); !error.ok())
      return error.error();
  return {};
}

Result<void> writeOurs(const Resources& r, const std::string& folder, const std::string& file,
                       std::span<const uint8_t> bytes) {
  if (Result<void> error = makeRoom(r, folder, file); !error.ok()) return error.error();
  return platform::replaceFile(joinPath(joinPath(r.copy, folder), file), bytes);
}
Result<void> writeOurs(const Resources& r, const std::string& folder, const std::string& file,
                       std::string_view text) {
  return writeOurs(r, folder, file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// The picture with the place of the job's badge cleared, as PNG.
Outcome clearedPng(const Job& job, const platform::RasterImage& picture,
                   std::vector<uint8_t>& png) {
  std::optional<platform::RasterImage> clear =
      render::withBadgePlaceCleared(picture, job.label, job.style);
  if (!clear) return renderFailed("the badge");
  std::optional<std::vector<uint8_t>> encoded =
      platform::encodePng(*clear, clear->width(), clear->height());
  if (!encoded) return writeFailed(OutputName::kAndroid, "could not encode the badge");
  png = std::move(*encoded);
  return Notes{};
}

// Writes the cleared copies of the layer's own pictures that are square PNG or WebP pictures;
// `made` when there was one.
Outcome writeClearedPictures(const Resources& r, const android::ClearedCopy& copy, bool& made) {
  made = false;
  for (const android::ClearedCopy::Picture& picture : copy.pictures) {
    Result<platform::MappedFile> mapped =
        platform::MappedFile::open(picture.from, platform::kLimits.maxInputBytes);
    if (!mapped.ok() || !pictureRunFor(mapped.value().bytes())) continue;
    const std::optional<platform::RasterImage> decoded =
        platform::decodePicture(mapped.value().bytes());
    if (!decoded) return undecodable(picture.from, mapped.value().bytes());
    std::vector<uint8_t> png;
    if (Outcome outcome = clearedPng(r.job, *decoded, png); !outcome.ok()) return outcome;
    if (Result<void> error = writeOurs(r, picture.folder, copy.name + ".png", png); !error.ok())
      return failedWrite(error.error());
    made = true;
  }
  return Notes{};
}

// Writes the cleared copies of a layer drawn from text (a vector, or drawables around vectors,
// pictures and colours), one for each density; `made` when it could be drawn, else `why` says
// why not.
Outcome writeDrawnCleared(const Resources& r, const android::DrawableIndex& drawables,
                          const android::ClearedCopy& copy, bool& made, std::string& why) {
  made = false;
  std::string drawnText;
  std::optional<platform::SvgDocument> drawn;
  // Every density is drawn before any is written: a layer that cannot be drawn at one leaves no
  // copy at the others, which nothing would name.
  std::vector<std::vector<uint8_t>> pngs;  // one for each density
  for (const android::Density& density : android::kDensities) {
    const double pixelsPerDp = density.edge / 108.0;
    const android::LayerResources resources =
        android::layerResourcesAt(drawables, r.source, density.edge * 160 / 108);
    Result<std::string> svg =
        copy.reference.empty()
            ? android::inlineLayerSvg(copy.element, copy.prefix, pixelsPerDp, resources)
            : android::layerSvg(copy.reference, pixelsPerDp, resources);
    if (!svg.ok()) {
      why = svg.error().description;
      return Notes{};
    }
    // A layer of vectors and colours alone is the same text at every density: read once.
    if (!drawn || svg.value() != drawnText) {
      drawn.reset();
      drawnText = std::move(svg.value());
      Result<platform::SvgDocument> parsed = platform::SvgDocument::parse(
          {reinterpret_cast<const uint8_t*>(drawnText.data()), drawnText.size()});
      if (!parsed.ok()) {
        why = parsed.error().description;
        return Notes{};
      }
      drawn = std::move(parsed.value());
    }
    const std::optional<platform::RasterImage> picture = drawn->render(density.edge);
    if (!picture) {
      const std::optional<IconError> failure = drawn->failure();
      why = failure ? failure->description : "it could not be drawn";
      return Notes{};
    }
    if (Outcome outcome = clearedPng(r.job, *picture, pngs.emplace_back()); !outcome.ok())
      return outcome;
  }
  for (size_t i = 0; i < pngs.size(); ++i)
    if (Result<void> error = writeOurs(r, copy.densityFolders[i], copy.name + ".png", pngs[i]);
        !error.ok())
      return failedWrite(error.error());
  made = true;
  return Notes{};
}

// Which badge drawables the adaptive icons need.
struct Badges {
  bool colour = false, monochrome = false;
};

// Edits one adaptive icon of the mipmap folder into the copy as android::planIcon plans it,
// drawing each monochrome layer's cleared copy before its layer-list is written. The folder's
// drawable index is made when a layer is first drawn from text.
Outcome badgeAdaptiveIcon(const Resources& r, std::optional<android::DrawableIndex>& drawables,
                          const std::string& folder, const std::string& file,
                          android::ReferenceGraph& graph, Badges& badges) {
  const std::optional<android::IconPlan> plan =
      android::planIcon(r.source, folder, file, graph, !r.job.label.empty());
  if (!plan) return Notes{};  // no adaptive icon: copied as it is
  // A message about the icon names it.
  if (!plan->refused.empty()) return loadFailed(plan->path, plan->refused);
  r.notes.insert(r.notes.end(), plan->warnings.begin(), plan->warnings.end());
  std::vector<std::string> references;
  for (const android::LayerPlan& layer : plan->layers) {
    bool made = false;
    std::string why;
    if (layer.cleared) {
      if (Outcome outcome = writeClearedPictures(r, *layer.cleared, made); !outcome.ok())
        return outcome;
      if (!made) {
        if (!drawables) drawables = android::drawableIndexOf(r.source);
        if (Outcome outcome = writeDrawnCleared(r, *drawables, *layer.cleared, made, why);
            !outcome.ok())
          return outcome;
      }
    }
    android::LayerEdit edit = android::editLayer(*plan, layer, made, why);
    if (!edit.warning.empty()) r.notes.push_back(std::move(edit.warning));
    for (const android::OurFile& ours : edit.files)
      if (Result<void> error = writeOurs(r, ours.folder, ours.file, ours.text); !error.ok())
        return failedWrite(error.error());
    references.push_back(std::move(edit.reference));
    (layer.monochrome ? badges.monochrome : badges.colour) = true;
  }
  if (const std::optional<std::string> edited = android::editedIcon(*plan, references))
    if (Result<void> error = writeOurs(r, folder, file, *edited); !error.ok())
      return failedWrite(error.error());
  return Notes{};
}

// The badge drawable for every density, in colour or for monochrome layers.
Outcome writeBadgeDrawables(const Resources& r, bool monochrome) {
  for (const android::Density& density : android::kDensities) {
    std::optional<platform::RasterImage> badge =
        render::renderBadgeLayer(density.edge, r.job.label, r.job.color, monochrome, r.job.style);
    if (!badge) return renderFailed("the badge");
    std::optional<std::vector<uint8_t>> png =
        platform::encodePng(*badge, density.edge, density.edge);
    if (!png) return writeFailed(OutputName::kAndroid, "could not encode the badge");
    const std::string name =
        std::string(monochrome ? android::kMonochromeBadgeName : android::kBadgeName) + ".png";
    if (Result<void> error = writeOurs(r, "drawable-" + std::string(density.qualifier), name, *png);
        !error.ok())
      return failedWrite(error.error());
  }
  return Notes{};
}

// Writes the adaptive foreground picture `file` of the mipmap folder with the badge where an
// adaptive icon's goes, in its own format and alpha as a launcher picture is written. With an
// empty label, into another folder as it is, and in place not at all.
Outcome badgeForegroundPicture(const Resources& r, const std::string& folder,
                               const std::string& file) {
  const std::string from = android::pathIn(r.source, folder, file);
  Result<platform::MappedFile> mapped =
      platform::MappedFile::open(from, platform::kLimits.maxInputBytes);
  if (!mapped.ok()) return Notes{};
  const std::span<const uint8_t> bytes = mapped.value().bytes();
  std::optional<std::vector<uint8_t>> out;
  const bool webp = platform::sniffFormat(bytes) == platform::PictureFormat::kWebp;
  if (r.job.label.empty()) {
    if (!r.overrides) return Notes{};
    out.emplace(bytes.begin(), bytes.end());
  } else {
    const std::optional<platform::RasterImage> picture = platform::decodePicture(bytes);
    if (!picture) return undecodable(from, bytes);
    const std::optional<platform::RasterImage> badged =
        render::withAdaptiveBadge(*picture, r.job.label, r.job.color, r.job.style);
    if (!badged) return renderFailed(from);
    const bool opaque = !platform::hasAlphaChannel(bytes, *picture);
    platform::WebpKind kind = platform::webpKind(bytes).value_or(platform::WebpKind{});
    kind.alpha = !opaque;
    out = webp     ? platform::encodeWebp(*badged, kind)
          : opaque ? platform::encodePngOpaque(*badged, badged->width(), badged->height())
                   : platform::encodePng(*badged, badged->width(), badged->height());
    if (!out)
      return writeFailed(webp ? OutputName::kWebp : OutputName::kPng, "could not encode " + from);
  }
  if (Result<void> error = writeOurs(r, folder, file, *out); !error.ok())
    return failedWrite(error.error());
  return Notes{};
}

}  // namespace

bool isAndroidResources(const std::string& path) { return android::isResFolder(path); }

Outcome badgeAndroidResources(const Pipeline& pipeline, const Job& job, const std::string& source,
                              const std::string& copy, bool overrides, Notes& notes) {
  const android::Removal removal =
      android::earlierRunFiles(android::readResFolder(copy), overrides);
  for (const std::string& path : removal.paths)
    if (Result<void> error = platform::removeItem(path); !error.ok())
      return failedWrite(error.error());
  if (removal.error) return failedWrite(*removal.error);

  const android::ResFolder res = android::readResFolder(source);
  const Resources r{pipeline, job, res, copy, overrides, notes};
  android::ReferenceGraph graph = android::referenceGraphOf(res);
  std::optional<android::DrawableIndex> drawables;
  Badges badges;
  std::vector<std::pair<std::string, std::string>> pictures;  // folder, file
  for (const android::ResSubfolder* folder : android::foldersOf(res, android::isMipmapFolder)) {
    if (folder->unlisted) return loadFailed(source, folder->unlisted->description);
    for (const android::ResEntry& entry : folder->entries) {
      if (entry.kind != ItemKind::kRegularFile) continue;
      if (platform::hasSuffixIgnoringCase(entry.name, ".xml")) {
        const Outcome outcome =
            badgeAdaptiveIcon(r, drawables, folder->name, entry.name, graph, badges);
        if (!outcome.ok()) return outcome;
      } else if (!platform::hasSuffixIgnoringCase(entry.name, ".9.png")) {
        pictures.emplace_back(folder->name, entry.name);
      }
    }
  }
  if (badges.colour)
    if (Outcome outcome = writeBadgeDrawables(r, false); !outcome.ok()) return outcome;
  if (badges.monochrome)
    if (Outcome outcome = writeBadgeDrawables(r, true); !outcome.ok()) return outcome;

  // The square pictures of the mipmap folders that the adaptive icons do not draw from, each
  // badged by its role.
  std::vector<android::MipmapPicture> candidates;
  std::vector<Run> runs;
  for (const auto& [folder, file] : pictures) {
    if (!android::mayBeLauncherPicture(graph, file)) continue;
    Result<platform::MappedFile> mapped = platform::MappedFile::open(
        android::pathIn(res, folder, file), platform::kLimits.maxInputBytes);
    if (!mapped.ok()) continue;
    const Run run = pictureRunFor(mapped.value().bytes());
    if (!run) continue;
    const std::optional<platform::PixelSize> size = platform::declaredSize(mapped.value().bytes());
    candidates.push_back({folder, file, size ? size->width : 0});
    runs.push_back(run);
  }
  const std::vector<android::PictureRole> roles = android::pictureRoles(candidates);
  for (size_t i = 0; i < candidates.size(); ++i) {
    const android::MipmapPicture& c = candidates[i];
    switch (roles[i]) {
      case android::PictureRole::kBackgroundLayer:
        continue;
      case android::PictureRole::kForegroundLayer:
        if (Outcome outcome = badgeForegroundPicture(r, c.folder, c.file); !outcome.ok())
          return outcome;
        continue;
      case android::PictureRole::kLauncher:
        break;
    }
    if (Result<void> error = makeRoom(r, c.folder, c.file); !error.ok())
      return failedWrite(error.error());
    const Outcome outcome = runs[i](pipeline, job.on(android::pathIn(res, c.folder, c.file),
                                                     joinPath(joinPath(copy, c.folder), c.file)));
    if (!outcome.ok()) return outcome;
    notes.insert(notes.end(), outcome.value().begin(), outcome.value().end());
  }
  return Notes{};
}

}  // namespace cli
