#include "render/badge_style.h"

#include <array>
#include <utility>

#include "render/text_contrast.h"

namespace render {

namespace {

template <class T, size_t n>
std::optional<T> lookUp(const std::array<std::pair<std::string_view, T>, n>& names,
                        std::string_view word) {
  for (const auto& [name, value] : names)
    if (name == word) return value;
  return std::nullopt;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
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
  if (word == "auto") return TextColor{TextColor::Choice::kAutomatic, {}};
  if (!word.empty() && word.front() == '#') word.remove_prefix(1);
  if (word.size() != 6) return std::nullopt;
  int channels[3];
  for (int c = 0; c < 3; ++c) {
    const int high = hexDigit(word[2 * c]), low = hexDigit(word[2 * c + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    channels[c] = high * 16 + low;
  }
  return TextColor{TextColor::Choice::kFixed,
                   {channels[0] / 255.0, channels[1] / 255.0, channels[2] / 255.0, 1}};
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
  return style.shape == BadgeShape::kRound ? platform::Color{1, 1, 1, 1} : autoTextColor(fill);
}

bool isTopCorner(BadgeCorner corner) {
  return corner == BadgeCorner::kTopRight || corner == BadgeCorner::kTopLeft;
}
bool isLeftCorner(BadgeCorner corner) {
  return corner == BadgeCorner::kBottomLeft || corner == BadgeCorner::kTopLeft;
}

}  // namespace render
