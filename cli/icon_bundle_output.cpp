#include "cli/draw.h"
#include "cli/outputs.h"
#include "platform/os/test_seams.h"

// The badge alone as a layer of the input's bundle.
Outcome runIconBundle(const Pipeline& pipeline) {
  if (!isIconBundle(*args.input)) {
    if (platform::itemKind(*args.input, true) != platform::ItemKind::kDirectory)
      if (Result<platform::Image> base = pipeline.loadBase(*args.input); !base)
        return unloadable(base.error().description);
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
    Result<platform::RasterImage> image = drawSlot(pipeline, {kCanvas, {}, "the badge"}, &base);
    if (!image.ok()) return notDrawn(image.error(), "icon bundle");
    badge = std::move(image.value());
  }
  return written(pipeline.writeBundle(bundle.value(), badge, *args.output), "icon bundle");
}
