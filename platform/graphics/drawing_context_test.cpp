#include "platform/graphics/drawing_context.h"

#include <gtest/gtest.h>

#include "platform/graphics/drawing.h"
#include "tests/test_support.h"

namespace {

using platform::Rect;

std::vector<uint8_t> ringThenDisc(int size, Rect ring, Rect disc, bool around) {
  auto canvas = platform::Canvas::create(size);
  platform::DrawingContext context(*canvas);
  // A half-transparent base, so a ring pixel wrongly left alone would show.
  context.setFillColor({0.2, 0.7, 0.3, 0.5});
  context.fillOval({-size * 1.0, -size * 1.0, size * 3.0, size * 3.0});
  context.setFillColor({1, 1, 1, 1});
  if (around)
    context.fillOvalAround(ring, disc);
  else
    context.fillOval(ring);
  context.setFillColor({0.9, 0.1, 0.1, 1});
  context.fillOval(disc);
  const platform::RasterImage out = *platform::snapshot(std::move(*canvas));
  return {out.rgba().begin(), out.rgba().end()};
}

TEST(DrawingContext, ARingAroundAnOpaqueDiscGivesTheBytesOfAWholeRing) {
  struct Case {
    int size;
    Rect disc;
    double ringWidth;
  };
  const Case cases[] = {
      {16, {6.88, 0.32, 8.8, 8.8}, 1.5},             // the smallest badge
      {1024, {440.32, 20.48, 563.2, 563.2}, 18.43},  // the largest
      {100, {30.3, 20.7, 40.1, 25.6}, 3.2},          // an ellipse at fractional places
      {64, {40, -10, 40, 40}, 4},                    // clipped by the canvas edges
      {50, {10, 10, 0.6, 0.6}, 2},                   // a disc smaller than a pixel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const Rect ring = platform::insetRect(c.disc, -c.ringWidth);
    EXPECT_TRUE(ringThenDisc(c.size, ring, c.disc, true) ==
                ringThenDisc(c.size, ring, c.disc, false));
  }
}

}  // namespace
