#pragma once
// Internal to the decoders: the EXIF orientation tag, shared by JPEG, WebP and TIFF.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/codecs/raster_image.h"

namespace platform {

// The orientation (1..8) an EXIF payload records: TIFF-structured bytes, optionally behind
// "Exif\0\0". 1 (upright) when it records none or cannot be read.
int exifOrientation(std::span<const uint8_t> exif);

// The picture turned upright from the stored orientation (1..8, as EXIF and TIFF number them).
// Nothing when the turned copy cannot be allocated.
std::optional<RasterImage> orient(RasterImage image, int orientation);

}  // namespace platform
