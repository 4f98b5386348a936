#pragma once
// Internal to the PNG encoder: a picture's rows filtered for compression.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/codecs/raster_image.h"

namespace platform {

// Writes rows [first, last) of the picture into out, each as its filter byte and its filtered
// bytes: 4 bytes per pixel (RGBA) or 3 (RGB, alpha dropped). Each row takes the one of None,
// Sub, Up and Paeth whose bytes have the least sum of magnitudes (libpng's measure), the first
// of them on a tie.
void filterPngRows(const RasterImage& image, size_t bytesPerPixel, int first, int last,
                   uint8_t* out);

// The implementations filterPngRows chooses from, by the instructions the machine has; all give
// the same bytes. For the tests.
struct PngRowFilter {
  const char* name;
  bool (*runsHere)();
  void (*filterRows)(const RasterImage& image, size_t bytesPerPixel, int first, int last,
                     uint8_t* out);
};
std::span<const PngRowFilter> pngRowFilters();

}  // namespace platform
