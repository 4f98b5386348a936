#include "render/badge_layer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/badge_geometry.h"

namespace {

// Launchers mask an adaptive icon's 108 dp layers to a shape of their choosing; every mask shows
// the 66 dp circle in the middle, so every pixel of the badge must lie inside it, at every density
// the badge drawable is made for.
TEST(BadgeLayer, TheWholeBadgeLiesInsideTheSafeCircleTowardTheBottomRight) {
  const platform::Color red{0.8, 0.2, 0.17, 1};
  for (int edge : {108, 162, 216, 324, 432}) {
    for (const bool monochrome : {false, true}) {
      SCOPED_TRACE(std::to_string(edge) + (monochrome ? " monochrome" : " colour"));
      const std::optional<platform::RasterImage> layer =
          render::renderBadgeLayer(edge, "12", red, monochrome);
      ASSERT_TRUE(layer);
      ASSERT_EQ(layer->width(), edge);
      const std::span<const uint8_t> px = layer->rgba();
      const double dp = edge / 108.0, middle = edge / 2.0;
      double farthest = 0, sumX = 0, sumY = 0, sum = 0;
      for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x) {
          const uint8_t a = px[(size_t(y) * edge + x) * 4 + 3];
          if (a == 0) continue;
          farthest = std::max(farthest, std::hypot(x + 0.5 - middle, y + 0.5 - middle) / dp);
          sumX += a * (x + 0.5);
          sumY += a * (y + 0.5);
          sum += a;
        }
      EXPECT_LE(farthest, 33.0);
      EXPECT_GT(farthest, 31.0);  // as far out as it may go
      // Its weight lies right of and below the middle (rows run down), on the diagonal.
      EXPECT_GT(sumX / sum - middle, 8 * dp);
      EXPECT_NEAR(sumX / sum, sumY / sum, 1.5 * dp);
    }
  }
}

// The monochrome layer is drawn by its alpha alone: the label must be cut out of the disc, or a
// themed icon would show a blank disc.
TEST(BadgeLayer, TheMonochromeBadgeCutsTheLabelOut) {
  const int edge = 432;
  const std::optional<platform::RasterImage> colour =
      render::renderBadgeLayer(edge, "8", platform::Color{0, 0, 1, 1}, false);
  const std::optional<platform::RasterImage> mono =
      render::renderBadgeLayer(edge, "8", platform::Color{0, 0, 1, 1}, true);
  ASSERT_TRUE(colour && mono);
  const render::BadgeGeometry at = render::adaptiveBadgeGeometry(edge);
  size_t cut = 0, inDisc = 0;
  for (int y = 0; y < edge; ++y)
    for (int x = 0; x < edge; ++x) {
      const size_t i = (size_t(y) * edge + x) * 4;
      const double cx = x + 0.5 - (at.disc.x + at.disc.width / 2);
      const double cy = (edge - y - 0.5) - (at.disc.y + at.disc.height / 2);
      if (std::hypot(cx, cy) > at.disc.width / 2 - 2) continue;
      ++inDisc;
      EXPECT_EQ(colour->rgba()[i + 3], 255);
      // White text on a blue disc: the monochrome badge is cut as much as the label covers.
      const uint8_t red = colour->rgba()[i];
      EXPECT_NEAR(mono->rgba()[i + 3], 255 - red, 2);
      cut += red > 224;
      EXPECT_EQ(mono->rgba()[i], 255);
    }
  EXPECT_GT(cut, inDisc / 20);
}

}  // namespace
