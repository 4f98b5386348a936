/*
 * Tests the UTF-8 and Unicode helpers: lossy decoding of ill-formed sequences, trimming, grapheme
 * clusters, bidi runs and invisible code points. It also checks that every printable ASCII
 * shortcut gives the answer ICU itself gives. Table cases pair an input with its expected result
 * and run each through the function under test.
 */
#include "platform/unicode/unicode.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <memory>

namespace {

// The UTF-8 encoding of U+FFFD, spliced into the expected strings.
#define R "\xEF\xBF\xBD"

TEST(DecodeUtf8Lossy, ReplacesMaximalSubparts) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"abc", "abc"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xFF", R},
      {"\xE2\x82", R},  // truncated three-byte sequence: one U+FFFD
      {"\xE2\x82"
       "a",
       R "a"},
      {"\xC0\xAF", R R},              // overlong: each byte
      {"\xED\xA0\x80", R R R},        // surrogate
      {"\xF4\x90\x80\x80", R R R R},  // above U+10FFFF: the lead alone, then each byte
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::decodeUtf8Lossy(c.in), c.out);
    // A string is valid exactly when lossy decoding leaves it unchanged, so each case checks
    // isValidUtf8 as well.
    EXPECT_EQ(platform::isValidUtf8(c.in), c.in == c.out);
  }
}

TEST(TrimWhitespaceAndNewlines, OnlyTheEnds) {
  EXPECT_EQ(platform::trimWhitespaceAndNewlines("\xE2\x80\x83 a b\t\n"), "a b");
  // Only characters in the trimmed set are cut. This leading one is not in it, so the string comes
  // back whole.
  EXPECT_EQ(platform::trimWhitespaceAndNewlines("\xE2\x80\x8B"
                                                "a"),
            "\xE2\x80\x8B"
            "a");
  // A string made only of trimmed characters becomes empty, because the forward walk consumes it
  // all.
  EXPECT_EQ(platform::trimWhitespaceAndNewlines(" \n\t"), "");
}

TEST(GraphemeClusters, ExtendedClusters) {
  // The first two code points join into one cluster and 'a' makes the second.
  EXPECT_EQ(platform::graphemeClusters("e\xCC\x81"
                                       "a")
                .size(),
            2u);
  EXPECT_EQ(platform::graphemeClusters("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7").size(), 1u);  // flag
  // CR LF is a single cluster under ICU's rules; CR is not printable ASCII, so this goes through
  // ICU.
  EXPECT_EQ(platform::graphemeClusters("\r\n").size(), 1u);
  EXPECT_TRUE(platform::graphemeClusters("").empty());
}

}  // namespace

namespace {

TEST(BidiRuns, VisualOrderWithTheParagraphDirectionFromTheText) {
  struct Run {
    size_t begin, end;
    bool rtl;
    bool operator==(const Run&) const = default;
  };
  const struct {
    const char* text;
    std::vector<Run> runs;
  } cases[] = {
      {"abc", {{0, 3, false}}},
      {"", {}},
      // Arabic-Indic digits alone: no strong character, so a left-to-right line of digits.
      {"\xD9\xA1\xD9\xA2", {{0, 4, false}}},
      // Hebrew: one right-to-left run.
      {"\xD7\xA9\xD7\x9C", {{0, 4, true}}},
      // Hebrew then European digits: the paragraph is right to left, so the digits stand left.
      {"\xD7\xA9 12", {{3, 5, false}, {0, 3, true}}},
      // Latin then Hebrew: left to right, the Hebrew run after.
      {"ab \xD7\xA9\xD7\x9C", {{0, 3, false}, {3, 7, true}}},
  };
  for (const auto& c : cases) {
    std::vector<Run> got;
    // Copies the runs into a local struct so the whole list can be compared and printed at once.
    for (const platform::BidiRun& r : platform::bidiRuns(c.text))
      got.push_back({r.begin, r.end, r.rightToLeft});
    EXPECT_EQ(got, c.runs) << c.text;
  }
}

TEST(InvisibleCodePoints, ControlsIgnorablesAndSeparators) {
  // Controls, format characters, separators and the soft hyphen are all invisible.
  for (char32_t cp :
       {0x09u, 0x0Au, 0x0Du, 0x01u, 0x7Fu, 0x200Bu, 0x200Du, 0xFE0Fu, 0x2028u, 0x2029u, 0xADu})
    EXPECT_TRUE(platform::isInvisibleCodePoint(cp)) << std::hex << uint32_t(cp);
  for (char32_t cp : {0x20u, 0x41u, 0x661u, 0x4E09u, 0x1F680u, 0x20E3u})
    EXPECT_FALSE(platform::isInvisibleCodePoint(cp)) << std::hex << uint32_t(cp);
}

// Printable ASCII is answered without ICU; the answers must be ICU's own.
TEST(PrintableAscii, AnswersAsICUDoes) {
  std::string all;
  for (char32_t cp = 0x20; cp <= 0x7E; ++cp) {
    all += static_cast<char>(cp);
    const auto c = static_cast<UChar32>(cp);
    const int32_t numeric = u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE);
    EXPECT_EQ(platform::isNumericCodePoint(cp), numeric != U_NT_NONE) << char(cp);
    EXPECT_EQ(platform::uppercaseCodePoint(cp), std::string(1, char(u_toupper(c)))) << char(cp);
    // The reference leaves out line and paragraph separators because neither is ASCII.
    EXPECT_EQ(platform::isInvisibleCodePoint(cp),
              u_charType(c) == U_CONTROL_CHAR ||
                  u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        << char(cp);
    EXPECT_EQ(platform::asksForEmojiPresentation(cp),
              u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) != 0)
        << char(cp);
  }
  // Every pair of printable ASCII characters, each twice, so that every boundary is seen.
  std::string pairs;
  // Each a b a b group contains both a|b and b|a, so every ordered pair of printable ASCII
  // characters meets at some boundary.
  for (char a : all)
    for (char b : all) pairs += std::string{a, b, a, b};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  ASSERT_TRUE(U_SUCCESS(status));
  it->setText(icu::UnicodeString::fromUTF8(pairs));
  int32_t breaks = 0;
  // Counts the boundaries after the start, which equals the number of clusters.
  for (int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next()) ++breaks;
  EXPECT_EQ(platform::graphemeClusters(pairs).size(), size_t(breaks));
  // Every byte being a cluster of its own confirms the per-byte shortcut in graphemeClusters.
  EXPECT_EQ(size_t(breaks), pairs.size());

  // ASCII bytes widen to UTF-16 units with the same values.
  std::u16string units(all.begin(), all.end());
  UBiDi* bidi = ubidi_open();
  ubidi_setPara(bidi, units.data(), int32_t(units.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
  EXPECT_EQ(ubidi_countRuns(bidi, &status), 1);
  // Level 0 at the first character means a left-to-right paragraph.
  EXPECT_EQ(ubidi_getLevelAt(bidi, 0), 0);
  ubidi_close(bidi);
  // bidiRuns must give that same single left-to-right run over the whole string.
  const auto runs = platform::bidiRuns(all);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].rightToLeft);
  EXPECT_EQ(runs[0].end, all.size());
}

}  // namespace
