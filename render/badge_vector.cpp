#include "render/badge_vector.h"

#include <cmath>

#include "platform/codecs/svg.h"
#include "platform/graphics/drawing.h"
#include "render/badge_geometry.h"
#include "render/badge_text.h"

namespace render {

using namespace platform;

namespace {

// The paint of one shape as an inline style, which the document's own style sheets cannot
// override, and with every painting property a parent could pass down set: a document may set
// stroke, opacity or fill rules on its root, and a style sheet may style every circle.
std::string paint(const platform::Color& c) {
  const auto channel = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", channel(c.red), channel(c.green),
                channel(c.blue));
  std::string text = std::string("style=\"fill:") + hex + ";fill-opacity:";
  appendSvgNumber(text, std::clamp(c.alpha, 0.0, 1.0), 4);
  text += ";fill-rule:nonzero;stroke:none;opacity:1;filter:none;clip-path:none;mask:none\"";
  return text;
}

}  // namespace

std::optional<std::string> badgeSvgElement(double x, double y, double edge, std::string_view label,
                                           const platform::Color& badge, std::string_view id) {
  if (label.empty()) return std::nullopt;
  const int decimals = svgDecimalsFor(edge);
  const auto number = [decimals](double v) {
    std::string text;
    appendSvgNumber(text, v, decimals);
    return text;
  };
  // Laid out as renderIcon lays it out, in a square of a fixed edge with y up (so that the
  // layout's own limits never depend on the document's units), then scaled and turned y down.
  constexpr double kLayoutEdge = 1024;
  const BadgeGeometry at = badgeGeometryOfEdge(edge);
  const BadgeGeometry laid = badgeGeometryOfEdge(kLayoutEdge);
  const BadgeText shown = badgeText(label);
  const StyledText text{shown.text, heavySystemFont(laid.disc.width * shown.fontFactor),
                        platform::Color{1, 1, 1, 1}};
  const Size extent = measureText(text);
  const double cx = midX(laid.disc), cy = midY(laid.disc);
  const TextShapes shapes = textShapes(
      text, Rect{cx - extent.width * 0.5, cy - extent.height * 0.5, extent.width, extent.height},
      kLayoutEdge, edge / kLayoutEdge, decimals);

  std::string out =
      "<g xmlns=\"http://www.w3.org/2000/svg\" "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" id=\"" +
      std::string(id) +
      "\" style=\"display:inline;visibility:visible;opacity:1;filter:none;clip-path:none;"
      "mask:none\"";
  if (x != 0 || y != 0) out += " transform=\"translate(" + number(x) + " " + number(y) + ")\"";
  out += ">";
  const auto circle = [&](const Rect& r, const platform::Color& c) {
    out += "<circle cx=\"" + number(midX(r)) + "\" cy=\"" + number(edge - midY(r)) + "\" r=\"" +
           number(r.width / 2) + "\" " + paint(c) + "/>";
  };
  circle(at.ring, platform::Color{1, 1, 1, 1});
  circle(at.disc, badge);
  if (!shapes.path.empty()) out += "<path d=\"" + shapes.path + "\" " + paint(text.color) + "/>";
  for (const GlyphPicture& glyph : shapes.pictures) {
    const std::optional<std::vector<uint8_t>> png =
        encodePng(glyph.picture, glyph.picture.width(), glyph.picture.height());
    if (!png) return std::nullopt;
    out += "<image x=\"" + number(glyph.rect.x) + "\" y=\"" + number(glyph.rect.y) + "\" width=\"" +
           number(glyph.rect.width) + "\" height=\"" + number(glyph.rect.height) +
           "\" preserveAspectRatio=\"none\" style=\"opacity:1;filter:none;clip-path:none;"
           "mask:none\" xlink:href=\"data:image/png;base64," +
           base64Of(*png) + "\"/>";
  }
  out += "</g>";
  return out;
}

}  // namespace render
