#pragma once
#include <optional>
#include <string_view>

#include "platform/codecs/raster_image.h"
#include "render/badge_style.h"
#include "render/color.h"

namespace render {

// The badge alone on a transparent Android adaptive icon layer `edge` pixels wide, placed by
// adaptiveBadgeGeometry: in colour as on every other picture, or for the monochrome layer of a
// themed icon (which launchers draw by its alpha alone) as a white disc and ring with the label
// cut out. Nothing for an edge outside 1..kLimits.maxPictureEdge or when memory runs out.
std::optional<platform::RasterImage> renderBadgeLayer(int edge, std::string_view label,
                                                      const platform::Color& badge,
                                                      bool monochrome);

// A monochrome layer's picture with the badge's place cleared: its alpha taken away inside a
// circle one ring width wider than the badge's ring (anti-aliased), so that the monochrome badge
// drawn there stands apart from the layer. Nothing for a picture that is not square or when
// memory runs out.
std::optional<platform::RasterImage> withBadgePlaceCleared(const platform::RasterImage& layer);

// A layer's picture with the badge renderBadgeLayer draws at its edge (in colour) over it, where
// every launcher mask shows it. Nothing for a picture that is not square, or when drawing fails.
std::optional<platform::RasterImage> withAdaptiveBadge(const platform::RasterImage& layer,
                                                       std::string_view label,
                                                       const platform::Color& badge);

// The three above with the badge in `style`, placed in the layer's safe circle (one pixel inside
// its middle circle of 66 dp) as layoutBadge places it in a circular frame: the round badge
// mirrored to the corner, a pill in the square inscribed in the circle, a ribbon or banner a
// band across the circle cut to it. The anchor is not used: a layer has no base to measure. The
// default style gives exactly the pictures above. withBadgePlaceCleared clears the badge's ring
// grown by a ring width, so it needs the label that sets a pill's length.
std::optional<platform::RasterImage> renderBadgeLayer(int edge, std::string_view label,
                                                      const platform::Color& badge, bool monochrome,
                                                      const BadgeStyle& style);
std::optional<platform::RasterImage> withBadgePlaceCleared(const platform::RasterImage& layer,
                                                           std::string_view label,
                                                           const BadgeStyle& style);
std::optional<platform::RasterImage> withAdaptiveBadge(const platform::RasterImage& layer,
                                                       std::string_view label,
                                                       const platform::Color& badge,
                                                       const BadgeStyle& style);

}  // namespace render
