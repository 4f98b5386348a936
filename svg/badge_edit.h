#pragma once
// An SVG document's text edited to carry our badge group, every other byte kept.
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/errors.h"

namespace svg {

// The id our badge group carries; a group with it is ours to replace.
inline constexpr std::string_view kBadgeId = "badgewright-badge";

// Where the group of kBadgeId starts and ends (past its end tag), the first by where it starts
// of those that close; groups are read as markup, so an id in a comment, CDATA or text, or on
// another element or attribute, is not ours. Nothing when there is none.
struct Span {
  size_t begin, end;
};
std::optional<Span> findBadge(std::string_view document);

// The document without our group, if it has one.
std::string withoutBadge(std::string_view document);

// The document with `element` inserted just before the end tag of its root element, after our
// earlier group is removed. An error when the root element has no end tag (a document that is
// not well-formed, or whose root is empty: "<svg/>"), or when the group would not be found
// again in the result (markup left open before it).
Result<std::string> withBadge(std::string_view document, std::string_view element);

}  // namespace svg
