#include <string_view>

#include "platform/codecs/svg.h"

namespace platform {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool looksLikeSvg(std::span<const uint8_t> bytes) {
  // What comes before the root element is short in real files; a longer prologue is not an
  // icon's.
  constexpr size_t kMostPrologue = 64 << 10;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                        std::min(bytes.size(), kMostPrologue));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (;;) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    // Comments, the declaration and processing instructions, and the doctype (whose internal
    // subset may hold '>' inside brackets).
    std::string_view end;
    if (text.starts_with("<!--"))
      end = "-->";
    else if (text.starts_with("<?"))
      end = "?>";
    else if (text.starts_with("<!DOCTYPE"))
      end = text.find('[') < text.find('>') ? "]>" : ">";
    else
      break;
    const size_t at = text.find(end);
    if (at == std::string_view::npos) return false;
    text.remove_prefix(at + end.size());
  }
  // The root element, unprefixed or with a namespace prefix ("svg:svg").
  if (!text.starts_with('<')) return false;
  text.remove_prefix(1);
  if (const size_t colon = text.find(':');
      colon != std::string_view::npos && colon < 16 &&
      text.substr(0, colon).find_first_of(" \t\r\n<>/") == std::string_view::npos)
    text.remove_prefix(colon + 1);
  return text.starts_with("svg") && text.size() > 3 &&
         (isSpace(text[3]) || text[3] == '>' || text[3] == '/');
}

}  // namespace platform
