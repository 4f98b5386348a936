#pragma once
// How the badge is drawn: its shape, the corner it sits at, what it is placed against and the
// colour of its label.
#include <optional>
#include <string_view>

#include "platform/graphics/geometry.h"

namespace render {

// round: today's disc showing badgeText's label; pill: a capsule showing the whole label on one
// line; ribbon: a band across the corner at 45 degrees with the label along it; banner: a band
// across the bottom edge (the top edge for the top corners) with the label centred.
enum class BadgeShape { kRound, kPill, kRibbon, kBanner };
enum class BadgeCorner { kBottomRight, kBottomLeft, kTopRight, kTopLeft };
// canvas: the badge is placed against the picture's edges; body: against the box of the base's
// visible pixels (visibleBounds).
enum class BadgeAnchor { kCanvas, kBody };

// The label's colour: the shape's own choice (white on the round badge, autoTextColor of the
// badge colour on the others), autoTextColor whatever the shape, or `color`.
struct TextColor {
  enum class Choice { kByShape, kAutomatic, kFixed };
  Choice choice = Choice::kByShape;
  platform::Color color;
  bool operator==(const TextColor&) const = default;
};

// The default is today's badge: round, bottom right, against the canvas, white text.
struct BadgeStyle {
  BadgeShape shape = BadgeShape::kRound;
  BadgeCorner corner = BadgeCorner::kBottomRight;
  BadgeAnchor anchor = BadgeAnchor::kCanvas;
  TextColor textColor;
  bool operator==(const BadgeStyle&) const = default;
};

// The option words, exactly as written: "round", "pill", "ribbon", "banner"; "bottom-right",
// "bottom-left", "top-right", "top-left"; "canvas", "body"; "auto" or a colour "#RRGGBB" /
// "RRGGBB" (hex digits of either case). Nothing for any other word.
std::optional<BadgeShape> styleFromName(std::string_view word);
std::optional<BadgeCorner> cornerFromName(std::string_view word);
std::optional<BadgeAnchor> anchorFromName(std::string_view word);
std::optional<TextColor> textColorFromName(std::string_view word);

// The label's colour on a badge filled with `fill` under `style`.
platform::Color textColorOf(const BadgeStyle& style, const platform::Color& fill);

bool isTopCorner(BadgeCorner corner);
bool isLeftCorner(BadgeCorner corner);

}  // namespace render
