#pragma once
#include <optional>
#include <string_view>

#include "platform/graphics/geometry.h"

namespace render {

// Parses "RRGGBB" after trimming whitespace and one optional leading "#". Any text that is not
// six characters or does not parse as an unsigned 32-bit hexadecimal value gives the fallback
// blue (0.15, 0.39, 0.92). Never fails.
platform::Color colorFromHex(std::string_view text);
// The colour colorFromHex reads from text; nothing where it gives the fallback.
std::optional<platform::Color> hexColor(std::string_view text);

// The grey of the colour's relative luminance (sRGB, as WCAG defines it), in sRGB: the badge a
// picture gets where only its grey levels are shown, a tinted icon's.
platform::Color greyOf(const platform::Color& color);

}  // namespace render
