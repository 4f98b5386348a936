#include "render/badge_vector.h"

#include <cmath>
#include <functional>
#include <utility>

#include "platform/codecs/svg.h"
#include "platform/graphics/drawing.h"
#include "render/badge_geometry.h"
#include "render/badge_layout.h"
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

std::string groupStart(double x, double y, std::string_view id,
                       const std::function<std::string(double)>& number) {
  std::string out =
      "<g xmlns=\"http://www.w3.org/2000/svg\" "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" id=\"" +
      std::string(id) +
      "\" style=\"display:inline;visibility:visible;opacity:1;filter:none;clip-path:none;"
      "mask:none\"";
  if (x != 0 || y != 0) out += " transform=\"translate(" + number(x) + " " + number(y) + ")\"";
  out += ">";
  return out;
}

// The label's outline paths and colour glyph pictures; false when a picture cannot be encoded.
bool appendText(std::string& out, const TextShapes& shapes, const platform::Color& color,
                const std::function<std::string(double)>& number) {
  if (!shapes.path.empty()) out += "<path d=\"" + shapes.path + "\" " + paint(color) + "/>";
  for (const GlyphPicture& glyph : shapes.pictures) {
    const std::optional<std::vector<uint8_t>> png =
        encodePng(glyph.picture, glyph.picture.width(), glyph.picture.height());
    if (!png) return false;
    out += "<image x=\"" + number(glyph.rect.x) + "\" y=\"" + number(glyph.rect.y) + "\" width=\"" +
           number(glyph.rect.width) + "\" height=\"" + number(glyph.rect.height) +
           "\" preserveAspectRatio=\"none\" style=\"opacity:1;filter:none;clip-path:none;"
           "mask:none\" xlink:href=\"data:image/png;base64," +
           base64Of(*png) + "\"/>";
  }
  return true;
}

}  // namespace

std::optional<std::string> badgeSvgElement(double x, double y, double edge, std::string_view label,
                                           const platform::Color& badge, std::string_view id,
                                           const BadgeStyle& style) {
  if (style == BadgeStyle{}) return badgeSvgElement(x, y, edge, label, badge, id);
  if (label.empty()) return std::nullopt;
  const int decimals = svgDecimalsFor(edge);
  const std::function<std::string(double)> number = [decimals](double v) {
    std::string text;
    appendSvgNumber(text, v, decimals);
    return text;
  };
  constexpr double kLayoutEdge = 1024;
  const double scale = edge / kLayoutEdge;
  const platform::Color white{1, 1, 1, 1};
  const StyledBadge laid = layoutBadge(style, label, {{0, 0, kLayoutEdge, kLayoutEdge}, false},
                                       int(kLayoutEdge), textColorOf(style, badge));
  std::string out = groupStart(x, y, id, number);
  // Shapes in the layout's pixels, y up, written scaled and turned y down.
  const auto point = [&](double px, double py) {
    return number(px * scale) + " " + number((kLayoutEdge - py) * scale);
  };
  if (laid.shape == BadgeShape::kRound) {
    for (const auto& [r, c] :
         {std::pair{laid.round.ring, white}, std::pair{laid.round.disc, badge}})
      out += "<circle cx=\"" + number(midX(r) * scale) + "\" cy=\"" +
             number((kLayoutEdge - midY(r)) * scale) + "\" r=\"" + number(r.width / 2 * scale) +
             "\" " + paint(c) + "/>";
  } else {
    for (const auto& [area, c] : {std::pair{laid.ring, white}, std::pair{laid.fill, badge}}) {
      if (area.kind == BadgeArea::Kind::kCapsule) {
        // A path of arcs rather than a <rect> with rx: CairoSVG draws a rect whose corners take
        // half its height as a different shape.
        const platform::Rect r = areaBounds(area);
        const double k = area.radius, left = r.x, right = r.x + r.width, top = r.y + r.height,
                     bottom = r.y;
        const std::string arc = " A" + number(k * scale) + " " + number(k * scale) + " 0 0 1 ";
        out += "<path d=\"M" + point(left + k, top) + " L" + point(right - k, top) + arc +
               point(right, top - k) + " L" + point(right, bottom + k) + arc +
               point(right - k, bottom) + " L" + point(left + k, bottom) + arc +
               point(left, bottom + k) + " L" + point(left, top - k) + arc + point(left + k, top) +
               " Z\" " + paint(c) + "/>";
        continue;
      }
      std::string d;
      for (const Point& p : bandPolygon(area)) d += (d.empty() ? "M" : " L") + point(p.x, p.y);
      if (!d.empty()) out += "<path d=\"" + d + " Z\" " + paint(c) + "/>";
    }
  }
  const bool round = laid.shape == BadgeShape::kRound;
  const platform::StyledText& text = round ? laid.roundLabel.text : laid.text;
  if (!text.text.empty()) {
    const TextShapes shapes = textShapes(text, round ? laid.roundLabel.textAt : laid.textAt,
                                         kLayoutEdge, scale, decimals);
    const bool turned = laid.angle != 0;
    // The layout turns counter-clockwise with y up: clockwise once y runs down.
    if (turned)
      out += "<g transform=\"rotate(" + number(-laid.angle) + " " +
             point(laid.pivot.x, laid.pivot.y) + ")\">";
    if (!appendText(out, shapes, text.color, number)) return std::nullopt;
    if (turned) out += "</g>";
  }
  out += "</g>";
  return out;
}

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

  std::string out = groupStart(x, y, id, number);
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
