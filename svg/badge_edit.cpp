#include "svg/badge_edit.h"

namespace svg {
namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == ':';
}

// Whether the tag starting at `at` ('<' or "</") names a "g" element, with or without a prefix.
bool namesGroup(std::string_view text, size_t at) {
  size_t from = at + (text.substr(at, 2) == "</" ? 2 : 1);
  size_t to = from;
  while (to < text.size() && isNameChar(text[to])) ++to;
  const std::string_view name = text.substr(from, to - from);
  return name == "g" || (name.size() > 2 && name.ends_with(":g"));
}

// Past the end of the comment, CDATA section or tag starting at `at`; npos when it never ends.
size_t pastMarkup(std::string_view text, size_t at) {
  std::string_view end = ">";
  if (text.substr(at, 4) == "<!--")
    end = "-->";
  else if (text.substr(at, 9) == "<![CDATA[")
    end = "]]>";
  else if (text.substr(at, 2) == "<?")
    end = "?>";
  const size_t found = text.find(end, at + 1);
  if (found == std::string_view::npos) return found;
  // A '>' inside a quoted attribute value does not end a tag.
  if (end == ">") {
    char quote = 0;
    for (size_t i = at + 1; i < text.size(); ++i) {
      const char c = text[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i + 1;
      }
    }
    return std::string_view::npos;
  }
  return found + end.size();
}

}  // namespace

std::optional<Span> findBadge(std::string_view document) {
  for (const std::string_view quote : {"\"", "'"}) {
    const std::string attribute =
        "id=" + std::string(quote) + std::string(kBadgeId) + std::string(quote);
    for (size_t at = document.find(attribute); at != std::string_view::npos;
         at = document.find(attribute, at + 1)) {
      // The start tag holding the attribute: the last '<' before it, which must open a group.
      const size_t begin = document.rfind('<', at);
      if (begin == std::string_view::npos || !namesGroup(document, begin)) continue;
      size_t i = pastMarkup(document, begin);
      if (i == std::string_view::npos) return std::nullopt;
      if (document[i - 2] == '/') return Span{begin, i};
      // Its end tag: groups inside it counted, comments and character data skipped.
      for (int depth = 1; i < document.size();) {
        const size_t next = document.find('<', i);
        if (next == std::string_view::npos) return std::nullopt;
        const size_t past = pastMarkup(document, next);
        if (past == std::string_view::npos) return std::nullopt;
        const bool group =
            document[next + 1] != '!' && document[next + 1] != '?' && namesGroup(document, next);
        if (group && document[next + 1] == '/') {
          if (--depth == 0) return Span{begin, past};
        } else if (group && document[past - 2] != '/') {
          ++depth;
        }
        i = past;
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string withoutBadge(std::string_view document) {
  const std::optional<Span> badge = findBadge(document);
  if (!badge) return std::string(document);
  return std::string(document.substr(0, badge->begin)) + std::string(document.substr(badge->end));
}

Result<std::string> withBadge(std::string_view document, std::string_view element) {
  const std::string without = withoutBadge(document);
  // The root's end tag is the last markup but for comments, processing instructions and white
  // space after it.
  std::string_view rest = without;
  for (;;) {
    while (!rest.empty() && std::string_view(" \t\r\n").find(rest.back()) != std::string_view::npos)
      rest.remove_suffix(1);
    size_t open = std::string_view::npos;
    if (rest.ends_with("-->"))
      open = rest.rfind("<!--", rest.size() - 3);
    else if (rest.ends_with("?>"))
      open = rest.rfind("<?", rest.size() - 2);
    else
      break;
    if (open == std::string_view::npos) break;
    rest = rest.substr(0, open);
  }
  const size_t end = rest.ends_with('>') ? rest.rfind("</") : std::string_view::npos;
  if (end == std::string::npos)
    return IconError{"svg", 1, "its root element has no end tag to put the badge before"};
  size_t name = end + 2;
  while (name < without.size() && isNameChar(without[name])) ++name;
  const std::string_view tag(without.data() + end + 2, name - end - 2);
  if (tag != "svg" && !(tag.size() > 4 && tag.ends_with(":svg")))
    return IconError{"svg", 1, "its last end tag is not the root <svg> element's"};
  return without.substr(0, end) + std::string(element) + without.substr(end);
}

}  // namespace svg
