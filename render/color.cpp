/*
 * Reads six-digit hex text into opaque colours and reduces a colour to the grey of its luminance.
 * hexColor trims, drops one leading '#' and counts grapheme clusters before parseHex32 sees the
 * bytes; colorFromHex puts in a fixed blue wherever hexColor gives nothing.
 */
#include "render/color.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/unicode/unicode.h"

namespace render {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Unsigned 32-bit base-16 parse with an optional leading sign, byte by byte.
std::optional<uint32_t> parseHex32(std::string_view s) {
  bool negative = false;
  size_t i = 0;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < s.size(); ++i) {
    const int digit = hexDigit(s[i]);
    if (digit < 0) return std::nullopt;
    // With a minus sign the value counts down, so the range test lets a negative through only
    // while every digit is zero: "-00000" gives 0, and "-00001" reaches -1 and fails. The bound
    // also keeps the next multiply inside int64.
    value = negative ? value * 16 - digit : value * 16 + digit;
    if (value < 0 || value > 0xFFFFFFFFll) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

std::optional<platform::Color> hexColor(std::string_view text) {
  std::string hex = platform::trimWhitespaceAndNewlines(text);
  if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
  std::optional<uint32_t> value;
  // Six clusters, not six bytes, and a sign may be one of them: "+FFFFF" parses to 0x0FFFFF, which
  // is red 15. A non-ASCII cluster passes the count and then fails in hexDigit.
  if (platform::graphemeClusters(hex).size() == 6) value = parseHex32(hex);
  if (!value) return std::nullopt;
  const uint32_t v = *value;
  return platform::Color{((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0,
                         1.0};
}

platform::Color colorFromHex(std::string_view text) {
  return hexColor(text).value_or(platform::Color{0.15, 0.39, 0.92, 1.0});
}

platform::Color greyOf(const platform::Color& color) {
  const auto linear = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double luminance =
      0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
  const double encoded =
      luminance <= 0.0031308 ? luminance * 12.92 : 1.055 * std::pow(luminance, 1 / 2.4) - 0.055;
  // Rounded to the 8-bit level it is drawn at, so that red, green and blue stay one level.
  const double level = std::round(encoded * 255) / 255;
  return platform::Color{level, level, level, color.alpha};
}

}  // namespace render
