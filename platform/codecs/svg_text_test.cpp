/*
 * Tests three functions: base64Of against fixed encodings, looksLikeSvg, and
 * svgEmbeddedPictureError. looksLikeSvg must find an svg root element past a byte-order mark, XML
 * declaration, comments, processing instructions and DOCTYPE subsets, in UTF-8 or marked UTF-16.
 * svgEmbeddedPictureError refuses documents whose data-URL pictures together declare more than a
 * pixel budget. The helpers in the second namespace build bare picture headers that declare a
 * size, and wrap them in base64 data-URL image elements. Every looping check streams its input
 * into the failure message.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/codecs/svg.h"
#include "tests/test_support.h"

namespace {

// The span covers the string's full size, so zero bytes inside it, as in the UTF-16 cases, reach
// the sniffer.
bool sniff(const std::string& text) {
  return platform::looksLikeSvg({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// The last vector is built with an explicit length of 3 so that its trailing zero byte is kept and
// encoded.
TEST(Base64Of, TheVectorsOfRfc4648) {
  for (const auto& [text, coded] : std::initializer_list<std::pair<std::string, std::string>>{
           {"", ""},
           {"f", "Zg=="},
           {"fo", "Zm8="},
           {"foo", "Zm9v"},
           {"foob", "Zm9vYg=="},
           {"fooba", "Zm9vYmE="},
           {"foobar", "Zm9vYmFy"},
           {std::string("\xFF\xFE\x00", 3), "//4A"}})
    EXPECT_EQ(platform::base64Of({reinterpret_cast<const uint8_t*>(text.data()), text.size()}),
              coded);
}

// The DOCTYPE cases put `]` and `>` inside quoted entity values, a comment and a processing
// instruction, where they must not end the internal subset.
TEST(LooksLikeSvg, FindsTheRootElementPastTheProlog) {
  const char* svg[] = {
      "<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<svg>",
      "<?xml version=\"1.0\"?><!-- Created with Inkscape --><svg\n width=\"48\">",
      "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\"><svg>",
      "<!DOCTYPE svg [<!ENTITY ns \"http://www.w3.org/2000/svg\"><!ENTITY a \">\">]>\n<svg>",
      "<!DOCTYPE svg [ <!ENTITY a \"b\"> ] >\n<svg>",
      "<?xml-stylesheet href=\"a.css\"?><svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\">",
      "  \r\n\t<svg/>",
      "<!DOCTYPE svg [<!-- it's ] > -->]><svg>",
      "<!DOCTYPE svg [<?pi ] ?><!ENTITY a '\"]>'>]><svg>",
  };
  for (const char* text : svg) EXPECT_TRUE(sniff(text)) << text;
  // UTF-16, with its byte-order mark.
  std::string little = "\xFF\xFE", big = "\xFE\xFF";
  // Each character becomes two bytes, with a zero byte after it for little-endian and before it
  // for big-endian.
  for (const char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><svg>"))
    little += {c, '\0'}, big += {'\0', c};
  EXPECT_TRUE(sniff(little));
  EXPECT_TRUE(sniff(big));
  // The same UTF-16 text without its mark is refused, so the mark is what selects UTF-16.
  EXPECT_FALSE(sniff(little.substr(2)));
  // Refused cases include a root that only starts with "svg", a different root with svg later,
  // unclosed comments or declarations, an unfinished tag, and a name with two prefixes.
  const char* other[] = {
      "",
      "<svgfoo>",
      "<html><svg>",
      "<?xml version=\"1.0\"?><plist>",
      "<!-- never closed <svg>",
      "<?xml never closed <svg>",
      "svg",
      "<svg",
      "\x89PNG\r\n\x1a\n",
      "<a:b:svg>",
  };
  for (const char* text : other) EXPECT_FALSE(sniff(text)) << text;
}

}  // namespace

namespace {

// char() keeps only the low byte of each half, so values above 16 bits lose their high bits.
std::string be16(int v) { return {char(v >> 8), char(v)}; }
std::string le16(int v) { return {char(v), char(v >> 8)}; }
std::string be32(uint32_t v) { return be16(int(v >> 16)) + be16(int(v & 0xFFFF)); }

// Headers only: what is counted is the size they declare.
std::string png(int w, int h) {
  // The explicit length of 16 keeps the zero bytes of the chunk length; width and height follow as
  // 32-bit big-endian values.
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + be32(w) + be32(h) +
         std::string("\x08\x06\0\0\0", 5);
}
std::string jpeg(int w, int h) {
  // The height is written before the width in this segment.
  return std::string("\xFF\xD8\xFF\xE0", 4) + be16(6) + "JFIF" + std::string("\xFF\xC2", 2) +
         be16(11) + "\x08" + be16(h) + be16(w) + std::string("\x01\x01\x11\x00", 4);
}
// Width and height follow the 6-byte signature as 16-bit little-endian values.
std::string gif(int w, int h) { return "GIF89a" + le16(w) + le16(h) + std::string(4, '\0'); }
// Width and height are stored minus one, in three little-endian bytes each, so these helpers reach
// at most 65536 per side; the RIFF size is left zero.
std::string webp(int w, int h) {
  return "RIFF" + std::string(4, '\0') + "WEBPVP8X" + std::string(8, '\0') + le16(w - 1) +
         std::string(1, '\0') + le16(h - 1) + std::string(1, '\0');
}

Result<void> embedded(const std::string& text) {
  return platform::svgEmbeddedPictureError(
      {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Encodes with testing_support::base64 rather than the base64Of under test, so encoding faults do
// not mask each other.
std::string image(const std::string& type, const std::string& bytes) {
  return "<image href=\"data:" + type + ";base64," + testing_support::base64(bytes) + "\"/>";
}

// The limit is 16 Mi = 16,777,216 pixels. Four 2048 x 2048 pictures sum to exactly that and pass;
// 5000 x 4000 = 20,000,000, 65535 x 300 = 19,660,500 and 4097 x 4096 = 16,781,312 each exceed it.
TEST(SvgEmbeddedPictures, TheirPixelsAreCountedWhereverTheyAre) {
  const struct {
    std::string document;
    bool refused;
  } cases[] = {
      {"<svg>" + image("image/png", png(2048, 2048)) + image("image/jpeg", jpeg(2048, 2048)) +
           image("image/gif", gif(2048, 2048)) + image("image/webp", webp(2048, 2048)) + "</svg>",
       false},
      {"<svg>" + image("image/png", png(16000, 16000)) + "</svg>", true},
      {"<svg>" + image("image/jpeg", jpeg(5000, 4000)) + "</svg>", true},
      {"<svg>" + image("image/gif", gif(65535, 300)) + "</svg>", true},
      {"<svg>" + image("image/webp", webp(4097, 4096)) + "</svg>", true},
      // Together over the limit, each within it.
      {"<svg>" + image("image/png", png(4096, 2048)) + image("image/png", png(4096, 2049)) +
           "</svg>",
       true},
      // In an entity, in a style, percent-encoded, with a parameter and white space in base64.
      {"<!DOCTYPE svg [<!ENTITY i \"data:image/png;base64," +
           testing_support::base64(png(9000, 9000)) + "\">]><svg><image href=\"&i;\"/></svg>",
       true},
      {"<svg style=\"background:url(DATA:image/png;base64," +
           testing_support::base64(png(9000, 9000)) + ")\"/>",
       true},
      {"<svg><image "
       "href=\"data:image/png,%89PNG%0D%0A%1A%0A%00%00%00%0DIHDR%00%00%23%28%00%00%23%28\"/></svg>",
       true},
      {"<svg><image href='data:image/png;charset=x;base64,\n  " +
           testing_support::base64(png(9000, 9000)).insert(8, "\n ") + "'/></svg>",
       true},
      // Inside an embedded SVG document, itself inside one.
      {"<svg>" +
           image("image/svg+xml",
                 "<svg>" +
                     image("image/svg+xml",
                           "<svg>" + image("image/png", png(9000, 9000)) + "</svg>") +
                     "</svg>") +
           "</svg>",
       true},
      // A format whose size is not read, and a picture that is no picture.
      {"<svg>" + image("image/tiff", "II*\0") + "</svg>", true},
      {"<svg>" + image("image/png", "not a picture") + "</svg>", true},
      // Not pictures: fonts, text, the word in prose.
      {"<svg><style>@font-face{src:url(data:font/woff2;base64,AAAA)}</style><desc>metadata: "
       "none</desc></svg>",
       false},
  };
  // A case is refused when the Result is not ok.
  for (const auto& c : cases) EXPECT_EQ(!embedded(c.document).ok(), c.refused) << c.document;
  // The message states the limit and the width x height of one offending picture.
  const Result<void> giant = embedded("<svg>" + image("image/png", png(16000, 16000)) + "</svg>");
  ASSERT_FALSE(giant.ok());
  EXPECT_EQ(giant.error().description,
            "it embeds pictures of more than the 16 Mi pixels an SVG may embed (one of 16000 x "
            "16000 px)");
}

}  // namespace
