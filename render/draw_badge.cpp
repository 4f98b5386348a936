/*
 * Sets a badge label in a heavy system font centred on the disc, then draws ring, disc and text
 * from that placement; drawBadge takes the rect placeLabel computed and measures nothing itself.
 */
#include "render/draw_badge.h"

#include "render/badge_text.h"

namespace render {

using namespace platform;

PlacedLabel placeLabel(const BadgeGeometry& at, std::string_view label, int size,
                       platform::Color textColor) {
  const BadgeText badgeLabel = badgeText(label);
  StyledText text{badgeLabel.text, heavySystemFont(at.disc.width * badgeLabel.fontFactor),
                  textColor};
  const Size extent = measureText(text);
  const double cx = midX(at.disc), cy = midY(at.disc);
  const Rect textAt{cx - extent.width * 0.5, cy - extent.height * 0.5, extent.width, extent.height};
  // The ring plus the text's ink at this canvas size, since the ink may spill past the ring; an
  // empty label covers nothing.
  const Rect covers =
      label.empty() ? Rect{} : unionRect(at.ring, textInkBounds(text, textAt, size));
  return {std::move(text), textAt, covers};
}

void drawBadge(DrawingContext& context, const BadgeGeometry& at, const PlacedLabel& label,
               platform::Color ring, platform::Color disc) {
  context.setFillColor(ring);
  context.fillOval(at.ring);
  context.setFillColor(disc);
  context.fillOval(at.disc);
  context.drawText(label.text, label.textAt);
}

}  // namespace render
