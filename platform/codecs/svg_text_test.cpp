#include <gtest/gtest.h>

#include <string>

#include "platform/codecs/svg.h"

namespace {

bool sniff(const std::string& text) {
  return platform::looksLikeSvg({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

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
  };
  for (const char* text : svg) EXPECT_TRUE(sniff(text)) << text;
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
