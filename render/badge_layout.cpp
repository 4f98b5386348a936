#include "render/badge_layout.h"

#include <algorithm>
#include <cmath>

namespace render {

using namespace platform;

namespace {

constexpr double kMargin = 0.02, kRing = 0.018, kLeastRing = 1.5;

double edgeOf(const BadgeFrame& frame) { return std::min(frame.box.width, frame.box.height); }

// The round badge mirrored from the bottom-right corner of `box` to `corner`.
BadgeGeometry mirrored(BadgeGeometry g, BadgeCorner corner, const Rect& box) {
  const auto flip = [&](Rect r) {
    if (isLeftCorner(corner)) r.x = (box.x + box.width) - (r.x - box.x) - r.width;
    if (isTopCorner(corner)) r.y = (box.y + box.height) - (r.y - box.y) - r.height;
    return r;
  };
  return {flip(g.disc), flip(g.ring), g.ringWidth};
}

BadgeGeometry roundIn(const BadgeFrame& frame, BadgeCorner corner, int size) {
  const Rect& box = frame.box;
  if (frame.circular) return mirrored(adaptiveBadgeGeometry(size), corner, box);
  if (box == Rect{0, 0, double(size), double(size)})
    return mirrored(badgeGeometry(size), corner, box);
  const double e = edgeOf(frame), d = e * 0.55, m = e * kMargin;
  const double r = std::max(e * kRing, kLeastRing);
  const Rect disc{box.x + box.width - d - m, box.y + m, d, d};
  return mirrored({disc, insetRect(disc, -r), r}, corner, box);
}

// Where a line `origin + t * direction` runs inside the frame: [t0, t1], empty when t0 > t1.
struct Span {
  double t0, t1;
};
Span chord(const BadgeFrame& frame, Point origin, Point direction) {
  double t0 = -1e300, t1 = 1e300;
  const Rect& b = frame.box;
  const auto slab = [&](double o, double d, double lo, double hi) {
    if (std::fabs(d) < 1e-12) {
      if (o < lo || o > hi) t0 = 1, t1 = 0;
      return;
    }
    const double a = (lo - o) / d, c = (hi - o) / d;
    t0 = std::max(t0, std::min(a, c));
    t1 = std::min(t1, std::max(a, c));
  };
  slab(origin.x, direction.x, b.x, b.x + b.width);
  slab(origin.y, direction.y, b.y, b.y + b.height);
  if (frame.circular) {
    const double cx = origin.x - midX(b), cy = origin.y - midY(b), r = edgeOf(frame) / 2;
    const double along = cx * direction.x + cy * direction.y;
    const double q = along * along - (cx * cx + cy * cy - r * r);
    if (q < 0) return {1, 0};
    t0 = std::max(t0, -along - std::sqrt(q));
    t1 = std::min(t1, -along + std::sqrt(q));
  }
  return {t0, t1};
}

// The ink box of `text` set in `at`, measured where the canvas holds it whole (whole-pixel
// moves keep its pixels), grown by a pixel for a colour glyph's resampled edge.
Rect inkOf(const StyledText& text, const Rect& at) {
  const double room = std::ceil(at.height) + 8;
  const double dx = std::floor(at.x) - room, dy = std::floor(at.y) - room;
  const int canvas =
      int(std::min<double>(std::ceil(at.width + at.height + 3 * room), kLimits.maxPictureEdge));
  Rect ink = textInkBounds(text, Rect{at.x - dx, at.y - dy, at.width, at.height}, canvas);
  if (!(ink.width > 0 && ink.height > 0)) return {};
  ink.x += dx;
  ink.y += dy;
  return insetRect(ink, -1);
}

Point turned(Point p, Point pivot, double degrees) {
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  const double x = p.x - pivot.x, y = p.y - pivot.y;
  return {pivot.x + x * c - y * s, pivot.y + x * s + y * c};
}

bool inside(const Rect& ink, Point pivot, double angle, const BadgeArea& fill, double pad) {
  for (const Point corner :
       {Point{ink.x, ink.y}, Point{ink.x + ink.width, ink.y}, Point{ink.x, ink.y + ink.height},
        Point{ink.x + ink.width, ink.y + ink.height}})
    if (signedDistance(fill, turned(corner, pivot, angle)) > -pad) return false;
  return true;
}

// The label set at `font`, its ink box centred on the origin (measured there, so that a badge's
// size never depends on where it sits), then moved to `pivot`.
struct Set {
  StyledText text;
  Rect at, ink;
};
Set setAt(const std::string& shown, double font, const Color& color) {
  Set set{{shown, heavySystemFont(font), color}, {}, {}};
  const Size extent = measureText(set.text);
  set.at = {-extent.width / 2, -extent.height / 2, extent.width, extent.height};
  const Rect ink = inkOf(set.text, set.at);
  if (!(ink.width > 0)) return set;
  // Moving the text moves its outlines' boxes to within 1/64 px, which the ink's margin holds.
  set.at.x -= midX(ink);
  set.at.y -= midY(ink);
  set.ink = {ink.x - midX(ink), ink.y - midY(ink), ink.width, ink.height};
  return set;
}
Set moved(Set set, Point pivot) {
  set.at.x += pivot.x, set.at.y += pivot.y;
  if (set.ink.width > 0) set.ink.x += pivot.x, set.ink.y += pivot.y;
  return set;
}

// One size tried: the label set, the shape it needs, and whether the label fits inside it.
struct Trial {
  Set set;
  BadgeArea fill;
  Point pivot;
  bool fits = false;
  double ratio = 1;  // about how much smaller the label would fit
};

// The trial at the largest size up to `natural` whose label fits, to a hundredth; the trial at
// `natural` when none of kLeastTextPx or more does, as no smaller label is shown. The first
// trial's estimate of the size that fits is tried next, so that most labels take three trials.
template <class Try>
Trial largestFitting(double natural, Try&& attempt) {
  const Trial first = attempt(natural);
  if (first.fits || natural < kLeastTextPx) return first;
  double high = natural, low = natural * std::clamp(first.ratio, 0.01, 0.99);
  Trial best = attempt(std::max(low, kLeastTextPx));
  while (!best.fits) {
    high = low;
    low *= 0.97;
    if (low < kLeastTextPx) return first;
    best = attempt(low);
  }
  if (low * 1.01 < high) {
    Trial above = attempt(low * 1.01);
    if (!above.fits) return best;
    low *= 1.01;
    best = std::move(above);
  }
  while (high - low > low * 0.01) {
    const double middle = (low + high) / 2;
    Trial trial = attempt(middle);
    if (trial.fits) {
      low = middle;
      best = std::move(trial);
    } else {
      high = middle;
    }
  }
  return best;
}

void finish(StyledBadge& badge, const Trial& trial) {
  const Set& set = trial.set;
  badge.fill = trial.fill;
  badge.ring = grownArea(trial.fill, badge.ringWidth);
  badge.pivot = trial.pivot;
  badge.covers = areaBounds(badge.ring);
  const bool inks = set.ink.width > 0;
  const double font = set.text.font.pointSize;
  badge.fittedSize = trial.fits && inks ? font : 0;
  if (!trial.fits || font < kLeastTextPx || !inks) {
    badge.text = StyledText{};
    return;
  }
  badge.text = set.text;
  badge.textAt = set.at;
  badge.ink = set.ink;
  Rect turnedInk;
  for (const Point corner :
       {Point{set.ink.x, set.ink.y}, Point{set.ink.x + set.ink.width, set.ink.y},
        Point{set.ink.x, set.ink.y + set.ink.height},
        Point{set.ink.x + set.ink.width, set.ink.y + set.ink.height}}) {
    const Point p = turned(corner, badge.pivot, badge.angle);
    turnedInk = unionRect(turnedInk, Rect{p.x - 1, p.y - 1, 2, 2});
  }
  badge.textCovers = turnedInk;
  badge.covers = unionRect(badge.covers, turnedInk);
}

StyledBadge pill(const BadgeFrame& frame, BadgeCorner corner, std::string_view label,
                 const Color& color) {
  Rect box = frame.box;
  if (frame.circular) {
    // The square inscribed in the circle.
    const double side = edgeOf(frame) / std::sqrt(2.0);
    box = {midX(box) - side / 2, midY(box) - side / 2, side, side};
  }
  const double e = std::min(box.width, box.height), m = e * kMargin;
  const double r = std::max(e * kRing, kLeastRing), h = e * kPillHeight, radius = h / 2;
  const double pad = std::max(1.0, 0.08 * h);
  const double longest = std::max(0.0, box.width * kPillWidest - 2 * r - h);
  const std::string shown(label);
  StyledBadge badge;
  badge.shape = BadgeShape::kPill;
  badge.ringWidth = r;
  const auto attempt = [&](double font) {
    Trial trial;
    const Set set = setAt(shown, font, color);
    const double halfInk = set.ink.height / 2, room = radius - pad;
    // How far past the straight part the ink's corners may reach into the round ends, less a
    // little so that the test below does not hang on rounding.
    const double reach = halfInk < room ? std::sqrt(room * room - halfInk * halfInk) - 0.25 : 0;
    const double length = std::clamp(set.ink.width - 2 * reach, 0.0, longest);
    const double width = length + h;
    double cx =
        isLeftCorner(corner) ? box.x + m + r + width / 2 : box.x + box.width - m - r - width / 2;
    double cy = isTopCorner(corner) ? box.y + box.height - m - r - radius : box.y + m + r + radius;
    if (frame.circular) {
      // Moved out along the diagonal until the ring touches the circle, as the round badge is.
      const double s = 1 / std::sqrt(2.0);
      const Point out{isLeftCorner(corner) ? -s : s, isTopCorner(corner) ? s : -s};
      const double limit = edgeOf(frame) / 2 - radius - r;
      const double mx = midX(frame.box), my = midY(frame.box);
      const auto farthest = [&](double t) {
        const double y = cy + out.y * t - my;
        const double x0 = cx - length / 2 + out.x * t - mx, x1 = x0 + length;
        return std::max(std::hypot(x0, y), std::hypot(x1, y));
      };
      double low = 0, high = edgeOf(frame);
      if (farthest(0) < limit) {
        for (int round = 0; round < 50; ++round)
          (farthest((low + high) / 2) <= limit ? low : high) = (low + high) / 2;
        cx += out.x * low;
        cy += out.y * low;
      }
    }
    trial.fill = {
        BadgeArea::Kind::kCapsule, {cx - length / 2, cy}, {cx + length / 2, cy}, radius, {}, false};
    trial.pivot = {cx, cy};
    trial.set = moved(set, trial.pivot);
    trial.fits = !(set.ink.width > 0) || inside(trial.set.ink, trial.pivot, 0, trial.fill, pad);
    trial.ratio = std::min(room / std::max(halfInk, 1e-9),
                           (length + 2 * reach) / std::max(set.ink.width, 1e-9));
    return trial;
  };
  finish(badge, largestFitting(h * 0.5, attempt));
  return badge;
}

// A band of `thickness` whose middle line has unit normal `normal` (toward the frame's edge or
// corner) and passes through `through`, with the label along it, read left to right.
StyledBadge band(BadgeShape shape, const BadgeFrame& frame, Point through, Point normal,
                 double thickness, std::string_view label, const Color& color) {
  const double e = edgeOf(frame), r = std::max(e * kRing, kLeastRing);
  Point along{-normal.y, normal.x};
  if (along.x < 0 || (along.x == 0 && along.y < 0)) along = {-along.x, -along.y};
  StyledBadge badge;
  badge.shape = shape;
  badge.ringWidth = r;
  badge.angle = std::atan2(along.y, along.x) * 180 / M_PI;
  const BadgeArea fill{
      BadgeArea::Kind::kBand, through,   {through.x + along.x, through.y + along.y},
      thickness / 2,          frame.box, frame.circular};
  const Span middle = chord(frame, through, along);
  const double centre = (middle.t0 + middle.t1) / 2;
  const Point pivot{through.x + along.x * centre, through.y + along.y * centre};
  const double pad = std::max(1.0, 0.08 * thickness);
  const std::string shown(label);
  const auto attempt = [&](double font) {
    Trial trial{moved(setAt(shown, font, color), pivot), fill, pivot, false};
    trial.fits = !(trial.set.ink.width > 0) || inside(trial.set.ink, pivot, badge.angle, fill, pad);
    // The room along the band at the ink's two long sides, from the pivot.
    const double half = trial.set.ink.height / 2;
    double room = 1e300;
    for (const double side : {-half, half}) {
      const Span s = chord(frame, {pivot.x + normal.x * side, pivot.y + normal.y * side}, along);
      room = std::min({room, -s.t0, s.t1});
    }
    trial.ratio = std::min((thickness / 2 - pad) / std::max(half, 1e-9),
                           2 * (room - pad) / std::max(trial.set.ink.width, 1e-9));
    return trial;
  };
  finish(badge, largestFitting(thickness * 0.55, attempt));
  return badge;
}

StyledBadge ribbon(const BadgeFrame& frame, BadgeCorner corner, std::string_view label,
                   const Color& color) {
  const Rect& b = frame.box;
  const double e = edgeOf(frame), s = 1 / std::sqrt(2.0);
  const Point normal{isLeftCorner(corner) ? -s : s, isTopCorner(corner) ? s : -s};
  Point through;
  if (frame.circular) {
    const double d = e / 2 * 0.6;
    through = {midX(b) + normal.x * d, midY(b) + normal.y * d};
  } else {
    const Point tip{isLeftCorner(corner) ? b.x : b.x + b.width,
                    isTopCorner(corner) ? b.y + b.height : b.y};
    through = {tip.x - normal.x * 0.36 * e, tip.y - normal.y * 0.36 * e};
  }
  return band(BadgeShape::kRibbon, frame, through, normal, e * kRibbonWidth, label, color);
}

StyledBadge banner(const BadgeFrame& frame, BadgeCorner corner, std::string_view label,
                   const Color& color) {
  const Rect& b = frame.box;
  const double thickness = edgeOf(frame) * kBannerHeight;
  const bool top = isTopCorner(corner);
  const Point through{midX(b), top ? b.y + b.height - thickness / 2 : b.y + thickness / 2};
  return band(BadgeShape::kBanner, frame, through, {0, top ? 1.0 : -1.0}, thickness, label, color);
}

// Whether the label, set at the pill's size at 1024 px, changes any pixel.
bool hasInk(std::string_view label) {
  const StyledText text{std::string(label), heavySystemFont(174), Color{1, 1, 1, 1}};
  const Size extent = measureText(text);
  return inkOf(text, {0, 0, extent.width, extent.height}).width > 0;
}

}  // namespace

BadgeFrame adaptiveFrame(int edge) {
  const double radius = 33 * edge / 108.0 - 1, middle = edge / 2.0;
  return {Rect{middle - radius, middle - radius, 2 * radius, 2 * radius}, true};
}

StyledBadge layoutBadge(const BadgeStyle& style, std::string_view label, const BadgeFrame& frame,
                        int size, const Color& textColor) {
  switch (style.shape) {
    case BadgeShape::kPill:
      return pill(frame, style.corner, label, textColor);
    case BadgeShape::kRibbon:
      return ribbon(frame, style.corner, label, textColor);
    case BadgeShape::kBanner:
      return banner(frame, style.corner, label, textColor);
    case BadgeShape::kRound:
      break;
  }
  StyledBadge badge;
  badge.round = roundIn(frame, style.corner, size);
  badge.roundLabel = placeLabel(badge.round, label, size, textColor);
  badge.covers = badge.roundLabel.covers;
  return badge;
}

bool labelTooLong(std::string_view label, BadgeShape shape) {
  if (shape == BadgeShape::kRound || label.empty()) return false;
  BadgeStyle style;
  style.shape = shape;
  const StyledBadge badge =
      layoutBadge(style, label, {{0, 0, 1024, 1024}, false}, 1024, Color{1, 1, 1, 1});
  return badge.fittedSize < kLeastLegibleTextAt1024 && hasInk(label);
}

}  // namespace render
