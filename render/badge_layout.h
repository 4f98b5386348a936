#pragma once
// Where each part of a styled badge goes: its shape and its label, fitted inside it.
#include <string_view>

#include "platform/graphics/drawing.h"
#include "render/badge_area.h"
#include "render/badge_geometry.h"
#include "render/badge_style.h"
#include "render/draw_badge.h"

namespace render {

// What a badge is placed in: a rectangle of the canvas (the whole canvas, or the box of the
// base's visible pixels), or, when `circular`, the circle inscribed in the square `box` (the safe
// circle of an Android adaptive icon layer).
struct BadgeFrame {
  platform::Rect box;
  bool circular = false;
};

// The circle one pixel inside the middle circle of 66 dp of an adaptive icon layer `edge`
// pixels wide (108 dp), which every launcher mask shows.
BadgeFrame adaptiveFrame(int edge);

// The sizes, as fractions of the frame's edge e (the smaller side of its box; for a circular
// frame, the circle's diameter), the ring 0.018 e but at least 1.5 px as on the round badge:
// - round: renderIcon's disc of 0.55 e, 0.02 e from the frame's edges at the corner; in a
//   circular frame adaptiveBadgeGeometry's, mirrored for the other corners.
// - pill: a capsule whose fill is kPillHeight e high, 0.02 e from the frame's edges at the
//   corner; as long as the label needs, the capsule and its ring at most kPillWidest of the
//   frame's width (of the square inscribed in a circular frame, which it sits in).
// - ribbon: a band kRibbonWidth e wide at 45 degrees, its middle line 0.36 e from the corner
//   (0.6 of the radius from a circular frame's centre toward the corner), cut to the frame.
// - banner: a band kBannerHeight e high along the bottom (top) of the frame, cut to it.
// The ring lies along the fill's sides that are not the frame's edge.
inline constexpr double kPillHeight = 0.34, kPillWidest = 0.9;
inline constexpr double kRibbonWidth = 0.18, kBannerHeight = 0.22;
// The label of a pill, ribbon or banner is set at half the fill's thickness (0.55 on a band),
// smaller when it would not fit, and shown only when that leaves it at least kLeastTextPx: below
// that each shows its shape alone (at 16 and 32 px always, at 64 px a long label). The round
// badge shows badgeText's label at every size, as it always has.
inline constexpr double kLeastTextPx = 7;
// A label whose text would be set under this size at 1024 px is too long to read.
inline constexpr double kLeastLegibleTextAt1024 = 48;

struct StyledBadge {
  BadgeShape shape = BadgeShape::kRound;
  // The round badge: its disc and ring, and its label as placeLabel sets it.
  BadgeGeometry round;
  PlacedLabel roundLabel;
  // The other shapes: the fill, the ring under it (the fill grown by ringWidth).
  BadgeArea fill, ring;
  double ringWidth = 0;
  // Their label: `text` set as drawText sets it in `textAt`, then turned `angle` degrees
  // counter-clockwise about `pivot`; `ink` holds every pixel it changes before turning. No text
  // when it would be too small to read.
  platform::StyledText text;
  platform::Rect textAt, ink;
  double angle = 0;
  Point pivot;
  // The size the label fits at, whether or not it is shown; 0 when it has no ink or fits at no
  // size.
  double fittedSize = 0;
  // Every pixel the shown label changes, after turning.
  platform::Rect textCovers;
  // Every pixel the badge may change.
  platform::Rect covers;
};

// The badge of `style` for a non-empty `label` on a canvas `size` pixels wide, placed in
// `frame`, its label in `textColor`. Every pixel of the label lies inside the fill, at least a
// pixel from its edge. The anchor of `style` is the caller's, through `frame`.
StyledBadge layoutBadge(const BadgeStyle& style, std::string_view label, const BadgeFrame& frame,
                        int size, const platform::Color& textColor);

// Whether `label` is too long to read on a badge of `shape`: set in the shape at 1024 px, its
// text would be smaller than kLeastLegibleTextAt1024. Never for the round badge, which shows
// badgeText's part of any label.
bool labelTooLong(std::string_view label, BadgeShape shape);

}  // namespace render
