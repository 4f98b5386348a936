/*
 * Decodes, validates and re-encodes UTF-8, and answers Unicode questions about it: grapheme
 * clusters, case, numeric and invisible code points, emoji presentation and bidirectional runs.
 * Every decoder here goes through sequenceLength, which accepts only well-formed sequences and
 * reports how many bytes an ill-formed one spans. Because of that, lossy decoding, validation and
 * code point listing all agree on where each U+FFFD goes. Most queries answer printable ASCII
 * without ICU and send anything else to ICU's property data, break iterator or bidi engine.
 * Results that point into the text keep UTF-8 byte offsets.
 */
#include "platform/unicode/unicode.h"

#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

#include "platform/os/handle.h"

namespace platform {
namespace {

// Length of the well-formed sequence starting at s[i], or 0 when ill-formed. On 0, *bad gives
// the length of the maximal subpart to replace with one U+FFFD (at least 1).
size_t sequenceLength(std::string_view s, size_t i, size_t* bad) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  // *bad starts at 1 so that every return of 0 skips at least the lead byte, and grows by one for
  // each continuation byte accepted. For example "\xE2\x82" at the end gives 0 with *bad 2, so one
  // U+FFFD stands for both bytes.
  const unsigned char b0 = at(i);
  *bad = 1;
  if (b0 < 0x80) return 1;
  size_t need;
  // The narrowed first-continuation ranges reject overlong forms (E0 below A0, F0 below 90),
  // surrogates (ED above 9F) and values past U+10FFFF (F4 above 8F).
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // Continuation bytes and the leads excluded above (C0, C1, F5 to FF) are one-byte errors.
    return 0;
  }
  for (size_t k = 1; k < need; ++k) {
    // Running out of text mid-sequence is ill-formed, with *bad covering the bytes seen so far.
    if (i + k >= s.size()) return 0;
    const unsigned char b = at(i + k);
    // Only the first continuation byte has the narrowed range; the rest take 80 to BF. A failing
    // byte is not counted in *bad, so it starts the next sequence: "\xE2\x82a" gives one U+FFFD
    // and then 'a'.
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
    *bad = k + 1;
  }
  return need;
}

// Assembles the code point of a sequence that sequenceLength already accepted with length len, and
// checks nothing itself. For example C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
char32_t decodeAt(std::string_view s, size_t i, size_t len) {
  const auto b = [&](size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]));
  };
  switch (len) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

// Printable ASCII needs none of ICU's tables: every character is a grapheme of its own, none is
// invisible, numeric but the digits, or right to left. Labels are mostly that, and ICU's break
// rules and property data are then never loaded.
bool isPrintableAscii(char32_t cp) { return cp >= 0x20 && cp <= 0x7E; }
// Bytes from 0x80 up are never printable ASCII, so any multibyte text takes the ICU path.
bool isPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return isPrintableAscii(static_cast<unsigned char>(c)); });
}

// The trimmed set is the controls tab through carriage return, U+0085, and every code point in
// ICU's separator categories (space, line and paragraph). Format characters fall outside it.
bool isTrimmed(char32_t cp) {
  if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x85) return true;
  return (U_GET_GC_MASK(static_cast<UChar32>(cp)) & U_GC_Z_MASK) != 0;
}

}  // namespace

// Copies each well-formed sequence and writes one U+FFFD per maximal ill-formed subpart. Reserving
// the input size covers valid text, but each replaced byte can grow into three.
std::string decodeUtf8Lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t bad;
    const size_t len = sequenceLength(bytes, i, &bad);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

// True exactly when the whole string splits into well-formed sequences; the empty string is valid.
bool isValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    size_t bad;
    const size_t len = sequenceLength(bytes, i, &bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// An offset past the end, a continuation byte or an ill-formed sequence all give U+FFFD, which
// cannot be told from a real U+FFFD in the text. The length read is not returned.
char32_t codePointAt(std::string_view text, size_t at) {
  if (at >= text.size()) return 0xFFFD;
  size_t bad;
  const size_t len = sequenceLength(text, at, &bad);
  return len ? decodeAt(text, at, len) : 0xFFFD;
}

// Walks the text as decodeUtf8Lossy does, so the result is the code points of the lossy decoding.
std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    size_t bad;
    const size_t len = sequenceLength(text, i, &bad);
    if (len == 0) {
      out.push_back(0xFFFD);
      i += bad;
    } else {
      out.push_back(decodeAt(text, i, len));
      i += len;
    }
  }
  return out;
}

