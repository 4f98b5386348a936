#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/codecs/svg.h"
#include "render/badge_layer.h"
#include "render/badge_layout.h"
#include "render/badge_vector.h"
#include "render/draw_styled_badge.h"
#include "render/render_icon.h"
#include "render/visible_bounds.h"
#include "tests/test_support.h"

namespace {

using platform::Image;
using platform::RasterImage;
using render::BadgeCorner;
using render::BadgeShape;

constexpr platform::Color kBlue{37 / 255.0, 99 / 255.0, 235 / 255.0, 1}, kRed{1, 0, 0, 1},
    kWhite{1, 1, 1, 1};
constexpr BadgeCorner kCorners[] = {BadgeCorner::kBottomRight, BadgeCorner::kBottomLeft,
                                    BadgeCorner::kTopRight, BadgeCorner::kTopLeft};
constexpr BadgeShape kFitted[] = {BadgeShape::kPill, BadgeShape::kRibbon, BadgeShape::kBanner};

const char* const kLabels[] = {
    "1",
    "12",
    "2048",
    "123456",
    "1234567890",
    "DEV",
    "beta",
    "staging",
    "1.4.2 (45)",
    "v1.4.2-rc.1",
    "feature/login",
    "\xE6\xB5\x8B\xE8\xAF\x95\xE7\x89\x88",                        // CJK "test build"
    "\xD8\xA7\xD9\x84\xD8\xA5\xD8\xB5\xD8\xAF\xD8\xA7\xD8\xB1 2",  // Arabic and a digit
    "\xF0\x9F\x9A\x80",                                            // rocket
    "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5",                            // flag of Japan
};

std::string nameOf(BadgeShape shape, BadgeCorner corner) {
  static const char* shapes[] = {"round", "pill", "ribbon", "banner"};
  static const char* corners[] = {"bottom-right", "bottom-left", "top-right", "top-left"};
  return std::string(shapes[int(shape)]) + " " + corners[int(corner)];
}

render::BadgeStyle styleOf(BadgeShape shape, BadgeCorner corner) {
  render::BadgeStyle style;
  style.shape = shape;
  style.corner = corner;
  return style;
}

const uint8_t* at(const RasterImage& image, int x, int y) {
  return image.rgba().data() + (size_t(y) * image.width() + x) * 4;
}

// The badge alone on a transparent canvas, drawn by the renderer's own steps: its shape alone,
// and its shape with the label (red on blue, so that every label pixel differs).
struct Drawn {
  render::StyledBadge laid;
  RasterImage shape, whole;
};
Drawn drawBoth(const render::BadgeStyle& style, std::string_view label,
               const render::BadgeFrame& frame, int size) {
  const render::StyledBadge laid = render::layoutBadge(style, label, frame, size, kRed);
  const auto draw = [&](bool withText) {
    std::optional<platform::Canvas> canvas = platform::Canvas::create(size, laid.covers);
    EXPECT_TRUE(canvas);
    platform::DrawingContext context(*canvas);
    EXPECT_TRUE(render::drawStyledBadge(context, laid, size, kWhite, kBlue, withText));
    return *platform::snapshot(std::move(*canvas));
  };
  return {laid, draw(false), draw(true)};
}

// The pixels the label changes, and of them those not well inside the shape: each must lie
// off the canvas's border, and it and its eight neighbours must be opaque in the shape alone.
struct LabelPixels {
  int changed = 0, outside = 0;
};
LabelPixels labelPixels(const RasterImage& shape, const RasterImage& whole) {
  const int size = shape.width();
  LabelPixels count;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      if (std::equal(at(shape, x, y), at(shape, x, y) + 4, at(whole, x, y))) continue;
      ++count.changed;
      bool inside = x > 0 && y > 0 && x < size - 1 && y < size - 1;
      for (int dy = -1; inside && dy <= 1; ++dy)
        for (int dx = -1; inside && dx <= 1; ++dx) inside = at(shape, x + dx, y + dy)[3] == 255;
      count.outside += !inside;
    }
  return count;
}

