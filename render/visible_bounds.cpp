/*
 * Finds the box of a base's pixels whose alpha reaches kVisibleAlpha, in canvas units. It falls
 * back to the whole canvas when there is no picture or nothing is visible.
 */
#include "render/visible_bounds.h"

#include <algorithm>

namespace render {

platform::Rect visibleBounds(const platform::Image& base, int size) {
  const platform::Rect canvas{0, 0, double(size), double(size)};
  const std::optional<platform::RasterImage> picture = base.pictureFor(size);
  if (!picture || picture->width() < 1 || picture->height() < 1) return canvas;
  const int w = picture->width(), h = picture->height();
  const std::span<const uint8_t> px = picture->rgba();
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = px.data() + size_t(y) * w * 4;
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x)
      if (row[x * 4 + 3] >= kVisibleAlpha) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    left = std::min(left, first), right = std::max(right, last);
    top = std::min(top, y), bottom = y;
  }
  if (right < 0) return canvas;
  const double sx = double(size) / w, sy = double(size) / h;
  // Rows run top to bottom but y is measured from the bottom. A 100-pixel picture at size 200 with
  // visible rows 10 to 19 and columns 30 to 39 gives {60, 160, 20, 20}.
  return {left * sx, (h - 1 - bottom) * sy, (right + 1 - left) * sx, (bottom + 1 - top) * sy};
}

}  // namespace render