// Encodes by range alone: 0xE9 gives C3 A9, and anything from 0x10000 up takes four bytes. The
// value is not checked to be a scalar value.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string trimWhitespaceAndNewlines(std::string_view text) {
  // Walk code points from each end; the text is well-formed, so boundaries are exact.
  size_t begin = 0, end = text.size();
  while (begin < end) {
    size_t bad;
    const size_t len = sequenceLength(text, begin, &bad);
    // An ill-formed sequence at the front stops the walk, as a non-trimmed character would.
    if (len == 0 || !isTrimmed(decodeAt(text, begin, len))) break;
    begin += len;
  }
  // Backs up over continuation bytes to a lead byte, then accepts the code point only if its
  // sequence ends exactly at end. An ill-formed tail stops the trimming.
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    size_t bad;
    const size_t len = sequenceLength(text, start, &bad);
    if (len != end - start || !isTrimmed(decodeAt(text, start, len))) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

// Returns views into text, valid only while its bytes are. On a UTF-8 UText, ICU's iterator
// reports byte offsets, so each pair of boundaries slices text directly.
std::vector<std::string_view> graphemeClusters(std::string_view text) {
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  // One cluster per byte; the PrintableAscii test checks this against ICU.
  if (isPrintableAscii(text)) {
    for (size_t i = 0; i < text.size(); ++i) out.push_back(text.substr(i, 1));
    return out;
  }
  // ICU calls do nothing when status already holds a failure, so the single check after both
  // creations catches a failure in either one.
  UErrorCode status = U_ZERO_ERROR;
  const Handle<UText, utext_close> ut(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) {
    // Without ICU data every code point stands alone; never reached with a working ICU.
    for (size_t i = 0; i < text.size();) {
      size_t bad, len = sequenceLength(text, i, &bad);
      if (len == 0) len = 1;
      out.push_back(text.substr(i, len));
      i += len;
    }
    return out;
  }
  // first() is offset 0, and each next() gives the end of one cluster until DONE follows the last.
  it->setText(ut.get(), status);
  int32_t prev = it->first();
  for (int32_t next = it->next(); next != icu::BreakIterator::DONE; next = it->next()) {
    out.push_back(text.substr(static_cast<size_t>(prev), static_cast<size_t>(next - prev)));
    prev = next;
  }
  return out;
}

bool isNumericCodePoint(char32_t cp) {
  // Among printable ASCII, only 0 to 9 have a numeric type.
  if (isPrintableAscii(cp)) return cp >= '0' && cp <= '9';
  const int32_t type = u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_NUMERIC_TYPE);
  // Any numeric type counts: decimal digits of other scripts, other digits, and numbers such as
  // fractions.
  return type == U_NT_DECIMAL || type == U_NT_DIGIT || type == U_NT_NUMERIC;
}

std::string uppercaseCodePoint(char32_t cp) {
  if (isPrintableAscii(cp))
    return std::string(1, static_cast<char>(cp >= 'a' && cp <= 'z' ? cp - 'a' + 'A' : cp));
  // The code point becomes one UTF-16 unit, or two for a supplementary one, which fits src[2].
  UChar src[2];
  int32_t srcLen = 0;
  U16_APPEND_UNSAFE(src, srcLen, static_cast<UChar32>(cp));
  UChar dst[16];
  UErrorCode status = U_ZERO_ERROR;
  // The root locale gives the language-independent full mapping.
  const int32_t n = u_strToUpper(dst, 16, src, srcLen, "", &status);
  std::string out;
  // A mapping longer than dst's 16 units fails with a buffer overflow. That, like any other
  // failure, leaves the code point unchanged. A full mapping may expand, as U+00DF gives "SS".
  if (U_FAILURE(status)) {
    appendUtf8(out, cp);
    return out;
  }
  // Reads the result back, joining surrogate pairs, and re-encodes it as UTF-8.
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U16_NEXT(dst, i, n, c);
    appendUtf8(out, static_cast<char32_t>(c));
  }
  return out;
}