// Every label of the table, in every fitted shape at every corner and size, on the canvas and
// in an adaptive layer's safe circle: its pixels lie inside the shape's own pixels, never cut
// by its edge or the canvas's; no text at 16 and 32 px; every label shows at 1024 px.
TEST(BadgeStyles, TheLabelLiesInsideItsShape) {
  const struct {
    int size;
    bool circular;
  } frames[] = {{16, false},  {32, false},   {64, false}, {128, false},
                {256, false}, {1024, false}, {108, true}, {432, true}};
  for (const char* label : kLabels)
    for (const BadgeShape shape : kFitted)
      for (const BadgeCorner corner : kCorners)
        for (const auto& f : frames) {
          SCOPED_TRACE(nameOf(shape, corner) + " " + std::to_string(f.size) +
                       (f.circular ? " layer " : " ") + label);
          const render::BadgeFrame frame =
              f.circular ? render::adaptiveFrame(f.size)
                         : render::BadgeFrame{{0, 0, double(f.size), double(f.size)}, false};
          const Drawn drawn = drawBoth(styleOf(shape, corner), label, frame, f.size);
          const LabelPixels pixels = labelPixels(drawn.shape, drawn.whole);
          EXPECT_EQ(pixels.outside, 0);
          EXPECT_EQ(pixels.changed > 0, !drawn.laid.text.text.empty());
          if (f.size <= 32) {
            EXPECT_EQ(pixels.changed, 0);
          }
          if (f.size == 1024) {
            EXPECT_GT(pixels.changed, 0);
            EXPECT_GE(drawn.laid.text.font.pointSize, render::kLeastLegibleTextAt1024);
            EXPECT_FALSE(render::labelTooLong(label, shape));
          }
        }
}

TEST(BadgeStyles, TheTextGrowsThePillUpToItsWidestThenShrinks) {
  const int size = 1024;
  const render::BadgeFrame canvas{{0, 0, double(size), double(size)}, false};
  const auto pill = [&](const char* label) {
    return render::layoutBadge(styleOf(BadgeShape::kPill, BadgeCorner::kBottomRight), label, canvas,
                               size, kWhite);
  };
  const render::StyledBadge one = pill("1"), dev = pill("DEV"), longer = pill("v1.4.2-rc.1");
  const render::StyledBadge longest = pill("1234567890-1234567890");
  const auto width = [](const render::StyledBadge& b) { return render::areaBounds(b.ring).width; };
  EXPECT_LT(width(one), width(dev));
  EXPECT_LT(width(dev), width(longer));
  EXPECT_LE(width(longest), size * render::kPillWidest + 1e-9);
  EXPECT_GT(width(longest), size * render::kPillWidest * 0.99);  // sizes are fitted to 1%
  EXPECT_EQ(one.text.font.pointSize, dev.text.font.pointSize);   // short labels keep their size
  EXPECT_LT(longest.text.font.pointSize, longer.text.font.pointSize);
}

TEST(BadgeStyles, LabelsTooLongToRead) {
  const std::string forty(40, 'W');
  for (const BadgeShape shape : kFitted) {
    EXPECT_FALSE(render::labelTooLong("DEV", shape));
    EXPECT_FALSE(render::labelTooLong("   ", shape));  // nothing to read, nothing too long
    EXPECT_TRUE(render::labelTooLong(forty, shape));
  }
  EXPECT_FALSE(render::labelTooLong(forty, BadgeShape::kRound));
}

Image transparentBase(int edge) {
  return Image::fromPicture(testing_support::solidPicture(edge, edge, 0, 0, 0, 0));
}

// The round badge through the styled path at the default corner is today's badge, pixel for
// pixel, and the default style takes today's path for every picture.
TEST(BadgeStyles, TheRoundBadgeIsTodays) {
  const Image base =
      Image::fromPicture(testing_support::makePicture(100, 60, [](int x, int y, int, int) {
        return uint32_t((x * 2) << 24 | (y * 4) << 16 | 0xFF);
      }));
  render::BadgeStyle explicitWhite;
  explicitWhite.textColor = {render::TextColor::Choice::kFixed, kWhite};
  for (const int size : {16, 64, 1024})
    for (const char* label : {"3", "12", "beta", "123456"}) {
      const auto today = render::renderIcon(base, size, label, kBlue);
      const auto styled = render::renderIcon(base, size, label, kBlue, explicitWhite);
      ASSERT_TRUE(today && styled);
      EXPECT_TRUE(std::equal(today->rgba().begin(), today->rgba().end(), styled->rgba().begin()))
          << size << " " << label;
    }
  const auto layer = render::renderBadgeLayer(216, "7", kBlue, true);
  const auto styledLayer = render::renderBadgeLayer(216, "7", kBlue, true, render::BadgeStyle{});
  ASSERT_TRUE(layer && styledLayer);
  EXPECT_TRUE(std::equal(layer->rgba().begin(), layer->rgba().end(), styledLayer->rgba().begin()));
  EXPECT_EQ(render::badgeSvgElement(1, 2, 64, "12", kBlue, "b"),
            render::badgeSvgElement(1, 2, 64, "12", kBlue, "b", render::BadgeStyle{}));
}

