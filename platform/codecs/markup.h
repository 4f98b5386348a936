#pragma once
// Reading XML markup as text, for editing a document in place: where each piece of markup ends,
// and a tag's name and attributes, with no entity or namespace processing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

bool isXmlNameChar(char c);

// Past the end of the markup starting at `at` (a '<'): a comment, CDATA section, processing
// instruction, doctype or tag; npos when it never ends. Quoted attribute values are skipped, and
// in a doctype's internal subset its comments, processing instructions, declarations (with their
// quoted literals) and parameter-entity references, so that no quote or bracket inside them ends
// or opens anything. Reads UTF-8 (or any ASCII-compatible encoding).
size_t pastMarkup(std::string_view text, size_t at);

// How a document's bytes encode its characters, by its byte-order mark: UTF-16 documents must
// have one; anything else is read as UTF-8 (with or without one).
enum class XmlEncoding { kUtf8, kUtf16Le, kUtf16Be };
XmlEncoding xmlEncodingOf(std::span<const uint8_t> bytes);

// The document's text as UTF-8, to be scanned and edited: UTF-8 as it is, UTF-16 converted (its
// byte-order mark becomes U+FEFF's three bytes). Nothing for UTF-16 that is cut short or holds a
// lone surrogate, which no well-formed document does.
std::optional<std::string> xmlTextAsUtf8(std::span<const uint8_t> bytes);

// UTF-8 text back in the encoding: for UTF-16 each character of the UTF-8, so that
// xmlTextIn(*xmlTextAsUtf8(b), xmlEncodingOf(b)) == b. Bytes that are not UTF-8 become U+FFFD.
std::string xmlTextIn(std::string_view utf8, XmlEncoding encoding);

// A tag's element name (with any prefix), and whether it is an end tag or closes itself.
struct Tag {
  std::string_view name;
  bool end = false, empty = false;
  std::string_view text;  // the whole tag
};
Tag readTag(std::string_view tag);

// An attribute of a start tag: its name (with any prefix) and its value as written, between the
// quotes; `valueAt` is where the value starts in the tag.
struct Attribute {
  std::string_view name, value;
  size_t valueAt;
};
// The tag's attributes up to the first that is not name="value" or name='value'.
std::vector<Attribute> attributesOf(std::string_view tag);

}  // namespace platform
