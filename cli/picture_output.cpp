#include "cli/draw.h"
#include "cli/outputs.h"
#include "platform/codecs/codecs.h"
#include "platform/os/mapped_file.h"
#include "platform/os/test_seams.h"

namespace cli {

namespace {

// The edge a picture is drawn at from a base that has no single picture of its own: an SVG's.
constexpr int kVectorEdge = 1024;

// One picture: a picture input redrawn at its own size from itself (opaque when it has no alpha);
// any other input drawn at the edge of its largest stored picture, or an SVG at 1024 px.
Outcome runPicture(const Pipeline& pipeline, const Job& job, bool webp) {
  Result<platform::MappedFile> file = pipeline.readFile(job.input, platform::kLimits.maxInputBytes);
  std::optional<platform::RasterImage> own;
  bool opaque = false;
  // A WebP stays as lossless or lossy as it was; anything else becomes lossless WebP.
  platform::WebpKind kind;
  if (file.ok() &&
      platform::sniffFormat(file.value().bytes()) != platform::PictureFormat::kUnknown) {
    own = platform::decodePicture(file.value().bytes());
    if (!own) return undecodable(job.input, file.value().bytes());
    if (file.value().shrank()) return loadFailed(job.input);
    if (own->width() != own->height())
      return loadFailed(job.input,
                        "a picture is redrawn at its own size, and this one is not square");
    opaque = !platform::hasAlphaChannel(file.value().bytes(), *own);
    kind = platform::webpKind(file.value().bytes()).value_or(platform::WebpKind{});
    kind.alpha = !opaque;
  }
  std::optional<platform::Image> base;
  Slot slot{0, {}, "the picture"};
  if (own) {
    slot.edge = own->width();
    slot.own = [&own] { return std::move(own); };
  } else {
    Result<platform::Image> loaded = pipeline.loadBase(job.input);
    if (!loaded) return loadFailed(job.input, loaded.error().description);
    base = std::move(*loaded);
    slot.edge = base->largestEdge().value_or(kVectorEdge);
  }
  platform::seams::pauseAt("loaded");
  Result<platform::RasterImage> image = drawSlot(pipeline, job, slot, base ? &*base : nullptr);
  if (!image.ok()) return stageFailed(image.error(), job.input, OutputName::kPng);
  base.reset();
  const OutputName what = webp ? OutputName::kWebp : OutputName::kPng;
  const std::optional<std::vector<uint8_t>> bytes =
      webp     ? platform::encodeWebp(image.value(), kind)
      : opaque ? platform::encodePngOpaque(image.value(), slot.edge, slot.edge)
               : platform::encodePng(image.value(), slot.edge, slot.edge);
  if (!bytes) {
    const std::optional<IconError> missing =
        webp ? platform::missingLibrary(platform::PictureFormat::kWebp) : std::nullopt;
    return writeFailed(what, missing ? missing->description : "could not encode the picture");
  }
  return written(pipeline.replaceFile(job.output, *bytes), what);
}

}  // namespace

Run pictureRunFor(std::span<const uint8_t> bytes) {
  // Pictures other than square PNG and WebP ones (a DMG background, a banner) are not icons.
  const platform::PictureFormat format = platform::sniffFormat(bytes);
  if (format != platform::PictureFormat::kPng && format != platform::PictureFormat::kWebp)
    return nullptr;
  const std::optional<platform::PixelSize> size = platform::declaredSize(bytes);
  // A WebP whose size cannot be read for want of libwebp may be an icon: its run says what is
  // missing rather than the picture being passed over.
  if (!size && platform::missingLibrary(format)) return runWebp;
  if (!size || size->width != size->height) return nullptr;
  return format == platform::PictureFormat::kPng ? runPng : runWebp;
}

Outcome runPng(const Pipeline& pipeline, const Job& job) {
  return runPicture(pipeline, job, false);
}
Outcome runWebp(const Pipeline& pipeline, const Job& job) {
  return runPicture(pipeline, job, true);
}

}  // namespace cli
