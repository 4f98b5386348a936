/*
 * Finds where each piece of XML markup ends in UTF-8 text, converts a document between UTF-16 and
 * UTF-8 according to its byte-order mark, and splits one tag's text into a name and attributes,
 * all by scanning bytes without building a tree. pastMarkup picks a closer from the opening
 * characters and hands doctypes to pastDoctype. pastDoctype walks the internal subset item by
 * item, calling back into pastMarkup for comments and processing instructions and into
 * pastDeclaration for declarations. Every skipper returns npos when its end never comes, and each
 * caller passes that npos straight up.
 */
#include "platform/codecs/markup.h"

namespace platform {
namespace {

// These are the four XML whitespace characters; they are used only around an attribute's '='.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Only ASCII letters, digits and - _ . : count, so any byte of a multibyte UTF-8 character ends a
// name.
bool isXmlNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == ':';
}

namespace {

// Past the quoted literal at `at` (a quote); npos when it never closes.
size_t pastQuoted(std::string_view text, size_t at) {
  // Only the same quote character closes the literal, so the apostrophe in "it's" is stepped over.
  const size_t close = text.find(text[at], at + 1);
  return close == std::string_view::npos ? close : close + 1;
}

// Past the first '>' from `from` on that no quoted literal holds.
size_t pastClosingBracket(std::string_view text, size_t from) {
  for (size_t i = from; i < text.size();) {
    const char c = text[i];
    // A '>' inside a quoted literal ends nothing: the tag <g a="x>y"> ends after its final '>',
    // not after the x.
    if (c == '"' || c == '\'') {
      i = pastQuoted(text, i);
      if (i == std::string_view::npos) return i;
    } else if (c == '>') {
      return i + 1;
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

// Past a markup declaration of an internal subset (<!ENTITY, <!ATTLIST, <!ELEMENT, <!NOTATION)
// at `at`, its quoted literals skipped.
size_t pastDeclaration(std::string_view text, size_t at) {
  // at + 2 steps past "<!". The declaration then ends at its first '>' outside quotes, so <!ENTITY
  // a "]>"> ends after its last '>'.
  return pastClosingBracket(text, at + 2);
}

// Past the doctype at `at`: its name and external identifier (quoted literals), then the
// internal subset in brackets, a loop over its items rather than a descent into them.
size_t pastDoctype(std::string_view text, size_t at) {
  // at + 9 is just past "<!DOCTYPE". Before the subset, quoted literals are skipped so that SYSTEM
  // "a[>.dtd" neither opens nor ends anything. Once subsetDone is set, quotes and '[' are stepped
  // over like any other byte, and only '>' ends the doctype.
  size_t i = at + 9;
  bool subsetDone = false;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '>') return i + 1;
    if ((c == '"' || c == '\'') && !subsetDone) {
      i = pastQuoted(text, i);
    } else if (c == '[' && !subsetDone) {
      ++i;
      for (;;) {
        if (i >= text.size()) return std::string_view::npos;
        if (text[i] == ']') {
          ++i;
          break;
        }
        // Comments and processing instructions in the subset end only at their own closer, so the
        // ']' or quote inside <!-- ] > " --> does not end the subset.
        if (text.compare(i, 4, "<!--") == 0 || text.compare(i, 2, "<?") == 0) {
          i = pastMarkup(text, i);
        } else if (text.compare(i, 2, "<!") == 0) {
          i = pastDeclaration(text, i);
        } else if (text[i] == '%') {
          i = text.find(';', i);
          if (i != std::string_view::npos) ++i;
        } else {
          ++i;
        }
        if (i == std::string_view::npos) return i;
      }
      subsetDone = true;
    } else {
      ++i;
    }
    if (i == std::string_view::npos) return i;
  }
  return std::string_view::npos;
}

}  // namespace

size_t pastMarkup(std::string_view text, size_t at) {
  std::string_view end;
  // Processing instructions are searched from at + 2 and comments from at + 4, past their openers.
  // So in <!--->--> the opener's own dashes cannot form "-->", and the comment runs to the final
  // '>'.
  size_t from = at + 2;
  if (text.substr(at, 4) == "<!--")
    end = "-->", from = at + 4;
  else if (text.substr(at, 9) == "<![CDATA[")
    end = "]]>", from = at + 9;
  else if (text.substr(at, 2) == "<?")
    end = "?>";
  if (!end.empty()) {
    const size_t found = text.find(end, from);
    return found == std::string_view::npos ? found : found + end.size();
  }
  // This test runs only after the comment, CDATA and processing-instruction openers have been
  // ruled out; any other '<' ends like a tag, at its first unquoted '>'.
  if (text.substr(at, 9) == "<!DOCTYPE") return pastDoctype(text, at);
  return pastClosingBracket(text, at + 1);
}

XmlEncoding xmlEncodingOf(std::span<const uint8_t> bytes) {
  // Only a UTF-16 byte-order mark selects UTF-16; bytes with no mark, or with the UTF-8 mark EF BB
  // BF, are read as UTF-8.
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return XmlEncoding::kUtf16Le;
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return XmlEncoding::kUtf16Be;
  return XmlEncoding::kUtf8;
}

std::optional<std::string> xmlTextAsUtf8(std::span<const uint8_t> bytes) {
  const XmlEncoding encoding = xmlEncodingOf(bytes);
  if (encoding == XmlEncoding::kUtf8)
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (bytes.size() % 2 != 0) return std::nullopt;
  const bool little = encoding == XmlEncoding::kUtf16Le;
  const auto unit = [&](size_t i) {
    return little ? uint32_t(bytes[i] | bytes[i + 1] << 8) : uint32_t(bytes[i] << 8 | bytes[i + 1]);
  };
  std::string out;
  // Each two-byte unit yields at most three UTF-8 bytes, and each four-byte surrogate pair yields
  // four, so this reservation holds the whole output.
  out.reserve(bytes.size() / 2 * 3);
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint32_t c = unit(i);
    if (c >= 0xDC00 && c < 0xE000) return std::nullopt;
    // A high surrogate must be followed by a low one. For example, D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600, which is written as F0 9F 98 80.
    if (c >= 0xD800 && c < 0xDC00) {
      if (i + 4 > bytes.size()) return std::nullopt;
      const uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    // The byte-order mark U+FEFF takes the three-byte branch and becomes EF BB BF, which xmlTextIn
    // turns back into the mark.
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)),
          out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 0x3F));
      out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string xmlTextIn(std::string_view utf8, XmlEncoding encoding) {
  if (encoding == XmlEncoding::kUtf8) return std::string(utf8);
  const bool little = encoding == XmlEncoding::kUtf16Le;
  std::string out;
  out.reserve(utf8.size() * 2);
  const auto put = [&](uint32_t u) {
    out += little ? char(u & 0xFF) : char(u >> 8);
    out += little ? char(u >> 8) : char(u & 0xFF);
  };
  for (size_t i = 0; i < utf8.size();) {
    const auto b = [&](size_t k) { return uint8_t(utf8[k]); };
    const uint8_t lead = b(i);
    // Lead bytes C0 and C1 only ever start overlong forms, F5 to FF never start a value up to
    // U+10FFFF, and 80 to BF are continuation bytes; all of these get length 0.
    size_t length = lead < 0x80                   ? 1
                    : lead >= 0xC2 && lead < 0xE0 ? 2
                    : lead >= 0xE0 && lead < 0xF0 ? 3
                    : lead >= 0xF0 && lead < 0xF5 ? 4
                                                  : 0;
    uint32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    for (size_t k = 1; k < length; ++k) {
      if (i + k >= utf8.size() || (b(i + k) & 0xC0) != 0x80) {
        length = 0;
        break;
      }
      c = c << 6 | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (length == 0 || (length == 3 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) ||
        (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
      // Only the bad lead byte is consumed, so scanning resumes at the very next byte: "a\xC0\xAF"
      // gives a followed by U+FFFD twice.
      put(0xFFFD);
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      // Values past U+FFFF are split into a surrogate pair; for example, U+1F600 gives D83D then
      // DE00.
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
    i += length;
  }
  return out;
}

Tag readTag(std::string_view tag) {
  // The aggregate's order is name, end, empty, text, and the name is filled in below. An end tag
  // starts with "</", and a self-closing tag ends with "/>".
  Tag t{{}, tag.substr(0, 2) == "</", tag.ends_with("/>"), tag};
  // The name starts past "<" or "</" and runs for as long as name characters last, so in <svg:g
  // id='a'> the name is svg:g.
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
    // A name with no '=' after it is passed over, and the scan goes on to the next name.
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && isSpace(tag[i])) ++i;
    // A value without quotes, or one whose closing quote never comes, ends the list with the
    // attributes read so far.
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return out;
    const size_t close = tag.find(tag[i], i + 1);
    if (close == std::string_view::npos) return out;
    // valueAt is the value's offset in the tag, just past its opening quote.
    out.push_back({name, tag.substr(i + 1, close - i - 1), i + 1});
    i = close + 1;
  }
}

}  // namespace platform
