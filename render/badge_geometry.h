#pragma once
#include "platform/graphics/geometry.h"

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
// 66 dp icon, whose ring lies wholly inside the layer's middle circle of 65 dp (the 66 dp every
// launcher mask shows, less half a dp for anti-aliasing), moved from the middle toward the
// bottom-right corner until it touches that circle.
BadgeGeometry adaptiveBadgeGeometry(int layerEdge);
