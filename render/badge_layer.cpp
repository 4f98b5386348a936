/*
 * Produces the badge layer of an adaptive icon, plain or styled, in colour or monochrome. It also
 * composites that badge over an existing square layer, or clears the badge's place from one. A
 * default BadgeStyle takes the plain path, and other styles go through layoutBadge. Monochrome
 * badges are drawn black on white and then turned into a white layer whose alpha carries the
 * shape. Failed allocation gives nullopt, and so does a non-square layer; renderBadgeLayer and the
 * styled clearing also turn a thrown bad_alloc into nullopt.
 */
#include "render/badge_layer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "render/badge_geometry.h"
#include "render/badge_layout.h"
#include "render/draw_badge.h"
#include "render/draw_styled_badge.h"

namespace render {

using namespace platform;

namespace {

const platform::Color kWhite{1, 1, 1, 1}, kBlack{0, 0, 0, 1};

// The monochrome badge is drawn with black text on white and its alpha then scaled by the
// grey, so the label's anti-aliased edges cut out as much as they cover.
std::optional<RasterImage> cutOut(std::optional<RasterImage> image, int edge) {
  // An absent image passes through unchanged. The image is read as edge by edge pixels.
  if (!image) return image;
  PixelBuffer cut = allocatePixels(edge, edge);
  if (!cut) return std::nullopt;
  const std::span<const uint8_t> from = image->rgba();
  for (size_t i = 0; i < from.size(); i += 4) {
    cut[i] = cut[i + 1] = cut[i + 2] = 255;
    // New alpha is alpha times red over 255, rounded. White badge pixels keep their alpha and
    // black label pixels drop to 0, so the label becomes a hole; red 128 at full alpha gives 128.
    cut[i + 3] = static_cast<uint8_t>((from[i + 3] * from[i] + 127) / 255);
  }
  return RasterImage(edge, edge, std::move(cut));
}

std::optional<RasterImage> draw(int edge, std::string_view label, const platform::Color& badge,
                                bool monochrome) {
  const BadgeGeometry at = adaptiveBadgeGeometry(edge);
  // Monochrome draws the label black and the badge white, so only the later cut-out gives it
  // shape.
  const PlacedLabel placed = placeLabel(at, label, edge, monochrome ? kBlack : kWhite);
  std::optional<Canvas> canvas = Canvas::create(edge, placed.covers);
  if (!canvas) return std::nullopt;
  DrawingContext context(*canvas);
  drawBadge(context, at, placed, kWhite, monochrome ? kWhite : badge);
  std::optional<RasterImage> image = snapshot(std::move(*canvas));
  if (!monochrome) return image;
  return cutOut(std::move(image), edge);
}

std::optional<RasterImage> drawStyled(int edge, std::string_view label,
                                      const platform::Color& badge, bool monochrome,
                                      const BadgeStyle& style) {
  const StyledBadge laid = layoutBadge(style, label, adaptiveFrame(edge), edge,
                                       monochrome ? kBlack : textColorOf(style, badge));
  // An empty label draws nothing, on a canvas covering no area.
  std::optional<Canvas> canvas = Canvas::create(edge, label.empty() ? Rect{} : laid.covers);
  if (!canvas) return std::nullopt;
  DrawingContext context(*canvas);
  // A failed styled drawing gives no image at all rather than a partial one.
  if (!label.empty() &&
      !drawStyledBadge(context, laid, edge, kWhite, monochrome ? kWhite : badge, true))
    return std::nullopt;
  std::optional<RasterImage> image = snapshot(std::move(*canvas));
  if (!monochrome) return image;
  return cutOut(std::move(image), edge);
}

// The layer with `outside(x, y)` of each pixel's alpha kept (x, y of its centre, rows down).
template <class Outside>
std::optional<RasterImage> cleared(const RasterImage& layer, Outside&& outside) {
  const int edge = layer.width();
  PixelBuffer out = allocatePixels(edge, edge);
  if (!out) return std::nullopt;
  const std::span<const uint8_t> from = layer.rgba();
  std::copy(from.begin(), from.end(), out.get());
  // outside receives pixel centres with y counting down from the top row, and its result scales
  // the alpha.
  for (int y = 0; y < edge; ++y)
    for (int x = 0; x < edge; ++x) {
      uint8_t& alpha = out[(size_t(y) * edge + x) * 4 + 3];
      alpha = static_cast<uint8_t>(std::lround(alpha * outside(x + 0.5, y + 0.5)));
    }
  return RasterImage(edge, edge, std::move(out));
}

std::optional<RasterImage> over(const RasterImage& layer, std::optional<RasterImage> above) {
  const int edge = layer.width();
  PixelBuffer out = allocatePixels(edge, edge);
  // A missing badge gives nothing, even when the allocation succeeded.
  if (!above || !out) return std::nullopt;
  const std::span<const uint8_t> below = layer.rgba(), top = above->rgba();
  // Straight alpha, the badge over the layer.
  for (size_t i = 0; i < below.size(); i += 4) {
    // Source-over in straight alpha: b is the layer's share left under the badge, and the colour
    // is the alpha-weighted mean. A half-opaque badge over an opaque layer gives alpha 1 and
    // channels halfway between the two.
    const double a = top[i + 3] / 255.0, b = below[i + 3] / 255.0 * (1 - a);
    const double alpha = a + b;
    for (int c = 0; c < 3; ++c)
      out[i + c] =
          alpha > 0 ? static_cast<uint8_t>(std::lround((top[i + c] * a + below[i + c] * b) / alpha))
                    : 0;
    out[i + 3] = static_cast<uint8_t>(std::lround(alpha * 255));
  }
  return RasterImage(edge, edge, std::move(out));
}

}  // namespace

std::optional<RasterImage> renderBadgeLayer(int edge, std::string_view label,
                                            const platform::Color& badge, bool monochrome) {
  try {
    return draw(edge, label, badge, monochrome);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<RasterImage> renderBadgeLayer(int edge, std::string_view label,
                                            const platform::Color& badge, bool monochrome,
                                            const BadgeStyle& style) {
  // The default style draws exactly as the plain badge does.
  if (style == BadgeStyle{}) return renderBadgeLayer(edge, label, badge, monochrome);
  try {
    return drawStyled(edge, label, badge, monochrome, style);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<RasterImage> withBadgePlaceCleared(const RasterImage& layer) {
  const int edge = layer.width();
  if (layer.height() != edge) return std::nullopt;
  const BadgeGeometry at = adaptiveBadgeGeometry(edge);
  // The ring centre, converted from bottom-left coordinates to rows that run down.
  const double cx = midX(at.ring), cy = edge - midY(at.ring);  // rows run down
  // The cleared circle reaches one ring width past the ring's outer edge.
  const double radius = at.ring.width * 0.5 + at.ringWidth;
  // The share of the pixel outside the circle, by its centre's distance from the edge.
  return cleared(layer, [&](double x, double y) {
    return std::clamp(std::hypot(x - cx, y - cy) - radius + 0.5, 0.0, 1.0);
  });
}

std::optional<RasterImage> withBadgePlaceCleared(const RasterImage& layer, std::string_view label,
                                                 const BadgeStyle& style) {
  if (style == BadgeStyle{}) return withBadgePlaceCleared(layer);
  const int edge = layer.width();
  if (layer.height() != edge) return std::nullopt;
  try {
    const StyledBadge laid = layoutBadge(style, label, adaptiveFrame(edge), edge, kBlack);
    BadgeArea place;
    // A round badge clears a circle, a capsule with both ends at the ring's centre, reaching one
    // ring width past the ring. Other shapes grow the ring region and its clip by the ring width.
    if (style.shape == BadgeShape::kRound) {
      const Point centre{midX(laid.round.ring), midY(laid.round.ring)};
      place = {BadgeArea::Kind::kCapsule,
               centre,
               centre,
               laid.round.ring.width * 0.5 + laid.round.ringWidth,
               {},
               false};
    } else {
      place = grownArea(laid.ring, laid.ringWidth);
      place.clip = insetRect(place.clip, -laid.ringWidth);
    }
    return cleared(layer, [&](double x, double y) {
      // signedDistance works in canvas coordinates, so the row-down y is flipped back. Adding 0.5
      // turns the centre's distance into the share of the pixel lying outside.
      return std::clamp(signedDistance(place, {x, edge - y}) + 0.5, 0.0, 1.0);
    });
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<RasterImage> withAdaptiveBadge(const RasterImage& layer, std::string_view label,
                                             const platform::Color& badge) {
  if (layer.height() != layer.width()) return std::nullopt;
  // Draws the colour badge at the layer's edge and composites it over the layer.
  return over(layer, renderBadgeLayer(layer.width(), label, badge, false));
}

std::optional<RasterImage> withAdaptiveBadge(const RasterImage& layer, std::string_view label,
                                             const platform::Color& badge,
                                             const BadgeStyle& style) {
  if (layer.height() != layer.width()) return std::nullopt;
  return over(layer, renderBadgeLayer(layer.width(), label, badge, false, style));
}

}  // namespace render
