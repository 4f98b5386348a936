/*
 * Computes signed distances to capsule and band regions, the polygon and bounds of a band, and
 * anti-aliased pictures of a ring region with a fill region over it. A region is an intersection
 * of parts, so its distance is the largest of the parts' distances. signedDistance drives both the
 * coverage of each pixel in areaPicture and the skipping of whole tiles. Coordinates have their
 * origin at the bottom left with y up, while picture rows run top to bottom.
 */
#include "render/badge_area.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace render {

namespace {

// Signed distance to the clip as the largest of the four edge distances. It is exact inside and
// beside the sides, but smaller than the true distance beyond a corner. With circular set, the
// inscribed circle of radius half the shorter side is intersected in by taking the larger of the
// two distances.
double clipDistance(const BadgeArea& area, Point p) {
  const platform::Rect& c = area.clip;
  double d = std::max(std::max(c.x - p.x, p.x - (c.x + c.width)),
                      std::max(c.y - p.y, p.y - (c.y + c.height)));
  if (area.circular)
    d = std::max(d, std::sqrt((p.x - platform::midX(c)) * (p.x - platform::midX(c)) +
                              (p.y - platform::midY(c)) * (p.y - platform::midY(c))) -
                        std::min(c.width, c.height) / 2);
  return d;
}

// The line's unit direction and normal.
struct Axes {
  double dx, dy, nx, ny;
};
// The normal is the direction turned a quarter turn counter-clockwise. A zero-length segment gets
// direction (1, 0) and normal (0, 1), so distances stay finite.
Axes axesOf(const BadgeArea& area) {
  const double length = std::sqrt((area.b.x - area.a.x) * (area.b.x - area.a.x) +
                                  (area.b.y - area.a.y) * (area.b.y - area.a.y));
  const double dx = length > 0 ? (area.b.x - area.a.x) / length : 1;
  const double dy = length > 0 ? (area.b.y - area.a.y) / length : 0;
  return {dx, dy, -dy, dx};
}

}  // namespace

BadgeArea grownArea(const BadgeArea& area, double by) {
  BadgeArea grown = area;
  grown.radius += by;
  return grown;
}

double signedDistance(const BadgeArea& area, Point p) {
  const Axes axes = axesOf(area);
  const double along = (p.x - area.a.x) * axes.dx + (p.y - area.a.y) * axes.dy;
  const double across = (p.x - area.a.x) * axes.nx + (p.y - area.a.y) * axes.ny;
  // A band is the strip |across| <= radius cut to the clip. The capsule path below does not
  // consult clip or circular.
  if (area.kind == BadgeArea::Kind::kBand)
    return std::max(std::fabs(across) - area.radius, clipDistance(area, p));
  const double length = std::sqrt((area.b.x - area.a.x) * (area.b.x - area.a.x) +
                                  (area.b.y - area.a.y) * (area.b.y - area.a.y));
  // beyond is how far p lies past either end along the segment, and 0 within it. Example: a (0,
  // 0), b (10, 0), radius 2, p (13, 4) gives along 13, across 4, beyond 3, so the distance is 5 -
  // 2 = 3.
  const double beyond = along < 0 ? -along : along > length ? along - length : 0;
  return std::sqrt(beyond * beyond + across * across) - area.radius;
}

std::vector<Point> bandPolygon(const BadgeArea& area) {
  if (area.kind != BadgeArea::Kind::kBand) return {};
  const platform::Rect& c = area.clip;
  // Starts from the clip rectangle, counter-clockwise with y up.
  std::vector<Point> polygon{
      {c.x, c.y}, {c.x + c.width, c.y}, {c.x + c.width, c.y + c.height}, {c.x, c.y + c.height}};
  const Axes axes = axesOf(area);
  // Sutherland-Hodgman against each side of the band: side * (p - a) . n <= radius.
  for (const double side : {1.0, -1.0}) {
    const auto inside = [&](Point p) {
      // Zero or negative on the kept side of that edge of the band.
      return side * ((p.x - area.a.x) * axes.nx + (p.y - area.a.y) * axes.ny) - area.radius;
    };
    std::vector<Point> kept;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const Point p = polygon[i], q = polygon[(i + 1) % polygon.size()];
      const double dp = inside(p), dq = inside(q);
      // Points on the edge line are kept, and an intersection is added only when an edge's ends
      // lie strictly on opposite sides. So no point is added twice.
      if (dp <= 0) kept.push_back(p);
      if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
        // t is where the linearly varying distance crosses zero between p and q, always strictly
        // between 0 and 1.
        const double t = dp / (dp - dq);
        kept.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
      }
    }
    // If the band misses the rectangle, kept ends up empty and the second pass has nothing to
    // clip.
    polygon = std::move(kept);
  }
  return polygon;
}