// Each shape at each corner is the bottom-right one mirrored, pixel for pixel (a level of
// rounding apart), on the canvas and in a layer's safe circle.
TEST(BadgeStyles, ShapesMirrorAcrossCorners) {
  for (const BadgeShape shape :
       {BadgeShape::kRound, BadgeShape::kPill, BadgeShape::kRibbon, BadgeShape::kBanner})
    for (const int size : {16, 64, 256})
      for (const bool circular : {false, true}) {
        const render::BadgeFrame frame =
            circular ? render::adaptiveFrame(size)
                     : render::BadgeFrame{{0, 0, double(size), double(size)}, false};
        const RasterImage home =
            drawBoth(styleOf(shape, BadgeCorner::kBottomRight), "DEV", frame, size).shape;
        for (const BadgeCorner corner : kCorners) {
          SCOPED_TRACE(nameOf(shape, corner) + " " + std::to_string(size) +
                       (circular ? " layer" : ""));
          const RasterImage there = drawBoth(styleOf(shape, corner), "DEV", frame, size).shape;
          int worst = 0, drawn = 0;
          for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
              const int mx = render::isLeftCorner(corner) ? size - 1 - x : x;
              const int my = render::isTopCorner(corner) ? size - 1 - y : y;
              for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(at(there, x, y)[c] - at(home, mx, my)[c]));
              drawn += at(there, x, y)[3] > 0;
            }
          EXPECT_LE(worst, 1);
          EXPECT_GT(drawn, size * size / 40);
        }
      }
}

TEST(VisibleBounds, PixelsOfAnEighthOpaqueAndMore) {
  // A 200 x 100 picture stretched over the square: columns count half a pixel, rows two.
  const auto picture = [](uint32_t (*pixel)(int, int, int, int)) {
    return Image::fromPicture(testing_support::makePicture(200, 100, pixel));
  };
  // Opaque in columns 40..119 and rows 10..59, and one pixel at (180, 90) of alpha 31 or 32.
  const auto faint31 = [](int x, int y, int, int) {
    if (x >= 40 && x < 120 && y >= 10 && y < 60) return 0x00FF00FFu;
    return x == 180 && y == 90 ? 31u : 0u;
  };
  const auto faint32 = [](int x, int y, int, int) {
    if (x >= 40 && x < 120 && y >= 10 && y < 60) return 0x00FF00FFu;
    return x == 180 && y == 90 ? 32u : 0u;
  };
  EXPECT_EQ(render::visibleBounds(picture(faint31), 100), (platform::Rect{20, 40, 40, 50}));
  EXPECT_EQ(render::visibleBounds(picture(faint32), 100), (platform::Rect{20, 9, 70.5, 81}));
  EXPECT_EQ(render::visibleBounds(transparentBase(64), 64), (platform::Rect{0, 0, 64, 64}));
}

// Anchored to the body, every shape at every corner lies inside the base's visible box and
// reaches toward that corner of it.
TEST(BadgeStyles, TheBodyAnchorPlacesTheBadgeAgainstTheVisibleBox) {
  const int size = 256;
  // Opaque in columns 64..191 and rows 96..223 (rows down): x 64..192, y 32..160 on the canvas.
  const Image base =
      Image::fromPicture(testing_support::makePicture(size, size, [](int x, int y, int, int) {
        return x >= 64 && x < 192 && y >= 96 && y < 224 ? 0x808080FFu : 0u;
      }));
  const auto plain = render::renderIcon(base, size, "", kBlue);
  ASSERT_TRUE(plain);
  for (const BadgeShape shape :
       {BadgeShape::kRound, BadgeShape::kPill, BadgeShape::kRibbon, BadgeShape::kBanner})
    for (const BadgeCorner corner : kCorners) {
      SCOPED_TRACE(nameOf(shape, corner));
      render::BadgeStyle style = styleOf(shape, corner);
      style.anchor = render::BadgeAnchor::kBody;
      const auto badged = render::renderIcon(base, size, "DEV", kBlue, style);
      ASSERT_TRUE(badged);
      int left = size, right = -1, top = size, bottom = -1;
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
          if (!std::equal(at(*plain, x, y), at(*plain, x, y) + 4, at(*badged, x, y))) {
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
          }
      // Inside columns 64..191, rows 96..223, with the pixel the resampler may spread to.
      EXPECT_GE(left, 63);
      EXPECT_LE(right, 192);
      EXPECT_GE(top, 95);
      EXPECT_LE(bottom, 224);
      // Within 8 px of the box's sides at the corner.
      if (render::isLeftCorner(corner) || shape == BadgeShape::kBanner) {
        EXPECT_LE(left, 64 + 8);
      }
      if (!render::isLeftCorner(corner) || shape == BadgeShape::kBanner) {
        EXPECT_GE(right, 191 - 8);
      }
      if (render::isTopCorner(corner)) {
        EXPECT_LE(top, 96 + 8);
      }
      if (!render::isTopCorner(corner)) {
        EXPECT_GE(bottom, 223 - 8);
      }
    }
}

