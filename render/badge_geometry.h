#pragma once
#include "platform/graphics/geometry.h"

namespace render {

// Where the badge sits on a size x size variant, in canvas coordinates (origin bottom-left):
// a disc of 0.55 of the edge, 0.02 of the edge from the right and bottom edges, inside a white
// ring 0.018 of the edge wide but at least 1.5 px.
struct BadgeGeometry {
  platform::Rect disc;
  platform::Rect ring;  // the disc grown by ringWidth on every side
  double ringWidth;
};
BadgeGeometry badgeGeometry(int size);
// The same for a drawing `edge` units wide that any size may show (a vector badge): the ring is
// 0.018 of the edge, with no least width, as units are not pixels.
BadgeGeometry badgeGeometryOfEdge(double edge);

// The badge on an Android adaptive icon layer `layerEdge` pixels wide (108 dp): the badge of a
// 66 dp icon, moved from the middle toward the bottom-right corner until its ring touches a circle
// one pixel inside the layer's middle circle of 66 dp (the part every launcher mask shows), so
// that its anti-aliased edge lies inside that circle too.
BadgeGeometry adaptiveBadgeGeometry(int layerEdge);

}  // namespace render
