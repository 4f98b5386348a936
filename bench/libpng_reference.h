#pragma once
// The yardstick the encoder's bytes are held to: libpng at zlib level 6 with its default filters.
#include <cstddef>

#include "platform/codecs/raster_image.h"

// The size of the picture as an 8-bit RGBA PNG written by libpng at zlib level 6, with the same
// pHYs chunk ours carries; 0 when libpng fails.
size_t libpngZlib6Bytes(const platform::RasterImage& image);
