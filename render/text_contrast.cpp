/*
 * Computes WCAG contrast between colours and picks white or #111111 for text on a fill.
 */
#include "render/text_contrast.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

double luminance(const platform::Color& c) {
  const auto linear = [](double v) {
    // Channels are clamped first, so out-of-range components count as 0 or 1.
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

}  // namespace

double contrastRatio(const platform::Color& a, const platform::Color& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

platform::Color autoTextColor(const platform::Color& fill) {
  const platform::Color white{1, 1, 1, 1}, nearBlack{17 / 255.0, 17 / 255.0, 17 / 255.0, 1};
  // For #2563EB, white gives about 5.2:1 and #111111 about 3.7:1, so white.
  return contrastRatio(white, fill) >= contrastRatio(nearBlack, fill) ? white : nearBlack;
}

}  // namespace render
