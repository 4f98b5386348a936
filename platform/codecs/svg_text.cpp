/*
 * Finds the pictures embedded as data: URIs in SVG text and totals the pixel counts their headers
 * declare, reading embedded SVG payloads from a queue in the same way. It also recognises SVG by
 * its root element in UTF-8 or converted text, and it holds the text helpers used when writing
 * SVG: base64, trimmed numbers, a decimal count for a drawing's size, and the byte-size limit.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string_view>

#include "platform/codecs/byte_order.h"
#include "platform/codecs/limits.h"
#include "platform/codecs/markup.h"
#include "platform/codecs/svg.h"

namespace platform {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Where `word` (lower case) next appears in text from `from`, any letter case.
size_t findIgnoringCase(std::string_view text, std::string_view word, size_t from) {
  // The word must already be lower case, since only the text is lowered; an empty text, or a word
  // longer than what is left, gives npos.
  for (size_t at = from; at + word.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < word.size() && lower(text[at + i]) == word[i]) ++i;
    if (i == word.size()) return at;
  }
  return std::string_view::npos;
}

// The bytes of a data URI's payload: base64 (white space skipped, up to the first byte that is
// none of it) or percent-encoded.
std::string decodePayload(std::string_view payload, bool base64) {
  std::string out;
  if (!base64) {
    for (size_t i = 0; i < payload.size(); ++i) {
      const auto hex = [](char c) {
        return c >= '0' && c <= '9'                 ? c - '0'
               : lower(c) >= 'a' && lower(c) <= 'f' ? lower(c) - 'a' + 10
                                                    : -1;
      };
      // An escape needs two hex digits after the '%', so "%41" gives 'A' (4 * 16 + 1 = 65), while
      // a '%' without them is copied as it is.
      if (payload[i] == '%' && i + 2 < payload.size() && hex(payload[i + 1]) >= 0 &&
          hex(payload[i + 2]) >= 0) {
        out += char(hex(payload[i + 1]) * 16 + hex(payload[i + 2]));
        i += 2;
      } else {
        out += payload[i];
      }
    }
    return out;
  }
  uint32_t bits = 0;
  int count = 0;
  // Both the standard and the URL-safe alphabets are accepted; '=' or any other byte ends the
  // payload.
  for (const char c : payload) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+' || c == '-')
      v = 62;
    else if (c == '/' || c == '_')
      v = 63;
    else if (isSpace(c))
      continue;
    else
      break;
    bits = bits << 6 | uint32_t(v);
    // Four symbols make 24 bits, which are three bytes.
    if (++count == 4) {
      out += char(bits >> 16), out += char(bits >> 8), out += char(bits);
      bits = 0, count = 0;
    }
  }
  // Two leftover symbols hold 12 bits, of which the top 8 are a byte; "QQ" gives (16 << 6 | 16) >>
  // 4 = 65, 'A'. Three symbols hold 18 bits, which are two bytes.
  if (count == 2) out += char(bits >> 4);
  if (count == 3) out += char(bits >> 10), out += char(bits >> 2);
  return out;
}

// The pixel size a picture's header declares: PNG, JPEG, GIF, BMP or WebP.
std::optional<std::pair<uint64_t, uint64_t>> headerSize(std::string_view text) {
  const auto* b = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  // The width and height are big-endian and sit right after the "IHDR" that follows the signature
  // and the chunk length.
  if (n >= 24 && text.starts_with("\x89PNG\r\n\x1a\n") && text.substr(12, 4) == "IHDR")
    return std::pair{uint64_t(loadBe32(b + 16)), uint64_t(loadBe32(b + 20))};
  if (n >= 10 && (text.starts_with("GIF87a") || text.starts_with("GIF89a")))
    return std::pair{uint64_t(b[6] | b[7] << 8), uint64_t(b[8] | b[9] << 8)};
  if (n >= 26 && text.starts_with("BM")) {
    // A header size of 12 is the old core header, whose sizes are 16 bits. Otherwise the sizes are
    // signed 32-bit values, where a negative height marks a top-down image. Widening to 64 bits
    // first keeps std::abs defined for the lowest value.
    if (loadLe32(b + 14) == 12)
      return std::pair{uint64_t(b[18] | b[19] << 8), uint64_t(b[20] | b[21] << 8)};
    const auto w = int32_t(loadLe32(b + 18)), h = int32_t(loadLe32(b + 22));
    return std::pair{uint64_t(std::abs(int64_t(w))), uint64_t(std::abs(int64_t(h)))};
  }
  if (n >= 30 && text.starts_with("RIFF") && text.substr(8, 4) == "WEBP") {
    const std::string_view chunk = text.substr(12, 4);
    // VP8X stores each size minus one in 24 bits.
    if (chunk == "VP8X")
      return std::pair{uint64_t(b[24] | b[25] << 8 | b[26] << 16) + 1,
                       uint64_t(b[27] | b[28] << 8 | b[29] << 16) + 1};
    // VP8L stores 14-bit sizes minus one after its signature byte.
    if (chunk == "VP8L" && b[20] == 0x2F) {
      const uint32_t v = loadLe32(b + 21);
      return std::pair{uint64_t(v & 0x3FFF) + 1, uint64_t(v >> 14 & 0x3FFF) + 1};
    }
    // After the key-frame start code, the top two bits of each 16-bit size are a scale, so they
    // are masked off.
    if (chunk == "VP8 " && b[23] == 0x9D && b[24] == 0x01 && b[25] == 0x2A)
      return std::pair{uint64_t((b[26] | b[27] << 8) & 0x3FFF),
                       uint64_t((b[28] | b[29] << 8) & 0x3FFF)};
    return std::nullopt;
  }
  if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    // Segments up to the first start of frame; markers without a length stand alone.
    for (size_t at = 2; at + 4 <= n;) {
      if (b[at] != 0xFF) return std::nullopt;
      const uint8_t marker = b[at + 1];
      // A 0xFF byte before a marker is fill.
      if (marker == 0xFF) {
        ++at;
        continue;
      }
      // TEM, the restart markers and SOI carry no length.
      if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
        at += 2;
        continue;
      }
      const size_t length = size_t(b[at + 2]) << 8 | b[at + 3];
      // A start-of-frame segment holds the height and then the width after its precision byte, and
      // the pair is returned as width and height.
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        if (at + 9 > n) return std::nullopt;
        return std::pair{uint64_t(b[at + 7] << 8 | b[at + 8]),
                         uint64_t(b[at + 5] << 8 | b[at + 6])};
      }
      // A length under 2 cannot move past the segment itself, so the loop would not advance.
      if (length < 2) return std::nullopt;
      at += 2 + length;
    }
  }
  return std::nullopt;
}

}  // namespace

// Each data: URI in the text is counted toward one pixel total. Payloads that are SVG are queued
// and scanned after the current text, so every nested level adds to the same total.
Result<void> svgEmbeddedPictureError(std::span<const uint8_t> bytes) {
  // Embedded SVG documents are read in turn, from a list rather than by recursion: each is
  // shorter than the text that held it.
  std::deque<std::string> nested;  // whose elements stay where they are
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  uint64_t pixels = 0;
  for (size_t next = 0;;) {
    // Each search starts after the "data:" just handled, or past the payload just read.
    for (size_t at = findIgnoringCase(text, "data:", 0); at != std::string_view::npos;
         at = findIgnoringCase(text, "data:", at + 5)) {
      // data:[<media type>][;base64],<payload>, the payload up to a quote, bracket or markup.
      const size_t comma = text.find(',', at + 5);
      // A comma more than 256 bytes away is not taken as the end of a header.
      if (comma == std::string_view::npos || comma - at > 256) continue;
      std::string header;
      for (const char c : text.substr(at + 5, comma - at - 5))
        if (!isSpace(c)) header += lower(c);
      // A quote, bracket or angle bracket in the header means the comma belongs to other text.
      if (header.find_first_of("\"'<>()") != std::string::npos) continue;
      const std::string type = header.substr(0, header.find(';'));
      // A URI of another declared type is skipped. One with no type is counted only when its
      // payload has a readable header or looks like SVG.
      if (!type.empty() && !type.starts_with("image/")) continue;
      const bool base64 = header.ends_with(";base64");
      size_t end = comma + 1;
      while (end < text.size() &&
             std::string_view("\"'<>)").find(text[end]) == std::string_view::npos)
        ++end;
      std::string payload = decodePayload(text.substr(comma + 1, end - comma - 1), base64);
      // For example, a 4096 x 4096 PNG adds 16 Mi pixels.
      if (const auto size = headerSize(payload)) {
        // Capping each term at 2^40 keeps the sum from wrapping, because the scan stops as soon as
        // the sum passes the limit.
        pixels += std::min<uint64_t>(size->first * size->second, uint64_t(1) << 40);
        if (pixels > kLimits.maxSvgEmbeddedPixels)
          return IconError{"svg", 10,
                           "it embeds pictures of more than the " +
                               std::to_string(kLimits.maxSvgEmbeddedPixels >> 20) +
                               " Mi pixels an SVG may embed (one of " +
                               std::to_string(size->first) + " x " + std::to_string(size->second) +
                               " px)"};
      } else if (type == "image/svg+xml" ||
                 looksLikeSvg({reinterpret_cast<const uint8_t*>(payload.data()), payload.size()})) {
        // A deque leaves its elements in place when one is added, so text, which views one of
        // them, stays valid.
        nested.push_back(std::move(payload));
      } else if (!type.empty()) {
        return IconError{"svg", 10,
                         "it embeds a picture (" + type +
                             ") whose size cannot be read from a PNG, JPEG, GIF, BMP or WebP "
                             "header"};
      }
      // The search resumes at end - 5, so the next find starts at the payload's end; it never
      // moves back.
      at = end > at + 5 ? end - 5 : at;
    }
    if (next == nested.size()) return {};
    text = nested[next++];
  }
}

bool looksLikeSvg(std::span<const uint8_t> bytes) {
  // What comes before the root element is short in real files; a longer prologue is not an
  // icon's.
  constexpr size_t kMostPrologue = 64 << 10;
  const XmlEncoding encoding = xmlEncodingOf(bytes);
  std::optional<std::string> converted;
  if (encoding != XmlEncoding::kUtf8) {
    // For non-UTF-8 input, twice the prologue limit is read, rounded down to an even count so that
    // no 16-bit unit is cut.
    const size_t head = std::min(bytes.size(), 2 * kMostPrologue) & ~size_t(1);
    converted = xmlTextAsUtf8(bytes.first(head));
    // Cut between the halves of a surrogate pair: one unit less.
    if (!converted && head < bytes.size() && head >= 2)
      converted = xmlTextAsUtf8(bytes.first(head - 2));
    if (!converted) return false;
  }
  std::string_view text = converted ? std::string_view(*converted)
                                    : std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                       std::min(bytes.size(), kMostPrologue));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (;;) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    // Comments, the declaration and processing instructions, and the doctype.
    if (!text.starts_with("<!--") && !text.starts_with("<?") && !text.starts_with("<!DOCTYPE"))
      break;
    // Markup not closed within what was read means the text is not taken as SVG.
    const size_t past = pastMarkup(text, 0);
    if (past == std::string_view::npos) return false;
    text.remove_prefix(past);
  }
  // The root element, unprefixed or with a namespace prefix ("svg:svg").
  if (!text.starts_with('<')) return false;
  text.remove_prefix(1);
  // A prefix of under 16 bytes with no space or markup byte is dropped, so "<svg:svg" is read as
  // "<svg".
  if (const size_t colon = text.find(':');
      colon != std::string_view::npos && colon < 16 &&
      text.substr(0, colon).find_first_of(" \t\r\n<>/") == std::string_view::npos)
    text.remove_prefix(colon + 1);
  // "svg" must be followed by white space, '>' or '/', so "<svgx" and a text that ends at "svg"
  // fail.
  return text.starts_with("svg") && text.size() > 3 &&
         (isSpace(text[3]) || text[3] == '>' || text[3] == '/');
}

std::string base64Of(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every three bytes, or fewer at the end, become four characters; 4 bytes reserve 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    const uint32_t n = uint32_t(bytes[i]) << 16 | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0) |
                       (left > 2 ? uint32_t(bytes[i + 2]) : 0);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    // One byte left gives two symbols and "==", two bytes left give three and "=".
    out += left > 1 ? kAlphabet[n >> 6 & 63] : '=';
    out += left > 2 ? kAlphabet[n & 63] : '=';
  }
  return out;
}

void appendSvgNumber(std::string& text, double v, int decimals) {
  char digits[64];
  int n = std::snprintf(digits, sizeof digits, "%.*f", decimals, v);
  if (n < 0 || n >= int(sizeof digits)) n = std::snprintf(digits, sizeof digits, "0");
  // Zeros are trimmed only after a decimal point, so "100" keeps its zeros; "1.500" becomes "1.5"
  // and "2.000" becomes "2".
  if (std::memchr(digits, '.', size_t(n))) {
    while (digits[n - 1] == '0') --n;
    if (digits[n - 1] == '.') --n;
  }
  // A small negative such as -0.0001 at 3 places prints "-0.000", which is trimmed to "-0" and
  // then written as "0".
  if (n == 2 && digits[0] == '-' && digits[1] == '0') digits[0] = '0', n = 1;
  // For example, after "M" the number 1 gives "M1", and after "M1" the number 2 gives "M1 2".
  if (!text.empty() && text.back() != ' ' && !std::isalpha(static_cast<unsigned char>(text.back())))
    text += ' ';
  text.append(digits, size_t(n));
}

int svgDecimalsFor(double edge) {
  // Zero, negative, NaN and infinite edges get 3 places.
  if (!(edge > 0) || !std::isfinite(edge)) return 3;
  // An edge of 100 gives 5 - 2 = 3 places, so the step is 0.001, a hundred-thousandth of the edge.
  // An edge of 1 gives 5 places, and an edge of 0.001 would give 8, which is also the most
  // allowed.
  return std::clamp(5 - static_cast<int>(std::ceil(std::log10(edge))), 1, 8);
}

Result<void> svgSizeError(uint64_t bytes) {
  // A size exactly at the limit passes.
  if (bytes <= kLimits.maxSvgBytes) return {};
  return IconError{
      "svg", 4,
      "larger than the " + std::to_string(kLimits.maxSvgBytes >> 20) + " MiB an SVG may be"};
}

}  // namespace platform
