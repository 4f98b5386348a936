#pragma once
// Colours and rectangles of the drawing services. Coordinates are in pixels with the origin at
// the bottom-left, y up.

namespace platform {

// A colour in RGB with alpha, components in [0, 1].
struct Color {
  double red = 0, green = 0, blue = 0, alpha = 1;
  bool operator==(const Color&) const = default;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// (x + d, y + d, w - 2d, h - 2d).
constexpr Rect insetRect(Rect r, double d) {
  return {r.x + d, r.y + d, r.width - 2 * d, r.height - 2 * d};
}
// The smallest rectangle holding both; a rectangle without area counts as none.
constexpr Rect unionRect(Rect a, Rect b) {
  if (!(a.width > 0 && a.height > 0)) return b;
  if (!(b.width > 0 && b.height > 0)) return a;
  const double x0 = a.x < b.x ? a.x : b.x, y0 = a.y < b.y ? a.y : b.y;
  const double x1 = a.x + a.width > b.x + b.width ? a.x + a.width : b.x + b.width;
  const double y1 = a.y + a.height > b.y + b.height ? a.y + a.height : b.y + b.height;
  return {x0, y0, x1 - x0, y1 - y0};
}
constexpr double midX(Rect r) { return r.x + r.width / 2; }
constexpr double midY(Rect r) { return r.y + r.height / 2; }

}  // namespace platform
