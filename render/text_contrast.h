#pragma once
// Which text colour reads best on a badge colour, by WCAG's contrast ratio.
#include "platform/graphics/geometry.h"

namespace render {

// WCAG 2's contrast ratio of two opaque sRGB colours: (L1 + 0.05) / (L2 + 0.05) of their
// relative luminances, the lighter over the darker, from 1 to 21. Alpha is ignored.
double contrastRatio(const platform::Color& a, const platform::Color& b);

// White, or near-black #111111, whichever has the higher contrast ratio with `fill` (white on a
// tie): at least 4.5:1 wherever either reaches it.
platform::Color autoTextColor(const platform::Color& fill);

}  // namespace render