// A layer's badge in every style lies inside the 66 dp circle every launcher mask shows,
// weighted toward its corner; the monochrome one cuts its label out.
TEST(BadgeStyles, LayerBadgesStayInsideTheSafeCircle) {
  for (const BadgeShape shape : kFitted)
    for (const BadgeCorner corner : kCorners)
      for (const int edge : {108, 432})
        for (const bool monochrome : {false, true}) {
          SCOPED_TRACE(nameOf(shape, corner) + " " + std::to_string(edge) +
                       (monochrome ? " monochrome" : ""));
          const auto layer =
              render::renderBadgeLayer(edge, "beta", kRed, monochrome, styleOf(shape, corner));
          ASSERT_TRUE(layer);
          const double dp = edge / 108.0, middle = edge / 2.0;
          double farthest = 0, sumX = 0, sumY = 0, sum = 0;
          int cut = 0;
          for (int y = 0; y < edge; ++y)
            for (int x = 0; x < edge; ++x) {
              const uint8_t a = at(*layer, x, y)[3];
              if (a == 0) continue;
              farthest = std::max(farthest, std::hypot(x + 0.5 - middle, y + 0.5 - middle) / dp);
              sumX += a * (x + 0.5), sumY += a * (y + 0.5), sum += a;
              cut += a < 128;
            }
          EXPECT_LE(farthest, 33.0);
          EXPECT_GT(farthest, 31.0);
          const double dx = sumX / sum - middle, dy = sumY / sum - middle;  // rows run down
          if (shape != BadgeShape::kBanner) {
            EXPECT_GT(render::isLeftCorner(corner) ? -dx : dx, 4 * dp);
          }
          EXPECT_GT(render::isTopCorner(corner) ? -dy : dy, 4 * dp);
          if (monochrome && edge == 432) {
            EXPECT_GT(cut, 200);
          }
        }
}

TEST(BadgeStyles, ClearingALayerTakesTheStyledBadgesPlace) {
  const int edge = 216;
  const RasterImage opaque = testing_support::solidPicture(edge, edge, 0, 0, 0, 255);
  for (const BadgeShape shape :
       {BadgeShape::kRound, BadgeShape::kPill, BadgeShape::kRibbon, BadgeShape::kBanner}) {
    const render::BadgeStyle style = styleOf(shape, BadgeCorner::kTopLeft);
    SCOPED_TRACE(nameOf(shape, style.corner));
    const auto badge = render::renderBadgeLayer(edge, "12", kRed, true, style);
    const auto cleared = render::withBadgePlaceCleared(opaque, "12", style);
    ASSERT_TRUE(badge && cleared);
    int under = 0, kept = 0, badgePixels = 0;
    for (int y = 0; y < edge; ++y)
      for (int x = 0; x < edge; ++x) {
        badgePixels += at(*badge, x, y)[3] > 0;
        if (at(*badge, x, y)[3] > 0) under += at(*cleared, x, y)[3] != 0;
        kept += at(*cleared, x, y)[3] == 255;
      }
    EXPECT_EQ(under, 0);
    EXPECT_GT(kept, edge * edge - 2 * badgePixels);
  }
}

// The SVG form, drawn by librsvg at 1024 px, is the picture renderIcon draws there.
TEST(BadgeStyles, TheVectorBadgeDrawsAsTheRasterOne) {
  const int size = 1024;
  const Image base = transparentBase(size);
  for (const BadgeShape shape :
       {BadgeShape::kRound, BadgeShape::kPill, BadgeShape::kRibbon, BadgeShape::kBanner})
    for (const BadgeCorner corner : {BadgeCorner::kTopLeft, BadgeCorner::kBottomRight})
      for (const char* label : {"beta", "1234567890"}) {
        SCOPED_TRACE(nameOf(shape, corner) + " " + label);
        const render::BadgeStyle style = styleOf(shape, corner);
        const std::optional<std::string> element =
            render::badgeSvgElement(0, 0, size, label, kBlue, "badge", style);
        ASSERT_TRUE(element);
        const std::string document =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" "
            "height=\"1024\" viewBox=\"0 0 1024 1024\">" +
            *element + "</svg>";
        auto parsed = platform::SvgDocument::parse(
            std::span(reinterpret_cast<const uint8_t*>(document.data()), document.size()));
        ASSERT_TRUE(parsed) << parsed.error().description;
        const std::optional<RasterImage> drawn = parsed->render(size);
        const auto raster = render::renderIcon(base, size, label, kBlue, style);
        ASSERT_TRUE(drawn && raster);
        int painted = 0, apart = 0;
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x) {
            const uint8_t *p = at(*drawn, x, y), *q = at(*raster, x, y);
            painted += q[3] > 0;
            int worst = std::abs(p[3] - q[3]);
            if (p[3] == 255 && q[3] == 255)
              for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(p[c] - q[c]));
            apart += worst > 64;
          }
        EXPECT_GT(painted, size * size / 20);
        EXPECT_LT(apart, painted / 200);
      }
}

}  // namespace
