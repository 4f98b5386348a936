#pragma once
#include <optional>
#include <string_view>

#include "platform/graphics/drawing.h"
#include "render/badge_style.h"
#include "render/color.h"

namespace render {

// One size x size variant: the base stretched over the square and, for a non-empty label, a
// white ring, a disc in the badge colour and the label's text in white at the bottom right.
// Nothing when no canvas or snapshot can be made: a size outside 1..kLimits.maxPictureEdge, or
// memory running out.
std::optional<platform::RasterImage> renderIcon(const platform::Image& base, int size,
                                                std::string_view label,
                                                const platform::Color& badge);

// The same with the badge in `style` (layoutBadge's shapes and sizes), the ring white, the fill
// in the badge colour, placed against the canvas or the base's visibleBounds. The default style
// gives exactly the picture above.
std::optional<platform::RasterImage> renderIcon(const platform::Image& base, int size,
                                                std::string_view label,
                                                const platform::Color& badge,
                                                const BadgeStyle& style);

}  // namespace render
