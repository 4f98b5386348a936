#pragma once
// Where a base shows: the box a badge anchored to the body is placed against.
#include "platform/graphics/drawing.h"

namespace render {

// The least alpha of a visible pixel: 1/8.
inline constexpr int kVisibleAlpha = 32;

// The box, in the coordinates of a size x size canvas the base is stretched over (origin
// bottom-left), of the base's pixels whose alpha is at least kVisibleAlpha, measured on the
// picture the base gives for that size; the whole canvas when none is or no picture decodes.
platform::Rect visibleBounds(const platform::Image& base, int size);

}  // namespace render
