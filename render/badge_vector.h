#pragma once
// The badge as SVG elements, for documents that any size may show.
#include <optional>
#include <string>
#include <string_view>

#include "render/badge_style.h"
#include "render/color.h"

namespace render {

// The badge renderIcon draws, as one SVG group for a square `edge` user units wide whose top-left
// corner is (x, y): the white ring and the disc as circles, the label as paths from the glyph
// outlines of the face and size renderIcon sets it in (no font needed to show it), and colour
// glyphs, which have no outlines, as PNG pictures inside. The group carries `id` and declares the
// namespaces it uses, so that it may go into any document. Nothing for an empty label, or when a
// colour glyph's picture cannot be encoded.
std::optional<std::string> badgeSvgElement(double x, double y, double edge, std::string_view label,
                                           const platform::Color& badge, std::string_view id);

// The same with the badge in `style`, laid out as renderIcon lays it out at 1024 px and scaled:
// the round badge's circles, a pill's ring and fill as rounded rectangles, a ribbon's or banner's
// as polygons cut to the square, the label's paths (turned with the ribbon) in the style's text
// colour, shown wherever the picture at 1024 px shows it. A body anchor is placed against the
// square, as a vector badge has no pixels to measure. The default style gives exactly the
// element above.
std::optional<std::string> badgeSvgElement(double x, double y, double edge, std::string_view label,
                                           const platform::Color& badge, std::string_view id,
                                           const BadgeStyle& style);

}  // namespace render
