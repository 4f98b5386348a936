#pragma once
// SVG documents: recognised by content, drawn by librsvg, which is loaded only when a document
// is parsed, so that runs on other formats do not map it and its twenty libraries.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/codecs/raster_image.h"
#include "platform/os/errors.h"

namespace platform {

// Whether bytes hold an XML document whose root element is <svg> (an optional byte-order mark,
// XML declaration, comments, processing instructions and doctype before it).
bool looksLikeSvg(std::span<const uint8_t> bytes);

// Appends v as an SVG number with at most `decimals` places, trailing zeros dropped, after a
// space unless text is empty or ends in a command letter or a space.
void appendSvgNumber(std::string& text, double v, int decimals);

// The bytes in base64 with padding, as a data: URI carries them.
std::string base64Of(std::span<const uint8_t> bytes);

// The decimal places that keep a number of a drawing `edge` units wide to about a hundred
// thousandth of the edge.
int svgDecimalsFor(double edge);

// Why a document of this many bytes is not parsed (over kLimits.maxSvgBytes); nothing when it
// may be. Callers that copy or scan the text ask before they do.
Result<void> svgSizeError(uint64_t bytes);

// Why a document is not drawn for the pictures embedded in it (data: URIs, in any attribute,
// style or entity, and inside embedded SVG documents): one whose size cannot be read from its
// header (PNG, JPEG, GIF, BMP, WebP), or all of them together over kLimits.maxSvgEmbeddedPixels;
// nothing when it may be. librsvg draws a picture it cannot decode in its memory as nothing, so
// they are counted before it sees them.
Result<void> svgEmbeddedPictureError(std::span<const uint8_t> bytes);

// A rectangle in a document's user units.
struct SvgBox {
  double x = 0, y = 0, width = 0, height = 0;
};

class SvgRenderer;

// A parsed document. References to anything outside its bytes (images, style sheets, other
// documents, by file or network URL) are not loaded: they draw nothing. Move-only.
// librsvg reads and draws it in a process of its own, within kLimits.svgProcessorSeconds of
// processor time and kLimits.svgAddressSpaceBytes of address space for all its drawings.
class SvgDocument {
 public:
  // Fails when librsvg cannot be loaded or cannot parse the bytes, or an embedded picture or the
  // reading exceeds the budget, with the reason.
  static Result<SvgDocument> parse(std::span<const uint8_t> bytes);
  SvgDocument(SvgDocument&&) noexcept;
  SvgDocument& operator=(SvgDocument&&) noexcept;
  ~SvgDocument();

  // The document's viewBox, else its width and height from 0,0; nothing when it declares neither.
  std::optional<SvgBox> viewBox() const;
  // The whole document stretched over an edge x edge square, as every base is, straight alpha.
  // Nothing when edge is out of 1..kLimits.maxPictureEdge, memory runs out or librsvg fails.
  std::optional<RasterImage> render(int edge) const;
  // Why the document is drawn no more, at any edge: its drawing exceeded the budget, librsvg
  // stopped, or it could not draw one edge. Nothing while it can be drawn.
  std::optional<IconError> failure() const;

 private:
  explicit SvgDocument(std::unique_ptr<SvgRenderer> renderer);
  std::unique_ptr<SvgRenderer> renderer_;
};

}  // namespace platform
