#pragma once
// Reading XML markup as text, for editing a document in place: where each piece of markup ends,
// and a tag's name and attributes, with no entity or namespace processing.
#include <string_view>
#include <vector>

namespace platform {

bool isXmlNameChar(char c);

// Past the end of the markup starting at `at` (a '<'): a comment, CDATA section, processing
// instruction, doctype (with its internal subset) or tag, quoted attribute values skipped; npos
// when it never ends.
size_t pastMarkup(std::string_view text, size_t at);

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
