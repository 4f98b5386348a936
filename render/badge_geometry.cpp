/*
 * Computes where the badge disc and its ring sit, for a square canvas of a given edge and for an
 * adaptive icon layer, in coordinates with the origin at the bottom left.
 */
#include "render/badge_geometry.h"

#include <cmath>

namespace render {

namespace {

BadgeGeometry geometry(double s, double leastRing) {
  const double d = s * 0.55;
  const double m = s * 0.02;
  const platform::Rect disc{(s - d) - m, m, d, d};
  // The ring width is 0.018 of the edge but never below leastRing: at 64 px, 1.152 gives way to
  // 1.5.
  const double r = s * 0.018 >= leastRing ? s * 0.018 : leastRing;
  return {disc, platform::insetRect(disc, -r), r};
}

}  // namespace

BadgeGeometry badgeGeometry(int size) { return geometry(size, 1.5); }
BadgeGeometry badgeGeometryOfEdge(double edge) { return geometry(edge, 0); }

BadgeGeometry adaptiveBadgeGeometry(int layerEdge) {
  const double dp = layerEdge / 108.0;
  const BadgeGeometry icon = geometry(66 * dp, 1.5);
  const double radius = icon.ring.width * 0.5;
  // Moves the centre diagonally so that its distance from the layer's middle is 33 dp - 1 -
  // radius. At 108 px that is (32 - 19.65) / sqrt(2), about 8.73 on each axis.
  const double along = (33 * dp - 1 - radius) / std::sqrt(2.0);
  const double cx = layerEdge * 0.5 + along, cy = layerEdge * 0.5 - along;  // origin bottom-left
  const double d = icon.disc.width;
  const platform::Rect disc{cx - d * 0.5, cy - d * 0.5, d, d};
  return {disc, platform::insetRect(disc, -icon.ringWidth), icon.ringWidth};
}

}  // namespace render
