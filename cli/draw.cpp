/*
 * Picks the picture to draw from, the slot's own decoded picture or else the base, then hands it
 * to the pipeline's renderer at the slot's edge with the slot's colour or the job's.
 */
#include "cli/draw.h"

#include "cli/outputs.h"

namespace cli {

Result<platform::RasterImage> drawSlot(const Pipeline& pipeline, const Job& job, const Slot& slot,
                                       const platform::Image* base) {
  std::optional<platform::Image> own;
  if (slot.own) {
    std::optional<platform::RasterImage> picture = slot.own();
    // A picture at any other size fails as one that does not decode, e.g. 16 by 8 for a 16 px
    // slot.
    if (!picture || picture->width() != slot.edge || picture->height() != slot.edge)
      return IconError{"draw", 0, slot.name + " does not decode", Stage::kLoad};
    own = platform::Image::fromPicture(std::move(*picture));
  }
  std::optional<platform::RasterImage> image = pipeline.render(
      own ? *own : *base, slot.edge, job.label, slot.color.value_or(job.color), job.style);
  // A document whose drawing exceeded its budget is refused, whatever was drawn of it.
  if (!own)
    if (std::optional<IconError> failure = base->failure())
      return IconError{"draw", 0, failure->description, Stage::kLoad};
  if (!image) return IconError{"draw", 0, slot.name, Stage::kDraw};
  return std::move(*image);
}

}  // namespace cli
