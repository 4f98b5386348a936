#include "render/badge_layer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "render/badge_geometry.h"
#include "render/draw_badge.h"

namespace render {

using namespace platform;

namespace {

std::optional<RasterImage> draw(int edge, std::string_view label, const platform::Color& badge,
                                bool monochrome) {
  const BadgeGeometry at = adaptiveBadgeGeometry(edge);
  // The monochrome badge is drawn with black text on white and its alpha then scaled by the
  // grey, so the label's anti-aliased edges cut out as much as they cover.
  const platform::Color white{1, 1, 1, 1}, black{0, 0, 0, 1};
  const PlacedLabel placed = placeLabel(at, label, edge, monochrome ? black : white);
  std::optional<Canvas> canvas = Canvas::create(edge, placed.covers);
  if (!canvas) return std::nullopt;
  DrawingContext context(*canvas);
  drawBadge(context, at, placed, white, monochrome ? white : badge);
  std::optional<RasterImage> image = snapshot(std::move(*canvas));
  if (!image || !monochrome) return image;
  PixelBuffer cut = allocatePixels(edge, edge);
  if (!cut) return std::nullopt;
  const std::span<const uint8_t> from = image->rgba();
  for (size_t i = 0; i < from.size(); i += 4) {
    cut[i] = cut[i + 1] = cut[i + 2] = 255;
    cut[i + 3] = static_cast<uint8_t>((from[i + 3] * from[i] + 127) / 255);
  }
  return RasterImage(edge, edge, std::move(cut));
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

std::optional<RasterImage> withBadgePlaceCleared(const RasterImage& layer) {
  const int edge = layer.width();
  if (layer.height() != edge) return std::nullopt;
  const BadgeGeometry at = adaptiveBadgeGeometry(edge);
  const double cx = midX(at.ring), cy = edge - midY(at.ring);  // rows run down
  const double radius = at.ring.width * 0.5 + at.ringWidth;
  PixelBuffer out = allocatePixels(edge, edge);
  if (!out) return std::nullopt;
  const std::span<const uint8_t> from = layer.rgba();
  std::copy(from.begin(), from.end(), out.get());
  for (int y = 0; y < edge; ++y)
    for (int x = 0; x < edge; ++x) {
      // The share of the pixel outside the circle, by its centre's distance from the edge.
      const double outside =
          std::clamp(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius + 0.5, 0.0, 1.0);
      uint8_t& alpha = out[(size_t(y) * edge + x) * 4 + 3];
      alpha = static_cast<uint8_t>(std::lround(alpha * outside));
    }
  return RasterImage(edge, edge, std::move(out));
}

std::optional<RasterImage> withAdaptiveBadge(const RasterImage& layer, std::string_view label,
                                             const platform::Color& badge) {
  const int edge = layer.width();
  if (layer.height() != edge) return std::nullopt;
  std::optional<RasterImage> above = renderBadgeLayer(edge, label, badge, false);
  PixelBuffer out = allocatePixels(edge, edge);
  if (!above || !out) return std::nullopt;
  const std::span<const uint8_t> below = layer.rgba(), top = above->rgba();
  // Straight alpha, the badge over the layer.
  for (size_t i = 0; i < below.size(); i += 4) {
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

}  // namespace render
