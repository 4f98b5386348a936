/*
 * Composites a badge over a base image into one square raster. The plain path places the label,
 * draws the base stretched over the square, then the ring, disc and text on top. The styled path
 * lays the badge out with layoutBadge and draws it through drawStyledBadge. Both entry points turn
 * a std::bad_alloc into no image.
 */
#include "render/render_icon.h"

#include <new>

#include "render/badge_geometry.h"
#include "render/draw_badge.h"
#include "render/draw_styled_badge.h"
#include "render/visible_bounds.h"

namespace render {

using namespace platform;

namespace {

std::optional<RasterImage> draw(const Image& base, int size, std::string_view label,
                                const platform::Color& badge) {
  const double s = size;
  const BadgeGeometry badgeAt = badgeGeometry(size);
  const PlacedLabel placed = placeLabel(badgeAt, label, size, platform::Color{1, 1, 1, 1});
  // Only the badge is drawn over the base, so only its pixels need compositing at full
  // precision.
  std::optional<Canvas> canvas = Canvas::create(size, placed.covers);
  if (!canvas) return std::nullopt;
  DrawingContext context(*canvas);
  context.drawImage(base, Rect{0, 0, s, s});
  if (!label.empty()) drawBadge(context, badgeAt, placed, platform::Color{1, 1, 1, 1}, badge);
  return snapshot(std::move(*canvas));
}

std::optional<RasterImage> drawStyled(const Image& base, int size, std::string_view label,
                                      const platform::Color& badge, const BadgeStyle& style) {
  // An empty label draws no badge in either path, so the plain one gives the base alone.
  if (label.empty()) return draw(base, size, label, badge);
  const double s = size;
  // A body anchor places the badge against the base's visible pixels instead of the whole square.
  const Rect frame =
      style.anchor == BadgeAnchor::kBody ? visibleBounds(base, size) : Rect{0, 0, s, s};
  const StyledBadge laid =
      layoutBadge(style, label, {frame, false}, size, textColorOf(style, badge));
  std::optional<Canvas> canvas = Canvas::create(size, laid.covers);
  if (!canvas) return std::nullopt;
  DrawingContext context(*canvas);
  context.drawImage(base, Rect{0, 0, s, s});
  // A badge that cannot be drawn gives no image rather than the base without it.
  if (!drawStyledBadge(context, laid, size, platform::Color{1, 1, 1, 1}, badge, true))
    return std::nullopt;
  return snapshot(std::move(*canvas));
}

}  // namespace

std::optional<RasterImage> renderIcon(const Image& base, int size, std::string_view label,
                                      const platform::Color& badge, const BadgeStyle& style) {
  // A style equal to the default takes the plain drawing, so its output is the same picture pixel
  // for pixel.
  if (style == BadgeStyle{}) return renderIcon(base, size, label, badge);
  try {
    return drawStyled(base, size, label, badge, style);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<RasterImage> renderIcon(const Image& base, int size, std::string_view label,
                                      const platform::Color& badge) {
  // Memory running out gives no image, as any other failure to draw does.
  try {
    return draw(base, size, label, badge);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace render
