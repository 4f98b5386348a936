#include "svg/badge_edit.h"

#include <vector>

#include "platform/codecs/markup.h"

namespace svg {
namespace {

using platform::pastMarkup;
using platform::readTag;
using platform::Tag;

bool isGroup(std::string_view name) { return name == "g" || name.ends_with(":g"); }

// Whether a start tag carries id="kBadgeId".
bool carriesOurId(std::string_view tag) {
  for (const platform::Attribute& attribute : platform::attributesOf(tag))
    if (attribute.name == "id" && attribute.value == kBadgeId) return true;
  return false;
}

}  // namespace

// One pass over the markup, groups kept on a stack: the first of our groups (by where it starts)
// whose end tag is found. Text, comments, CDATA and processing instructions are skipped.
std::optional<Span> findBadge(std::string_view document) {
  struct Open {
    size_t begin;
    bool ours;
  };
  std::vector<Open> groups;
  std::optional<Span> found;
  for (size_t at = document.find('<'); at != std::string_view::npos; at = document.find('<', at)) {
    const size_t past = pastMarkup(document, at);
    if (past == std::string_view::npos) break;
    const char kind = at + 1 < document.size() ? document[at + 1] : 0;
    if (kind != '!' && kind != '?') {
      const Tag tag = readTag(document.substr(at, past - at));
      if (isGroup(tag.name)) {
        std::optional<Span> closed;
        if (tag.end && !groups.empty()) {
          if (groups.back().ours) closed = Span{groups.back().begin, past};
          groups.pop_back();
        } else if (!tag.end) {
          const bool ours = carriesOurId(tag.text);
          if (tag.empty && ours) closed = Span{at, past};
          if (!tag.empty) groups.push_back({at, ours});
        }
        if (closed && (!found || closed->begin < found->begin)) found = closed;
      }
    }
    at = past;
  }
  return found;
}

std::string withoutBadge(std::string_view document) {
  const std::optional<Span> badge = findBadge(document);
  if (!badge) return std::string(document);
  return std::string(document.substr(0, badge->begin)) + std::string(document.substr(badge->end));
}

Result<std::string> withBadge(std::string_view document, std::string_view element) {
  const std::string without = withoutBadge(document);
  // The root's end tag: the end tag that closes the first element, in one pass over the markup
  // (a doctype, comments and processing instructions around it skipped as wholes).
  size_t end = std::string::npos;
  size_t depth = 0;
  for (size_t at = without.find('<'); at != std::string::npos; at = without.find('<', at)) {
    const size_t past = pastMarkup(without, at);
    if (past == std::string_view::npos) break;
    const char kind = at + 1 < without.size() ? without[at + 1] : 0;
    if (kind != '!' && kind != '?') {
      const Tag tag = readTag(std::string_view(without).substr(at, past - at));
      if (tag.end && depth > 0 && --depth == 0) {
        end = at;
        break;
      }
      if (!tag.end && !tag.empty) ++depth;
      if (!tag.end && tag.empty && depth == 0) break;  // an empty root: "<svg/>"
    }
    at = past;
  }
  if (end == std::string::npos)
    return IconError{"svg", 1, "its root element has no end tag to put the badge before"};
  size_t name = end + 2;
  while (name < without.size() && platform::isXmlNameChar(without[name])) ++name;
  const std::string_view tag(without.data() + end + 2, name - end - 2);
  if (tag != "svg" && !(tag.size() > 4 && tag.ends_with(":svg")))
    return IconError{"svg", 1, "its last end tag is not the root <svg> element's"};
  std::string badged = without.substr(0, end) + std::string(element) + without.substr(end);
  // In a document whose markup does not close (a quote or a comment left open), the group could
  // not be found again, and a second run would add another.
  const std::optional<Span> found = findBadge(badged);
  if (!found || found->begin != end || found->end != end + element.size())
    return IconError{"svg", 1, "its markup does not close where the badge would go"};
  return badged;
}

}  // namespace svg
