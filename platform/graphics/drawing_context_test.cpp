#include "platform/graphics/drawing_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/graphics/canvas_pixels.h"
#include "tests/test_support.h"

namespace {

using platform::Rect;

// The oval's coverage of one pixel, worked out for that pixel alone: sixteen sub-rows, each
// adding the part of the pixel it covers, in the order the fill adds them.
float ovalCoverage(Rect rect, int size, int row, int col) {
  const double a = rect.width / 2, b = rect.height / 2, cx = rect.x + a, cy = rect.y + b;
  const int iLeft = std::clamp(static_cast<int>(std::floor(cx - a)), 0, size);
  const int iRight = std::clamp(static_cast<int>(std::ceil(cx + a)), 0, size);
  constexpr float w = 1.f / 16;
  float partial = 0;
  int whole = 0;
  for (int k = 0; k < 16; ++k) {
    const double y = (size - 1 - row) + (k + 0.5) / 16;
    const double dy = (y - cy) / b;
    if (dy <= -1 || dy >= 1) continue;
    const double half = a * std::sqrt(1 - dy * dy);
    const double x0 = std::max(cx - half, static_cast<double>(iLeft));
    const double x1 = std::min(cx + half, static_cast<double>(iRight));
    if (x0 >= x1) continue;
    const int i0 = static_cast<int>(std::floor(x0)), i1 = static_cast<int>(std::floor(x1));
    if (i0 == i1) {
      if (col == i0) partial += static_cast<float>(x1 - x0) * w;
      continue;
    }
    if (col == i0) partial += static_cast<float>((i0 + 1) - x0) * w;
    if (col == i1 && i1 < iRight) partial += static_cast<float>(x1 - i1) * w;
    whole += i0 + 1 <= col && col < i1;
  }
  return std::min(1.f, partial + static_cast<float>(whole) * w);
}

// A canvas with an exact area, drawn on already: a translucent wash and an opaque block.
platform::Canvas drawnOn(int size, Rect exact) {
  auto canvas = platform::Canvas::create(size, exact);
  platform::DrawingContext context(*canvas);
  context.setFillColor({0.2, 0.7, 0.4, 0.5});
  context.fillOval({-5, -5, size + 10.0, size * 0.6});
  context.setFillColor({0.9, 0.1, 0.1, 1});
  context.fillOval({size * 0.1, size * 0.5, size * 0.3, size * 0.4});
  return std::move(*canvas);
}

TEST(FillOval, EveryPixelAsItsOwnCoverageGives) {
  const Rect ovals[] = {
      {10.3, 7.7, 40.9, 44.2},   // fractional edges, well inside
      {20, 20, 30, 30},          // on whole pixels
      {35.5, -9.25, 40, 41.5},   // past the right and bottom edges
      {3.2, 12.1, 50.97, 23.4},  // right edge just short of a pixel boundary
      {30.01, 30.01, 1.3, 0.9},  // smaller than two pixels
  };
  const platform::Color colours[] = {
      {0.15, 0.4, 0.9, 1}, {1, 1, 1, 0.6}, {0.5, 0.2, 0.1, 1.00001}, {0.3, 0.3, 0.3, 1.5}};
  constexpr int kSize = 60;
  for (const Rect& exact : {Rect{}, Rect{15, 10, 30, 30}, Rect{0, 0, 60, 60}})
    for (const Rect& oval : ovals)
      for (const platform::Color& colour : colours) {
        SCOPED_TRACE(testing::Message() << "oval at " << oval.x << "," << oval.y << ", alpha "
                                        << colour.alpha << ", exact area " << exact.width);
        platform::Canvas filled = drawnOn(kSize, exact), expected = drawnOn(kSize, exact);
        platform::DrawingContext context(filled);
        context.setFillColor(colour);
        context.fillOval(oval);
        const platform::CanvasPixels px = platform::canvasPixels(expected);
        const platform::Pixel4 premultiplied = platform::premultiplied(colour);
        for (int row = 0; row < kSize; ++row)
          for (int col = 0; col < kSize; ++col) {
            const float c = ovalCoverage(oval, kSize, row, col);
            if (!(c > 0)) continue;
            const bool inExact =
                row >= px.top && row < px.bottom && col >= px.left && col < px.right;
            if (inExact)
              platform::compositeExact(px.exactAt(row, col), premultiplied * c);
            else
              platform::compositeStraight(px.straightAt(row, col), premultiplied * c);
          }
        EXPECT_TRUE(testing_support::canvasStorage(filled) ==
                    testing_support::canvasStorage(expected));
      }
}

}  // namespace
