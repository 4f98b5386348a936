/*
 * Measures the bytes libpng writes for a picture as an 8-bit RGBA PNG at zlib level 6, gathering
 * the output in memory; the encoder's own PNGs are compared against this size.
 */
#include "bench/libpng_reference.h"

#include <png.h>

#include <cstdint>
#include <vector>

size_t libpngZlib6Bytes(const platform::RasterImage& image) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any error; both structs are freed and 0 signals the failure.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, image.width(), image.height(), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, 2835, 2835, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < image.height(); ++y)
    png_write_row(png, image.rgba().data() + size_t(y) * image.width() * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out.size();
}
