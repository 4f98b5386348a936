#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/codecs/limits.h"
#include "platform/codecs/svg.h"

namespace platform {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool looksLikeSvg(std::span<const uint8_t> bytes) {
  // What comes before the root element is short in real files; a longer prologue is not an
  // icon's.
  constexpr size_t kMostPrologue = 64 << 10;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                        std::min(bytes.size(), kMostPrologue));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (;;) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    // Comments, the declaration and processing instructions, and the doctype (whose internal
    // subset may hold '>' inside brackets).
    std::string_view end;
    if (text.starts_with("<!--"))
      end = "-->";
    else if (text.starts_with("<?"))
      end = "?>";
    else if (text.starts_with("<!DOCTYPE"))
      end = ">";
    else
      break;
    // A doctype's internal subset, in brackets, may hold '>' of its own.
    size_t from = 0;
    if (end == ">" && text.find('[') < text.find('>')) {
      from = text.find(']');
      if (from == std::string_view::npos) return false;
    }
    const size_t at = text.find(end, from);
    if (at == std::string_view::npos) return false;
    text.remove_prefix(at + end.size());
  }
  // The root element, unprefixed or with a namespace prefix ("svg:svg").
  if (!text.starts_with('<')) return false;
  text.remove_prefix(1);
  if (const size_t colon = text.find(':');
      colon != std::string_view::npos && colon < 16 &&
      text.substr(0, colon).find_first_of(" \t\r\n<>/") == std::string_view::npos)
    text.remove_prefix(colon + 1);
  return text.starts_with("svg") && text.size() > 3 &&
         (isSpace(text[3]) || text[3] == '>' || text[3] == '/');
}

void appendSvgNumber(std::string& text, double v, int decimals) {
  char digits[64];
  int n = std::snprintf(digits, sizeof digits, "%.*f", decimals, v);
  if (n < 0 || n >= int(sizeof digits)) n = std::snprintf(digits, sizeof digits, "0");
  if (std::memchr(digits, '.', size_t(n))) {
    while (digits[n - 1] == '0') --n;
    if (digits[n - 1] == '.') --n;
  }
  if (n == 2 && digits[0] == '-' && digits[1] == '0') digits[0] = '0', n = 1;
  if (!text.empty() && text.back() != ' ' && !std::isalpha(static_cast<unsigned char>(text.back())))
    text += ' ';
  text.append(digits, size_t(n));
}

int svgDecimalsFor(double edge) {
  if (!(edge > 0) || !std::isfinite(edge)) return 3;
  return std::clamp(5 - static_cast<int>(std::ceil(std::log10(edge))), 1, 8);
}

std::optional<IconError> svgSizeError(uint64_t bytes) {
  if (bytes <= kLimits.maxSvgBytes) return std::nullopt;
  return IconError{
      "svg", 4,
      "larger than the " + std::to_string(kLimits.maxSvgBytes >> 20) + " MiB an SVG may be"};
}

}  // namespace platform
