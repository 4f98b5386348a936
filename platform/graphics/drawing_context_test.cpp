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

// The part of the pixel at (row, col) that the oval covers, from a 64 x 64 grid of points in
// it: the area, independent of how the fill samples.
double ovalArea(Rect rect, int size, int row, int col) {
  const double a = rect.width / 2, b = rect.height / 2, cx = rect.x + a, cy = rect.y + b;
  constexpr int kGrid = 64;
  int inside = 0;
  for (int i = 0; i < kGrid; ++i)
    for (int k = 0; k < kGrid; ++k) {
      const double x = col + (i + 0.5) / kGrid, y = (size - 1 - row) + (k + 0.5) / kGrid;
      const double dx = (x - cx) / a, dy = (y - cy) / b;
      inside += dx * dx + dy * dy < 1;
    }
  return double(inside) / (kGrid * kGrid);
}

TEST(FillOval, EveryPixelCoversWhatTheOvalCoversOfIt) {
  const Rect ovals[] = {
      {10.3, 7.7, 40.9, 44.2},   // fractional edges, well inside
      {20, 20, 30, 30},          // on whole pixels
      {35.5, -9.25, 40, 41.5},   // past the right and bottom edges
      {3.2, 12.1, 50.97, 23.4},  // right edge just short of a pixel boundary
      {30.01, 30.01, 1.3, 0.9},  // smaller than two pixels
  };
  constexpr int kSize = 60;
  // The fill takes sixteen rows of samples per pixel, each exact across: a pixel may be off the
  // area by one such row (1/16), plus the grid's own error and rounding to 8 bits.
  constexpr double kTolerance = 1.0 / 16 + 1.0 / 64 + 1.0 / 255;
  for (const Rect& exact : {Rect{}, Rect{15, 10, 30, 30}, Rect{0, 0, 60, 60}})
    for (const Rect& oval : ovals)
      for (const double alpha : {1.0, 0.6}) {
        SCOPED_TRACE(testing::Message() << "oval at " << oval.x << "," << oval.y << ", alpha "
                                        << alpha << ", exact area " << exact.width);
        auto canvas = platform::Canvas::create(kSize, exact);
        ASSERT_TRUE(canvas);
        {
          platform::DrawingContext context(*canvas);
          context.setFillColor({0.15, 0.4, 0.9, alpha});
          context.fillOval(oval);
        }
        const std::optional<platform::RasterImage> picture = platform::snapshot(std::move(*canvas));
        ASSERT_TRUE(picture);
        double drawn = 0, area = 0;
        int off = 0;
        for (int row = 0; row < kSize; ++row)
          for (int col = 0; col < kSize; ++col) {
            const uint8_t* p = picture->rgba().data() + (size_t(row) * kSize + col) * 4;
            const double want = ovalArea(oval, kSize, row, col) * alpha, got = p[3] / 255.0;
            drawn += got;
            area += want;
            if (std::abs(got - want) > kTolerance * alpha && off++ < 3)
              ADD_FAILURE() << "pixel " << row << "," << col << ": " << got << " for " << want;
            // The colour is the fill's wherever anything is drawn.
            if (p[3] > 0 &&
                (std::abs(p[0] - 38) > 1 || std::abs(p[1] - 102) > 1 || std::abs(p[2] - 230) > 1) &&
                off++ < 3)
              ADD_FAILURE() << "pixel " << row << "," << col << " has another colour";
          }
        // Over the whole oval the errors cancel: the total is the area.
        EXPECT_NEAR(drawn, area, std::max(0.02 * area, 0.05));
      }
}

}  // namespace
