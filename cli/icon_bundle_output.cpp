/*
 * Writes an Icon Composer bundle input back out with the badge as a layer of its own. The bundle
 * is loaded first, the badge is drawn alone on a transparent 1024 px canvas, and the writer gets
 * both.
 */
#include "cli/draw.h"
#include "cli/outputs.h"
#include "platform/os/files.h"
#include "platform/os/test_seams.h"

namespace cli {

// The badge alone as a layer of the input's bundle.
Outcome runIconBundle(const Pipeline& pipeline, const Job& job) {
  // A non-bundle input is refused as a write failure (status 5). An input that is not a folder is
  // first loaded as a picture, so an unreadable file ends as a load failure (status 3) instead.
  if (!isIconBundle(job.input)) {
    if (platform::itemKind(job.input, true) != platform::ItemKind::kDirectory)
      if (Result<platform::Image> base = pipeline.loadBase(job.input); !base)
        return loadFailed(job.input, base.error().description);
    return writeFailed(OutputName::kIconBundle, "the input is not an .icon bundle: " + job.input);
  }
  Result<catalog::IconBundle> bundle = pipeline.loadBundle(job.input);
  if (!bundle.ok()) return loadFailed(job.input, bundle.error().description);
  platform::seams::pauseAt("loaded");
  std::optional<platform::RasterImage> badge;
  // With an empty label nothing is drawn, and writeBundle is handed an empty badge.
  if (!job.label.empty()) {
    // As the 1024 px entry of an .icns drawn from a transparent base.
    constexpr int kCanvas = 1024;
    platform::PixelBuffer clear = platform::allocatePixels(kCanvas, kCanvas);
    // A canvas that cannot be allocated is a drawing failure, status 4.
    if (!clear) return renderFailed("the badge");
    const platform::Image base =
        platform::Image::fromPicture(platform::RasterImage(kCanvas, kCanvas, std::move(clear)));
    Result<platform::RasterImage> image =
        drawSlot(pipeline, job, {kCanvas, {}, "the badge"}, &base);
    if (!image.ok()) return stageFailed(image.error(), job.input, OutputName::kIconBundle);
    badge = std::move(image.value());
  }
  return written(pipeline.writeBundle(bundle.value(), badge, job.output), OutputName::kIconBundle);
}

}  // namespace cli
