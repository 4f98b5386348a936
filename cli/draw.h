#pragma once
// The one drawing step of every output: a picture of the output, at its own pixel size, drawn
// with the badge from the picture it is drawn from.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/driver.h"
#include "cli/job.h"
#include "cli/messages.h"

namespace cli {

// A picture an output holds: its edge in pixels, and its own stored picture where it is redrawn
// from that (an entry of an input icon, a file of an Xcode icon set) rather than from the base.
struct Slot {
  int edge = 0;
  // Decodes the slot's own picture; nothing when it does not decode. Empty: drawn from the base.
  std::function<std::optional<platform::RasterImage>()> own;
  std::string name;  // names the picture in messages
  // The badge's colour where it is not the run's (a tinted picture's grey).
  std::optional<platform::Color> color = std::nullopt;
};

// The slot's picture with the badge of the job's label and colour: from its own picture, which
// must decode at edge x edge, else from base, which must then be given. The error's stage is
// kLoad when the slot's own picture does not decode at its edge or the base is a document whose
// drawing exceeded its budget (with the reason), kDraw when the renderer gave nothing (naming
// the slot); messages.h's `stageFailed` tells them.
Result<platform::RasterImage> drawSlot(const Pipeline& pipeline, const Job& job, const Slot& slot,
                                       const platform::Image* base);

}  // namespace cli
