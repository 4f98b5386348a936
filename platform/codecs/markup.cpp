#include "platform/codecs/markup.h"

namespace platform {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool isXmlNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == ':';
}

size_t pastMarkup(std::string_view text, size_t at) {
  std::string_view end;
  if (text.substr(at, 4) == "<!--")
    end = "-->";
  else if (text.substr(at, 9) == "<![CDATA[")
    end = "]]>";
  else if (text.substr(at, 2) == "<?")
    end = "?>";
  if (!end.empty()) {
    const size_t found = text.find(end, at + 2);
    return found == std::string_view::npos ? found : found + end.size();
  }
  char quote = 0;
  int brackets = 0;
  for (size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

Tag readTag(std::string_view tag) {
  Tag t{{}, tag.substr(0, 2) == "</", tag.ends_with("/>"), tag};
  size_t from = t.end ? 2 : 1, to = from;
  while (to < tag.size() && isXmlNameChar(tag[to])) ++to;
  t.name = tag.substr(from, to - from);
  return t;
}

std::vector<Attribute> attributesOf(std::string_view tag) {
  std::vector<Attribute> out;
  size_t i = 1;
  while (i < tag.size() && isXmlNameChar(tag[i])) ++i;  // the element name
  for (;;) {
    while (i < tag.size() && !isXmlNameChar(tag[i]) && tag[i] != '>') ++i;
    if (i >= tag.size() || tag[i] == '>') return out;
    const size_t nameFrom = i;
    while (i < tag.size() && isXmlNameChar(tag[i])) ++i;
    const std::string_view name = tag.substr(nameFrom, i - nameFrom);
    while (i < tag.size() && isSpace(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && isSpace(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return out;
    const size_t close = tag.find(tag[i], i + 1);
    if (close == std::string_view::npos) return out;
    out.push_back({name, tag.substr(i + 1, close - i - 1), i + 1});
    i = close + 1;
  }
}

}  // namespace platform
