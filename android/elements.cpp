/*
 * Splits a drawable document into a flat list of elements, keeping a stack of the indexes of
 * elements still open so that each element's end is filled in when its matching end tag arrives.
 * Reading stops once the first top-level element closes. The other functions find the prefix a
 * start tag binds to the Android namespace and look up an attribute by that prefix plus its name.
 */
#include "android/elements.h"

#include "platform/codecs/markup.h"

namespace android {

Result<std::vector<Element>> elementsOf(std::string_view text, size_t maxElements) {
  std::vector<Element> out;
  std::vector<size_t> open;  // indexes in `out` of the elements not yet closed
  // Each pass jumps to the next '<'; `at` is moved past the current markup before any `continue`,
  // so the next search starts after it.
  for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
    const size_t past = platform::pastMarkup(text, at);
    if (past == std::string_view::npos) return IconError{"android", 1, "its markup is cut short"};
    const char kind = at + 1 < text.size() ? text[at + 1] : 0;
    const std::string_view markup = text.substr(at, past - at);
    const size_t start = at;
    at = past;
    // Comments, processing instructions and the doctype ("<!", "<?") add no element and leave the
    // depth unchanged.
    if (kind == '!' || kind == '?') continue;
    const platform::Tag tag = platform::readTag(markup);
    if (tag.end) {
      if (open.empty() || platform::readTag(out[open.back()].tag).name != tag.name)
        return IconError{"android", 1,
                         "an end tag </" + std::string(tag.name) + "> that closes no element"};
      out[open.back()].end = past;
      open.pop_back();
      // The first top-level element has closed, so anything after it is never read.
      if (open.empty()) break;
      continue;
    }
    if (out.size() == maxElements)
      return IconError{"android", 2, "more than " + std::to_string(maxElements) + " elements"};
    // The depth is the number of ancestors still open, so the root gets 0 and its children get 1.
    out.push_back({localName(tag.name), markup, start, past, int(open.size())});
    if (!tag.empty)
      open.push_back(out.size() - 1);
    else if (open.empty())
      break;
  }
  if (!open.empty())
    return IconError{"android", 1,
                     "the element <" + std::string(out[open.back()].name) + "> is not closed"};
  if (out.empty()) return IconError{"android", 1, "no element"};
  return out;
}

std::string_view localName(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string androidPrefixOf(std::string_view tag, std::string_view inherited) {
  for (const platform::Attribute& attribute : platform::attributesOf(tag))
    if (attribute.name.starts_with("xmlns:") && attribute.value == kAndroidNamespace)
      return std::string(attribute.name.substr(6)) + ":";
  return std::string(inherited);
}

std::optional<std::string_view> androidAttribute(std::string_view tag, std::string_view prefix,
                                                 std::string_view name) {
  if (prefix.empty()) return std::nullopt;
  for (const platform::Attribute& attribute : platform::attributesOf(tag))
    if (attribute.name.size() == prefix.size() + name.size() &&
        attribute.name.starts_with(prefix) && attribute.name.ends_with(name))
      return attribute.value;
  return std::nullopt;
}

}  // namespace android
