/*
 * Checks the style's defaults, the exact option words each parser takes or refuses, how
 * textColorOf picks the label colour for each choice, and that autoTextColor takes whichever of
 * white and near black contrasts more with a fill.
 */
#include "render/badge_style.h"

#include <gtest/gtest.h>

#include "render/color.h"
#include "render/text_contrast.h"

namespace {

// The only two colours autoTextColor is expected to return.
constexpr platform::Color kWhite{1, 1, 1, 1}, kNearBlack{17 / 255.0, 17 / 255.0, 17 / 255.0, 1};

TEST(BadgeStyle, DefaultIsTodaysBadge) {
  const render::BadgeStyle style;
  EXPECT_EQ(style.shape, render::BadgeShape::kRound);
  EXPECT_EQ(style.corner, render::BadgeCorner::kBottomRight);
  EXPECT_EQ(style.anchor, render::BadgeAnchor::kCanvas);
  // The round shape's own text choice is white whatever the fill, so even yellow gets white.
  EXPECT_EQ(render::textColorOf(style, platform::Color{1, 1, 0, 1}), kWhite);
}

TEST(BadgeStyle, OptionWords) {
  using render::BadgeAnchor, render::BadgeCorner, render::BadgeShape;
  EXPECT_EQ(render::styleFromName("round"), BadgeShape::kRound);
  EXPECT_EQ(render::styleFromName("pill"), BadgeShape::kPill);
  EXPECT_EQ(render::styleFromName("ribbon"), BadgeShape::kRibbon);
  EXPECT_EQ(render::styleFromName("banner"), BadgeShape::kBanner);
  EXPECT_EQ(render::cornerFromName("bottom-right"), BadgeCorner::kBottomRight);
  EXPECT_EQ(render::cornerFromName("bottom-left"), BadgeCorner::kBottomLeft);
  EXPECT_EQ(render::cornerFromName("top-right"), BadgeCorner::kTopRight);
  EXPECT_EQ(render::cornerFromName("top-left"), BadgeCorner::kTopLeft);
  EXPECT_EQ(render::anchorFromName("canvas"), BadgeAnchor::kCanvas);
  EXPECT_EQ(render::anchorFromName("body"), BadgeAnchor::kBody);
  // Matching is exact: a change of case, a trailing space, an underscore, a joined or partial word
  // all fail, and "auto" belongs only to the text colour parser.
  for (const char* word :
       {"", "Pill", "pill ", "circle", "bottom_right", "bottomright", "top", "Body", "auto"}) {
    EXPECT_FALSE(render::styleFromName(word)) << word;
    EXPECT_FALSE(render::cornerFromName(word)) << word;
    EXPECT_FALSE(render::anchorFromName(word)) << word;
  }
}

TEST(BadgeStyle, TextColorWords) {
  using Choice = render::TextColor::Choice;
  // The defaulted == compares the colour too, so "auto" must leave it at its default.
  EXPECT_EQ(render::textColorFromName("auto"), (render::TextColor{Choice::kAutomatic, {}}));
  const platform::Color orange{1, 0x80 / 255.0, 0, 1};
  // With or without the hash, and in either case, each pair of hex digits gives a channel of that
  // value over 255.
  EXPECT_EQ(render::textColorFromName("#FF8000"), (render::TextColor{Choice::kFixed, orange}));
  EXPECT_EQ(render::textColorFromName("ff8000"), (render::TextColor{Choice::kFixed, orange}));
  for (const char* word :
       {"", "Auto", "#FFF", "#FF80000", "##FF8000", "#GG0000", " #FF8000", "+FF800", "white"})
    EXPECT_FALSE(render::textColorFromName(word)) << word;
}

TEST(BadgeStyle, TextColorByShapeChoiceAndFixed) {
  const platform::Color yellow{1, 0.85, 0, 1}, red{1, 0, 0, 1};
  render::BadgeStyle style;
  style.shape = render::BadgeShape::kPill;
  // A pill left on kByShape goes automatic, unlike the round badge; kAutomatic then overrides the
  // round shape's white, and kFixed returns its colour as given.
  EXPECT_EQ(render::textColorOf(style, yellow), kNearBlack);  // auto by shape
  style.shape = render::BadgeShape::kRound;
  style.textColor = {render::TextColor::Choice::kAutomatic, {}};
  EXPECT_EQ(render::textColorOf(style, yellow), kNearBlack);
  style.textColor = {render::TextColor::Choice::kFixed, red};
  EXPECT_EQ(render::textColorOf(style, yellow), red);
}

TEST(AutoTextColor, Table) {
  const struct {
    const char* fill;
    platform::Color expected;
  } cases[] = {
      {"FFD60A", kNearBlack},  // yellow
      {"FFFFFF", kNearBlack}, {"000000", kWhite},
      {"777777", kWhite},      // mid grey: 4.48 against 4.22, neither reaches 4.5
      {"007AFF", kNearBlack},  // 4.70 against white's 4.02
      {"2563EB", kWhite},      // the default blue
      {"DC2626", kWhite},     {"16A34A", kNearBlack},
      {"", kWhite},  // colorFromHex's fallback blue
  };
  // Each fill is read through colorFromHex; the chosen colour must match the table, contrast at
  // least as well as the other candidate, and reach 4.5 except on mid grey.
  for (const auto& c : cases) {
    const platform::Color fill = render::colorFromHex(c.fill);
    const platform::Color text = render::autoTextColor(fill);
    EXPECT_EQ(text, c.expected) << c.fill;
    const double chosen = render::contrastRatio(text, fill);
    EXPECT_GE(chosen, render::contrastRatio(text == kWhite ? kNearBlack : kWhite, fill)) << c.fill;
    if (std::string_view(c.fill) != "777777") {
      EXPECT_GE(chosen, 4.5) << c.fill;
    }
  }
  // White on black and a colour on itself bound the ratio at 21 and 1.
  EXPECT_NEAR(render::contrastRatio(kWhite, platform::Color{0, 0, 0, 1}), 21, 1e-9);
  EXPECT_NEAR(render::contrastRatio(kWhite, kWhite), 1, 1e-9);
}

}  // namespace
