#include "android/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace android {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<double> numberOf(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  // [+-] digits [. digits] [e [+-] digits], with a digit before or after the point, checked here
  // so that strtod (whose double parsing every C++ library has, where from_chars' is missing
  // from some) reads exactly this text; the process keeps the C locale, whose point is '.'.
  size_t at = text.starts_with('-') || text.starts_with('+') ? 1 : 0, digits = 0;
  const auto skipDigits = [&] {
    const size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - from;
  };
  digits += skipDigits();
  if (at < text.size() && text[at] == '.') ++at, digits += skipDigits();
  if (digits == 0) return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (skipDigits() == 0) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  const std::string copy(text.substr(text.starts_with('+') ? 1 : 0));
  const double v = std::strtod(copy.c_str(), nullptr);
  if (!(std::fabs(v) <= kMaxNumber)) return std::nullopt;
  return v;
}

std::string svgNumber(double v) {
  char digits[32];
  const int n = std::snprintf(digits, sizeof digits, "%.9g", v == 0 ? 0.0 : v);
  return std::string(digits, size_t(n));
}

}  // namespace android