bool isInvisibleCodePoint(char32_t cp) {
  if (isPrintableAscii(cp)) return false;
  const auto c = static_cast<UChar32>(cp);
  const int8_t type = u_charType(c);
  // Counts as invisible: controls, line and paragraph separators, and default-ignorable code
  // points such as joiners, variation selectors and the soft hyphen.
  return type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR ||
         u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool asksForEmojiPresentation(char32_t cp) {
  if (isPrintableAscii(cp)) return false;
  const auto c = static_cast<UChar32>(cp);
  // U+FE0F, the emoji variation selector, is tested by value; the other three tests are ICU binary
  // properties.
  return cp == 0xFE0F || u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) ||
         u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR) ||
         u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER);
}

// Gives runs in visual order with byte offsets into text, each marked right to left or not. The
// paragraph direction comes from the first strong character, and is left to right when there is
// none. Any ICU failure gives one left-to-right run over the whole text.
std::vector<BidiRun> bidiRuns(std::string_view text) {
  if (text.empty()) return {};
  // Digits and neutrals between left-to-right boundaries resolve left to right.
  if (isPrintableAscii(text)) return {{0, text.size(), false}};
  // ICU works on UTF-16; byteAt maps each UTF-16 unit back to the byte its code point starts at.
  std::u16string units;
  std::vector<size_t> byteAt;
  for (size_t i = 0; i < text.size();) {
    size_t bad;
    size_t len = sequenceLength(text, i, &bad);
    // An ill-formed subpart becomes one U+FFFD unit and advances by its *bad bytes, as in
    // decodeUtf8Lossy.
    const char32_t cp = len ? decodeAt(text, i, len) : 0xFFFD;
    if (len == 0) len = bad;
    const size_t before = units.size();
    if (cp >= 0x10000) {
      // 0xD7C0 is 0xD800 minus (0x10000 >> 10), so the high surrogate needs no separate
      // subtraction of 0x10000.
      units.push_back(static_cast<char16_t>(0xD7C0 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
    // Each unit of a code point maps to the code point's first byte. For "ab " followed by two
    // two-byte letters, byteAt is 0, 1, 2, 3, 5.
    byteAt.insert(byteAt.end(), units.size() - before, i);
    i += len;
  }
  // The sentinel lets a run ending at the last unit map to text.size(). In the example above, the
  // run of units 3 to 5 covers bytes 3 to 7.
  byteAt.push_back(text.size());
  const std::vector<BidiRun> whole = {{0, text.size(), false}};
  UErrorCode status = U_ZERO_ERROR;
  const Handle<UBiDi, ubidi_close> bidi(
      ubidi_openSized(static_cast<int32_t>(units.size()), 0, &status));
  if (U_FAILURE(status)) return whole;
  ubidi_setPara(bidi.get(), units.data(), static_cast<int32_t>(units.size()), UBIDI_DEFAULT_LTR,
                nullptr, &status);
  // A failure in ubidi_setPara stays in status, so countRuns does nothing and the check below
  // covers both calls.
  const int32_t count = ubidi_countRuns(bidi.get(), &status);
  if (U_FAILURE(status)) return whole;
  std::vector<BidiRun> runs;
  for (int32_t r = 0; r < count; ++r) {
    int32_t start = 0, length = 0;
    // Runs are indexed in visual order, each with its logical start and length in UTF-16 units,
    // mapped back to bytes through byteAt.
    const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), r, &start, &length);
    runs.push_back({byteAt[static_cast<size_t>(start)], byteAt[static_cast<size_t>(start + length)],
                    direction == UBIDI_RTL});
  }
  return runs;
}

}  // namespace platform
