#pragma once
// The regions the styled badges' fills and rings cover, in canvas coordinates (origin
// bottom-left, y up), and their pictures.
#include <optional>
#include <vector>

#include "platform/codecs/raster_image.h"
#include "platform/graphics/geometry.h"

namespace render {

struct Point {
  double x = 0, y = 0;
};

// A convex region: the points within `radius` of the segment from `a` to `b` (a capsule), or
// for a band those within `radius` of the whole line through them; either cut to the
// rectangle `clip` and, when `circular`, to the circle inscribed in it.
struct BadgeArea {
  enum class Kind { kCapsule, kBand };
  Kind kind = Kind::kCapsule;
  Point a, b;
  double radius = 0;
  platform::Rect clip;
  bool circular = false;
};

// The region grown by `by` across its segment or line (the clip stays).
BadgeArea grownArea(const BadgeArea& area, double by);

// The distance of the point from the region's edge, negative inside: exact for a capsule and
// across a band, a close bound near the clip's corners.
double signedDistance(const BadgeArea& area, Point p);

// The region's outline as a polygon, counter-clockwise, for a band cut to its rectangle (not to a
// circle); nothing for a capsule.
std::vector<Point> bandPolygon(const BadgeArea& area);

// A rectangle holding the whole region.
platform::Rect areaBounds(const BadgeArea& area);

// Whole pixels of a canvas `size` pixels wide holding `r`, clipped to the canvas: x, y from the
// bottom-left as the canvas counts them.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
  platform::Rect rect() const { return {double(x), double(y), double(width), double(height)}; }
};
PixelBox pixelBox(const platform::Rect& r, int size);

// The picture of `box`: `ring` in ringColor with `fill` in fillColor over it, each pixel covered
// by clamp(0.5 - signed distance of its centre); straight alpha, rows top to bottom. Nothing when
// the box is empty or memory runs out.
std::optional<platform::RasterImage> areaPicture(const PixelBox& box, const BadgeArea& ring,
                                                 const platform::Color& ringColor,
                                                 const BadgeArea& fill,
                                                 const platform::Color& fillColor);

}  // namespace render
