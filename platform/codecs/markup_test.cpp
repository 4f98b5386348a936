/*
 * Checks that pastMarkup is not fooled by quotes, brackets and '>' inside comments, literals and
 * declarations, and that it gives npos for texts that never end. Also checks that UTF-16 read
 * through xmlTextAsUtf8 comes back byte for byte through xmlTextIn, that broken UTF-16 gives
 * nothing, and that invalid UTF-8 becomes U+FFFD.
 */
#include "platform/codecs/markup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::XmlEncoding;

TEST(PastMarkup, QuotesBracketsAndAngleBracketsInsideADoctypesSubsetEndNothing) {
  // Each text's first markup ends just before "<svg" (or at its end when there is none).
  const char* cases[] = {
      "<!DOCTYPE svg [<!-- it's a comment -->]><svg/>",
      "<!DOCTYPE svg [<!-- ] > \" --> <!ENTITY a 'b'>]><svg/>",
      "<!DOCTYPE svg [<?pi ' > ] \" ?>]><svg/>",
      "<!DOCTYPE svg [<!ENTITY a \"it's ] > <!--\">]><svg/>",
      "<!DOCTYPE svg [<!ATTLIST svg a CDATA '\"]>'>]><svg/>",
      "<!DOCTYPE svg [<!ENTITY % p \"<!ENTITY b '>'>\"> %p; ]><svg/>",
      "<!DOCTYPE svg [<!ELEMENT svg ANY><!NOTATION n SYSTEM \"]>\">]><svg/>",
      "<!DOCTYPE svg SYSTEM \"a[>.dtd\"><svg/>",
      "<!DOCTYPE svg PUBLIC '-//x//EN' 'y>' [ ] ><svg/>",
      "<!--->-->",
      "<!-- a > ' \" ] -->",
      "<![CDATA[ ]] > ' <!-- ]]>",
      "<?xml version='1.0'?>",
      "<g a=\"x>y\" b='\"' c=\"'\">",
      "<svg:g\n id='a]'\n/>",
  };
  // Each case is copied into a std::string, which both find and the call below take.
  for (const std::string text : cases) {
    const size_t svg = text.find("<svg");
    // A text that starts with <svg, such as <svg:g ...>, or that holds no <svg at all, is a single
    // piece of markup ending at its last byte.
    const size_t expected = svg == 0 || svg == std::string::npos ? text.size() : svg;
    EXPECT_EQ(platform::pastMarkup(text, 0), expected) << text;
  }
  // Each of these has an opener whose closer never appears outside a quote or comment, so the
  // result is npos.
  for (const char* open : {"<!DOCTYPE svg [<!-- ]>", "<!DOCTYPE svg [<!ENTITY a \"]>",
                           "<!DOCTYPE svg [<?pi ]>", "<!-- -- >", "<g a='>", "<![CDATA[ ]>"})
    EXPECT_EQ(platform::pastMarkup(open, 0), std::string::npos) << open;
}

// In the third case FF FE marks little-endian, and E9 00 becomes C3 A9. In the fourth, 20 AC
// becomes E2 82 AC, and D8 3D DE 00 becomes a four-byte character. The broken inputs below are an
// odd byte count, a high surrogate followed by '<', a lone low surrogate, and a high surrogate at
// the end.
TEST(XmlText, Utf16ComesBackByteForByteAfterAnEditInUtf8) {
  const struct {
    std::string bytes;
    XmlEncoding encoding;
    std::string utf8;
  } cases[] = {
      {"<svg/>", XmlEncoding::kUtf8, "<svg/>"},
      {"\xEF\xBB\xBF<a/>", XmlEncoding::kUtf8, "\xEF\xBB\xBF<a/>"},
      {std::string("\xFF\xFE<\0a\0\xE9\0/\0>\0", 12), XmlEncoding::kUtf16Le,
       "\xEF\xBB\xBF<a\xC3\xA9/>"},
      {std::string("\xFE\xFF\0<\x20\xAC\xD8\x3D\xDE\x00\0>", 12), XmlEncoding::kUtf16Be,
       "\xEF\xBB\xBF<\xE2\x82\xAC\xF0\x9F\x98\x80>"},
  };
  for (const auto& c : cases) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                         c.bytes.size());
    EXPECT_EQ(platform::xmlEncodingOf(bytes), c.encoding);
    const std::optional<std::string> utf8 = platform::xmlTextAsUtf8(bytes);
    // This stops the test when conversion fails, because the checks below dereference the result.
    ASSERT_TRUE(utf8);
    EXPECT_EQ(*utf8, c.utf8);
    EXPECT_EQ(platform::xmlTextIn(*utf8, c.encoding), c.bytes);
  }
  // Cut short, or a lone surrogate of either half.
  for (const std::string& broken :
       {std::string("\xFF\xFE<", 3), std::string("\xFF\xFE\x00\xD8<\0", 6),
        std::string("\xFE\xFF\xDC\x00", 4), std::string("\xFE\xFF\xD8\x00", 4)})
    EXPECT_FALSE(
        platform::xmlTextAsUtf8({reinterpret_cast<const uint8_t*>(broken.data()), broken.size()}))
        << broken.size();
  // What is not UTF-8 becomes U+FFFD rather than bytes no UTF-16 reader takes.
  EXPECT_EQ(platform::xmlTextIn("a\xC0\xAF", XmlEncoding::kUtf16Le),
            std::string("a\0\xFD\xFF\xFD\xFF", 6));
}

}  // namespace
