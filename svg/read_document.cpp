/*
 * Turns an SVG file's bytes into UTF-8 text with our badge group cut out. That text is put back
 * into the file's own encoding for librsvg to parse, then drawn once at 16 pixels a side to show
 * it draws at all. The returned text is the stripped UTF-8, not the re-encoded bytes.
 */
#include "svg/read_document.h"

#include "svg/badge_edit.h"

namespace svg {

Result<ReadDocument> readDocument(std::span<const uint8_t> bytes) {
  // Asked first: the text is copied below.
  if (Result<void> error = platform::svgSizeError(bytes.size()); !error.ok()) return error.error();
  std::optional<std::string> utf8 = platform::xmlTextAsUtf8(bytes);
  if (!utf8) return IconError{"svg", 6, "its UTF-16 text is cut short or holds a lone surrogate"};
  const platform::XmlEncoding encoding = platform::xmlEncodingOf(bytes);
  // The group is cut out before parsing, so an earlier run's badge is never read as part of the
  // base.
  std::string text = withoutBadge(*utf8);
  // The converted copy is freed before another copy in the file's encoding is made.
  utf8.reset();
  // librsvg reads the text in the file's own encoding, which its declaration may name.
  const std::string encoded = encoding == platform::XmlEncoding::kUtf8
                                  ? std::string()
                                  : platform::xmlTextIn(text, encoding);
  // A UTF-8 file's stripped text is parsed as it is, with no second copy.
  const std::string& read = encoding == platform::XmlEncoding::kUtf8 ? text : encoded;
  Result<platform::SvgDocument> parsed =
      platform::SvgDocument::parse({reinterpret_cast<const uint8_t*>(read.data()), read.size()});
  if (!parsed.ok()) return parsed.error();
  constexpr int kProbeEdge = 16;
  if (!parsed.value().render(kProbeEdge)) {
    // The document's own reason for the failure comes first, when it has one.
    if (std::optional<IconError> failure = parsed.value().failure()) return *failure;
    return IconError{"svg", 5, "librsvg reads it but cannot draw it"};
  }
  return ReadDocument{std::move(text), encoding, std::move(parsed.value())};
}

}  // namespace svg
