#pragma once
// The elements of a drawable document as a flat list in document order, each with its span and
// depth, so that walks over nested drawables keep their place on the heap; and the attributes of
// the Android namespace.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/errors.h"

namespace android {

inline constexpr std::string_view kAndroidNamespace = "http://schemas.android.com/apk/res/android";

struct Element {
  std::string_view name;  // the local name, without a prefix
  std::string_view tag;   // the whole start tag
  size_t start = 0;       // where the start tag begins in the text
  size_t end = 0;         // past the end tag (or the start tag of an empty element)
  int depth = 0;          // 0 for the root
};

// Every element of the first element of `text` (the root, or an element with white space and
// comments around it) in document order, comments, processing instructions and the doctype
// skipped, and nothing after it read. An error when an element is not closed, an end tag does not
// match, or there are more than `maxElements`.
Result<std::vector<Element>> elementsOf(std::string_view text, size_t maxElements);

// The element's text, from its start tag to past its end tag.
inline std::string_view textOf(std::string_view text, const Element& element) {
  return text.substr(element.start, element.end - element.start);
}

std::string_view localName(std::string_view name);

// The prefix (with its colon) a start tag binds to the Android namespace; `inherited` when the
// tag binds none.
std::string androidPrefixOf(std::string_view tag, std::string_view inherited);

// The value, as written, of the attribute `name` of the Android namespace in a start tag, whose
// prefix for that namespace is `prefix`; nothing when it has none or the prefix is empty.
std::optional<std::string_view> androidAttribute(std::string_view tag, std::string_view prefix,
                                                 std::string_view name);

}  // namespace android
