#pragma once
#include <memory>

#include "platform/codecs/codecs.h"
#include "platform/codecs/raster_image.h"

namespace iconset {

// One rendered variant: its edge in pixels, its density (1 or 2) and the picture; `png`, where
// set, is the picture's PNG file already being encoded (encodeAhead).
struct RenderedEntry {
  int size;
  int scale;
  platform::RasterImage image;
  std::shared_ptr<platform::PendingPng> png = nullptr;
};

}  // namespace iconset
