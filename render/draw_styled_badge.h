#pragma once
// A styled badge's drawing, shared by the icon renderer and the adaptive icon layer.
#include "platform/graphics/drawing.h"
#include "render/badge_layout.h"

namespace render {

// Draws the badge laid out for a canvas `size` pixels wide: the ring in `ring`, the fill in
// `fill` over it and, when `withText`, its label over them. False when memory for the pictures
// the shapes and a turned label are drawn from runs out.
bool drawStyledBadge(platform::DrawingContext& context, const StyledBadge& badge, int size,
                     const platform::Color& ring, const platform::Color& fill, bool withText);

}  // namespace render
