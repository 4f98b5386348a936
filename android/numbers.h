#pragma once
// Numbers as Android's drawable files write them, and as our SVG text writes them back.
#include <optional>
#include <string>
#include <string_view>

namespace android {

// The largest magnitude a number of a drawable may have here: far past any icon's (a 108 dp layer
// in units of up to 160 a dp), and small enough that what is computed from a few of them (sums,
// units, a group's pivot) stays finite.
inline constexpr double kMaxNumber = 1e9;

// A number as Java's Float.parseFloat reads the ones Android's files hold (white space around it,
// a leading '+'); nothing for other text, or a magnitude past kMaxNumber.
std::optional<double> numberOf(std::string_view text);

// SVG's text of a number: as many digits as a float holds, which is what Android computes with.
std::string svgNumber(double v);

}  // namespace android
