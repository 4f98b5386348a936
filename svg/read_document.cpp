#include "svg/read_document.h"

#include "svg/badge_edit.h"

namespace svg {

Result<ReadDocument> readDocument(std::span<const uint8_t> bytes) {
  // Asked first: the text is copied below.
  if (std::optional<IconError> error = platform::svgSizeError(bytes.size())) return *error;
  std::string text = withoutBadge({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  Result<platform::SvgDocument> parsed =
      platform::SvgDocument::parse({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  if (!parsed.ok()) return parsed.error();
  constexpr int kProbeEdge = 16;
  if (!parsed.value().render(kProbeEdge)) {
    if (std::optional<IconError> failure = parsed.value().failure()) return *failure;
    return IconError{"svg", 5, "librsvg reads it but cannot draw it"};
  }
  return ReadDocument{std::move(text), std::move(parsed.value())};
}

}  // namespace svg
