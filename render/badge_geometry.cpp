#include "render/badge_geometry.h"

namespace {

BadgeGeometry geometry(double s, double leastRing) {
  const double d = s * 0.55;
  const double m = s * 0.02;
  const platform::Rect disc{(s - d) - m, m, d, d};
  const double r = s * 0.018 >= leastRing ? s * 0.018 : leastRing;
  return {disc, platform::insetRect(disc, -r), r};
}

}  // namespace

BadgeGeometry badgeGeometry(int size) { return geometry(size, 1.5); }
BadgeGeometry badgeGeometryOfEdge(double edge) { return geometry(edge, 0); }
