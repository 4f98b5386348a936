/*
 * Draws a laid-out StyledBadge onto a canvas. The round shape goes straight to drawBadge. Every
 * other shape is rasterised by areaPicture into its pixel box and drawn as an image. The label is
 * then drawn as text when upright, or resampled by turnedLabel into its own picture when turned.
 * Any picture that cannot be made ends the drawing with false.
 */
#include "render/draw_styled_badge.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace render {

using namespace platform;

namespace {

using Premultiplied = std::array<double, 4>;

// Outside the picture a sample is transparent black, so bilinear taps past the edge fade the label
// out. Premultiplied values keep transparent pixels' colour out of the average.
Premultiplied premultipliedAt(const RasterImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return {0, 0, 0, 0};
  const uint8_t* p = image.rgba().data() + (size_t(y) * image.width() + x) * 4;
  const double a = p[3] / 255.0;
  return {p[0] / 255.0 * a, p[1] / 255.0 * a, p[2] / 255.0 * a, a};
}

// The label turned about its pivot, as a picture of `box`: set `scale` times larger on a canvas
// of its own, then each pixel averaged over 2 x 2 bilinear samples of it.
std::optional<RasterImage> turnedLabel(const StyledBadge& badge, const PixelBox& box) {
  const Rect& ink = badge.ink;
  const double longest = std::max(ink.width, ink.height);
  // Supersampling factor, between 1 and 2: a 600-unit label is set at 2x and a 1500-unit one at
  // 1x. The +4 in the edge leaves a 2-pixel margin on each side for the +2 offsets below.
  const double scale = std::clamp(std::floor(2048 / longest), 1.0, 2.0);
  const int edge = int(std::ceil(longest * scale)) + 4;
  std::optional<Canvas> canvas = Canvas::create(edge, Rect{});
  if (!canvas) return std::nullopt;
  {
    DrawingContext context(*canvas);
    StyledText text = badge.text;
    text.font = heavySystemFont(text.font.pointSize * scale);
    const Rect& at = badge.textAt;
    context.drawText(text, Rect{(at.x - ink.x) * scale + 2, (at.y - ink.y) * scale + 2,
                                at.width * scale, at.height * scale});
  }
  const std::optional<RasterImage> flat = snapshot(std::move(*canvas));
  PixelBuffer out = allocatePixels(box.width, box.height);
  if (!flat || !out) return std::nullopt;
  // The inverse rotation, by minus the angle, maps each output sample back onto the label as it
  // lay flat.
  const double a = -badge.angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
  constexpr int kSamples = 2;
  for (int row = 0; row < box.height; ++row)
    for (int col = 0; col < box.width; ++col) {
      Premultiplied sum{0, 0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const double qx = box.x + col + (sx + 0.5) / kSamples - badge.pivot.x;
          // Sample offsets are 0.25 and 0.75 within the pixel. Rows count down from the box's top
          // while the label's y grows upward, hence box.y + box.height - row.
          const double qy = box.y + box.height - row - (sy + 0.5) / kSamples - badge.pivot.y;
          // Back to the label set flat, then to the flat canvas's pixels, rows top to bottom.
          const double fx = badge.pivot.x + qx * c - qy * s, fy = badge.pivot.y + qx * s + qy * c;
          const double u = (fx - ink.x) * scale + 2 - 0.5;
          // The half-pixel shift puts integer u and v on pixel centres for the bilinear weights.
          const double v = edge - ((fy - ink.y) * scale + 2) - 0.5;
          const int u0 = int(std::floor(u)), v0 = int(std::floor(v));
          const double du = u - u0, dv = v - v0;
          const Premultiplied p00 = premultipliedAt(*flat, u0, v0),
                              p10 = premultipliedAt(*flat, u0 + 1, v0),
                              p01 = premultipliedAt(*flat, u0, v0 + 1),
                              p11 = premultipliedAt(*flat, u0 + 1, v0 + 1);
          for (int k = 0; k < 4; ++k)
            sum[k] += (p00[k] * (1 - du) + p10[k] * du) * (1 - dv) +
                      (p01[k] * (1 - du) + p11[k] * du) * dv;
        }
      uint8_t* o = out.get() + (size_t(row) * box.width + col) * 4;
      const double alpha = sum[3] / (kSamples * kSamples);
      for (int k = 0; k < 3; ++k)
        o[k] = sum[3] > 0 ? uint8_t(std::lround(std::clamp(sum[k] / sum[3], 0.0, 1.0) * 255)) : 0;
      o[3] = uint8_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
    }
  return RasterImage(box.width, box.height, std::move(out));
}

bool drawPicture(DrawingContext& context, std::optional<RasterImage> picture, const PixelBox& box) {
  if (!picture) return false;
  context.drawImage(Image::fromPicture(std::move(*picture)), box.rect());
  return true;
}

}  // namespace

bool drawStyledBadge(DrawingContext& context, const StyledBadge& badge, int size, const Color& ring,
                     const Color& fill, bool withText) {
  if (badge.shape == BadgeShape::kRound) {
    if (withText) {
      drawBadge(context, badge.round, badge.roundLabel, ring, fill);
    } else {
      // A copy with its text cleared, so drawBadge still fills ring and disc but draws no label.
      PlacedLabel none = badge.roundLabel;
      none.text.text.clear();
      drawBadge(context, badge.round, none, ring, fill);
    }
    return true;
  }
  const PixelBox shapeBox = pixelBox(areaBounds(badge.ring), size);
  if (shapeBox.width > 0 &&
      !drawPicture(context, areaPicture(shapeBox, badge.ring, ring, badge.fill, fill), shapeBox))
    return false;
  if (!withText || badge.text.text.empty()) return true;
  if (badge.angle == 0) {
    context.drawText(badge.text, badge.textAt);
    return true;
  }
  const PixelBox textBox = pixelBox(badge.textCovers, size);
  return drawPicture(context, turnedLabel(badge, textBox), textBox);
}

}  // namespace render
