/*
 * Turns option words into a badge's shape, corner, anchor and text-colour choices, and resolves a
 * style's text colour against its fill colour. Each name lookup scans a small constexpr table for
 * an exact, case-sensitive match and gives nothing for an unknown word. The corner predicates are
 * what the layout code uses to mirror and place badges.
 */
#include "render/badge_style.h"

#include <algorithm>
#include <array>
#include <utility>

#include "render/color.h"
#include "render/text_contrast.h"

namespace render {

namespace {

template <class T, size_t n>
std::optional<T> lookUp(const std::array<std::pair<std::string_view, T>, n>& names,
                        std::string_view word) {
  // The first equal name wins. A word matches only when its bytes and length are the same, so
  // "Round" or " round" give nothing.
  for (const auto& [name, value] : names)
    if (name == word) return value;
  return std::nullopt;
}

bool isHexDigit(char c) {
  // Setting bit 0x20 maps 'A'..'F' onto 'a'..'f', so one range test covers both cases; digits are
  // tested on c itself.
  const char lower = static_cast<char>(c | 0x20);
  return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'f');
}

}  // namespace

std::optional<BadgeShape> styleFromName(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, BadgeShape>, 4> names{{
      {"round", BadgeShape::kRound},
      {"pill", BadgeShape::kPill},
      {"ribbon", BadgeShape::kRibbon},
      {"banner", BadgeShape::kBanner},
  }};
  return lookUp(names, word);
}

std::optional<BadgeCorner> cornerFromName(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, BadgeCorner>, 4> names{{
      {"bottom-right", BadgeCorner::kBottomRight},
      {"bottom-left", BadgeCorner::kBottomLeft},
      {"top-right", BadgeCorner::kTopRight},
      {"top-left", BadgeCorner::kTopLeft},
  }};
  return lookUp(names, word);
}

std::optional<BadgeAnchor> anchorFromName(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, BadgeAnchor>, 2> names{{
      {"canvas", BadgeAnchor::kCanvas},
      {"body", BadgeAnchor::kBody},
  }};
  return lookUp(names, word);
}

std::optional<TextColor> textColorFromName(std::string_view word) {
  // "auto" is checked before the '#' is dropped, so "#auto" falls through to the six-digit test
  // and is rejected.
  if (word == "auto") return TextColor{TextColor::Choice::kAutomatic, {}};
  // Only one leading '#' is dropped: "##abcdef" leaves seven characters and fails.
  if (!word.empty() && word.front() == '#') word.remove_prefix(1);
  // Exactly six hex digits, which colorFromHex reads as the --color option is read.
  if (word.size() != 6 || !std::all_of(word.begin(), word.end(), isHexDigit)) return std::nullopt;
  return TextColor{TextColor::Choice::kFixed, colorFromHex(word)};
}

platform::Color textColorOf(const BadgeStyle& style, const platform::Color& fill) {
  switch (style.textColor.choice) {
    case TextColor::Choice::kFixed:
      return style.textColor.color;
    case TextColor::Choice::kAutomatic:
      return autoTextColor(fill);
    case TextColor::Choice::kByShape:
      break;
  }
  // kByShape gives a white label on the round badge and otherwise the same automatic colour for
  // the fill as kAutomatic.
  return style.shape == BadgeShape::kRound ? platform::Color{1, 1, 1, 1} : autoTextColor(fill);
}

bool isTopCorner(BadgeCorner corner) {
  return corner == BadgeCorner::kTopRight || corner == BadgeCorner::kTopLeft;
}
bool isLeftCorner(BadgeCorner corner) {
  return corner == BadgeCorner::kBottomLeft || corner == BadgeCorner::kTopLeft;
}

}  // namespace render
