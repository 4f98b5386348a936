#include "render/render_icon.h"

#include <new>

#include "render/badge_geometry.h"
#include "render/badge_text.h"

using namespace platform;

namespace {

std::optional<RasterImage> draw(const Image& base, int size, std::string_view label,
                                const Color& badge) {
  const double s = size;
  const BadgeGeometry badgeAt = badgeGeometry(size);
  const BadgeText badgeLabel = badgeText(label);
  const StyledText text{badgeLabel.text,
                        heavySystemFont(badgeAt.disc.width * badgeLabel.fontFactor),
                        Color{1, 1, 1, 1}};
  const Size extent = measureText(text);
  const double cx = midX(badgeAt.disc), cy = midY(badgeAt.disc);
  const Rect textAt{cx - extent.width * 0.5, cy - extent.height * 0.5, extent.width, extent.height};

  // Only the badge is drawn over the base, so only its pixels need compositing at full
  // precision.
  const Rect overlap =
      label.empty() ? Rect{} : unionRect(badgeAt.ring, textInkBounds(text, textAt, size));
  std::optional<Canvas> canvas = Canvas::create(size, overlap);
  if (!canvas) return std::nullopt;
  DrawingContext context(*canvas);
  context.drawImage(base, Rect{0, 0, s, s});
  if (!label.empty()) {
    context.setFillColor(Color{1, 1, 1, 1});
    context.fillOval(badgeAt.ring);
    context.setFillColor(badge);
    context.fillOval(badgeAt.disc);
    context.drawText(text, textAt);
  }
  return snapshot(std::move(*canvas));
}

}  // namespace

std::optional<RasterImage> renderIcon(const Image& base, int size, std::string_view label,
                                      const Color& badge) {
  // Memory running out gives no image, as any other failure to draw does.
  try {
    return draw(base, size, label, badge);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}
