#pragma once
// The badge's drawing, shared by every picture that carries it.
#include <string_view>

#include "platform/graphics/drawing.h"
#include "render/badge_geometry.h"
#include "render/color.h"

namespace render {

// The badge's label set for a canvas `size` pixels wide: the text, where it goes, and the area
// the ring and the text's ink cover (empty for an empty label).
struct PlacedLabel {
  platform::StyledText text;
  platform::Rect textAt;
  platform::Rect covers;
};
PlacedLabel placeLabel(const BadgeGeometry& at, std::string_view label, int size,
                       platform::Color textColor);

// A ring in `ring`, a disc in `disc`, the label over them.
void drawBadge(platform::DrawingContext& context, const BadgeGeometry& at, const PlacedLabel& label,
               platform::Color ring, platform::Color disc);

}  // namespace render