platform::Rect areaBounds(const BadgeArea& area) {
  // A capsule's bounds are its segment's box grown by radius on every side, with the clip ignored.
  // A band's bounds come from its clipped polygon, and an empty polygon gives an empty rectangle.
  if (area.kind == BadgeArea::Kind::kCapsule) {
    const double x0 = std::min(area.a.x, area.b.x), y0 = std::min(area.a.y, area.b.y);
    const double x1 = std::max(area.a.x, area.b.x), y1 = std::max(area.a.y, area.b.y);
    return platform::insetRect({x0, y0, x1 - x0, y1 - y0}, -area.radius);
  }
  const std::vector<Point> polygon = bandPolygon(area);
  if (polygon.empty()) return {};
  double x0 = polygon[0].x, x1 = x0, y0 = polygon[0].y, y1 = y0;
  for (const Point& p : polygon) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelBox pixelBox(const platform::Rect& r, int size) {
  // Rejects empty, negative and NaN sizes alike. Edges round outward and clamp to the canvas:
  // {2.3, 1.7, 3, 2} on 8 pixels gives x 2, y 1, width 4, height 3.
  if (!(r.width > 0 && r.height > 0)) return {};
  const int x0 = std::clamp(int(std::floor(r.x)), 0, size);
  const int y0 = std::clamp(int(std::floor(r.y)), 0, size);
  const int x1 = std::clamp(int(std::ceil(r.x + r.width)), 0, size);
  const int y1 = std::clamp(int(std::ceil(r.y + r.height)), 0, size);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

std::optional<platform::RasterImage> areaPicture(const PixelBox& box, const BadgeArea& ring,
                                                 const platform::Color& ringColor,
                                                 const BadgeArea& fill,
                                                 const platform::Color& fillColor) {
  if (box.width <= 0 || box.height <= 0) return std::nullopt;
  platform::PixelBuffer pixels = platform::allocatePixels(box.width, box.height);
  if (!pixels) return std::nullopt;
  const auto premultiplied = [](const platform::Color& c) {
    return std::array<double, 4>{c.red * c.alpha, c.green * c.alpha, c.blue * c.alpha, c.alpha};
  };
  const std::array<double, 4> ringPm = premultiplied(ringColor), fillPm = premultiplied(fillColor);
  // Blends fill coverage inner over ring coverage outer in premultiplied form, then stores
  // straight alpha, rounded. Colour channels are 0 where nothing covers.
  const auto store = [&](double outer, double inner, uint8_t* out) {
    double pm[4];
    for (int c = 0; c < 4; ++c) pm[c] = fillPm[c] * inner + ringPm[c] * outer * (1 - inner);
    const double alpha = pm[3];
    for (int c = 0; c < 3; ++c)
      out[c] = alpha > 0 ? uint8_t(std::clamp(pm[c] / alpha, 0.0, 1.0) * 255 + 0.5) : 0;
    out[3] = uint8_t(std::clamp(alpha, 0.0, 1.0) * 255 + 0.5);
  };
  uint8_t inside[4], onRing[4];
  // The two pixel values for deep inside the fill and deep in the ring alone are computed once and
  // copied into whole tiles.
  store(1, 1, inside);
  store(1, 0, onRing);
  const auto centre = [&](int col, int row) {
    // Returns the pixel centre in canvas coordinates. Row 0 is the top, so y counts down from the
    // box's upper edge.
    return Point{box.x + col + 0.5, box.y + box.height - row - 0.5};
  };
  // Both distances change by at most the distance moved, so a tile whose middle lies deep
  // enough inside the fill, the ring alone or neither is that throughout.
  constexpr int kTile = 8;
  // Half the tile's diagonal (about 5.66) plus the 0.5 over which coverage ramps, giving about
  // 6.16.
  const double reach = kTile * std::sqrt(0.5) + 0.5;
  for (int row0 = 0; row0 < box.height; row0 += kTile)
    for (int col0 = 0; col0 < box.width; col0 += kTile) {
      const int row1 = std::min(row0 + kTile, box.height), col1 = std::min(col0 + kTile, box.width);
      // Uses the middle of the tile as clipped to the box, since tiles at the right and bottom may
      // be smaller than 8.
      const Point middle = {box.x + (col0 + col1) * 0.5, box.y + box.height - (row0 + row1) * 0.5};
      const double toFill = signedDistance(fill, middle), toRing = signedDistance(ring, middle);
      const uint8_t* whole = toFill <= -reach                      ? inside
                             : toRing <= -reach && toFill >= reach ? onRing
                                                                   : nullptr;
      const bool allOutside = toRing >= reach;
      for (int row = row0; row < row1; ++row) {
        uint8_t* out = pixels.get() + (size_t(row) * box.width + col0) * 4;
        for (int col = col0; col < col1; ++col, out += 4) {
          if (whole) {
            std::copy(whole, whole + 4, out);
            continue;
          }
          const Point p = centre(col, row);
          const double outer = allOutside ? 0 : std::clamp(0.5 - signedDistance(ring, p), 0.0, 1.0);
          // Pixels the ring does not cover stay transparent even inside the fill, so the fill
          // shows only where the ring has coverage.
          if (outer <= 0) {
            std::fill(out, out + 4, uint8_t{0});
            continue;
          }
          store(outer, std::clamp(0.5 - signedDistance(fill, p), 0.0, 1.0), out);
        }
      }
    }
  return platform::RasterImage(box.width, box.height, std::move(pixels));
}

}  // namespace render
