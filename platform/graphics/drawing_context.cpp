#include "platform/graphics/drawing_context.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/codecs/limits.h"
#include "platform/graphics/canvas_pixels.h"
#include "platform/graphics/resample.h"
#include "platform/graphics/text_layout.h"

namespace platform {
namespace {

// Sub-rows per pixel row for the oval's vertical coverage; horizontal coverage is exact.
constexpr int kOvalSubRows = 16;

// The ellipse inscribed in a rectangle, and the canvas pixels its bounds touch. Canvas rows are
// stored top to bottom; canvas row j spans y in [s - 1 - j, s - j].
struct Ellipse {
  double cx, cy, a, b;
  int s, iLeft, iRight, jTop, jBottom;

  Ellipse(Rect rect, int size)
      : cx(rect.x + rect.width / 2),
        cy(rect.y + rect.height / 2),
        a(rect.width / 2),
        b(rect.height / 2),
        s(size),
        iLeft(0),
        iRight(0),
        jTop(0),
        jBottom(0) {
    if (!(a > 0) || !(b > 0)) return;
    jTop = std::clamp(static_cast<int>(std::floor(s - (cy + b))), 0, s);
    jBottom = std::clamp(static_cast<int>(std::ceil(s - (cy - b))), 0, s);
    iLeft = std::clamp(static_cast<int>(std::floor(cx - a)), 0, s);
    iRight = std::clamp(static_cast<int>(std::ceil(cx + a)), 0, s);
  }
  bool empty() const { return !(a > 0) || !(b > 0) || iLeft >= iRight; }
  // Where sub-row k of row j crosses the ellipse, clipped to its pixels; false when it misses.
  bool subRow(int j, int k, double& x0, double& x1) const {
    const double y = (s - 1 - j) + (k + 0.5) / kOvalSubRows;
    const double dy = (y - cy) / b;
    if (dy <= -1 || dy >= 1) return false;
    const double half = a * std::sqrt(1 - dy * dy);
    x0 = std::max(cx - half, static_cast<double>(iLeft));
    x1 = std::min(cx + half, static_cast<double>(iRight));
    return x0 < x1;
  }
  // The pixels of row j that every sub-row covers whole: filling the ellipse gives them
  // coverage of exactly 1.
  std::pair<int, int> wholePixels(int j) const {
    int begin = iLeft, end = iRight;
    if (empty() || j < jTop || j >= jBottom) return {0, 0};
    for (int k = 0; k < kOvalSubRows; ++k) {
      double x0, x1;
      if (!subRow(j, k, x0, x1)) return {0, 0};
      begin = std::max(begin, static_cast<int>(std::floor(x0)) + 1);
      end = std::min(end, static_cast<int>(std::floor(x1)));
    }
    return {begin, end};
  }
};

}  // namespace

void DrawingContext::fillOval(Rect rect) { fillOvalAround(rect, Rect{}); }

void DrawingContext::fillOvalAround(Rect rect, Rect cover) {
  const CanvasPixels px = canvasPixels(*canvas_);
  const Ellipse e(rect, px.size), covered(cover, px.size);
  if (e.empty()) return;
  const Pixel4 color = premultiplied(fill_);
  // coverage[] holds the partial coverage of edge pixels, whole[] a difference array of the
  // pixels a sub-row covers completely.
  std::vector<float> coverage(static_cast<size_t>(e.iRight - e.iLeft) + 1);
  std::vector<float> whole(coverage.size());
  for (int j = e.jTop; j < e.jBottom; ++j) {
    std::fill(coverage.begin(), coverage.end(), 0.f);
    std::fill(whole.begin(), whole.end(), 0.f);
    for (int k = 0; k < kOvalSubRows; ++k) {
      double x0, x1;
      if (!e.subRow(j, k, x0, x1)) continue;
      const int i0 = static_cast<int>(std::floor(x0)), i1 = static_cast<int>(std::floor(x1));
      constexpr float w = 1.f / kOvalSubRows;
      if (i0 == i1) {
        coverage[i0 - e.iLeft] += static_cast<float>(x1 - x0) * w;
        continue;
      }
      coverage[i0 - e.iLeft] += static_cast<float>((i0 + 1) - x0) * w;
      if (i1 < e.iRight) coverage[i1 - e.iLeft] += static_cast<float>(x1 - i1) * w;
      whole[i0 + 1 - e.iLeft] += w;
      whole[i1 - e.iLeft] -= w;
    }
    const std::pair<int, int> skip = covered.wholePixels(j);
    float run = 0;
    compositeRow(px, j, e.iLeft, e.iRight, [&](int i, Pixel4& src) {
      run += whole[i - e.iLeft];
      const float c = std::min(1.f, coverage[i - e.iLeft] + run);
      src = color * c;
      return c > 0 && (i < skip.first || i >= skip.second);
    });
  }
}

void DrawingContext::drawImage(const Image& image, Rect rect) {
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  const double largest =
      std::min(std::max(rect.width, rect.height), double(kLimits.maxPictureEdge));
  if (Pyramid* pyramid = image.pyramidFor(static_cast<int>(std::ceil(largest))))
    drawPicture(canvasPixels(*canvas_), *pyramid, rect);
}

namespace {

// The line start and baseline of text set in the rectangle.
struct LinePlace {
  double startX, baseline;
};
LinePlace placeLine(const TextLine& line, Rect rect) {
  return {rect.x + (rect.width - line.width) / 2, rect.y + rect.height - line.ascent};
}

}  // namespace

void DrawingContext::drawText(const StyledText& text, Rect rect) {
  const TextLine line = layoutLine(text.text, text.font.pointSize);
  const LinePlace at = placeLine(line, rect);
  drawLine(canvasPixels(*canvas_), line, at.startX, at.baseline, premultiplied(text.color));
}

Rect textInkBounds(const StyledText& text, Rect rect, int canvasSize) {
  const TextLine line = layoutLine(text.text, text.font.pointSize);
  const LinePlace at = placeLine(line, rect);
  return inkBounds(line, at.startX, at.baseline, canvasSize);
}

}  // namespace platform
