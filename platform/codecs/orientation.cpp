/*
 * Reads the orientation tag from an EXIF block and redraws a picture upright according to it.
 * exifOrientation walks the first directory of the TIFF structure in the byte order its header
 * names. orient then maps each output pixel back to the stored pixel it shows, exchanging width
 * and height for orientations 5 to 8.
 */
#include "platform/codecs/orientation.h"

#include <cstring>

namespace platform {
namespace {

uint32_t readU(const uint8_t* p, int n, bool little) {
  uint32_t v = 0;
  // Big-endian reads from the last byte: {01, 12} with n = 2 gives 0x0112.
  for (int i = 0; i < n; ++i) v |= uint32_t(p[little ? i : n - 1 - i]) << (8 * i);
  return v;
}

}  // namespace

int exifOrientation(std::span<const uint8_t> exif) {
  if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0) exif = exif.subspan(6);
  const uint8_t* tiff = exif.data();
  const size_t n = exif.size();
  if (n < 8) return 1;
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I')
    little = true;
  else if (tiff[0] == 'M' && tiff[1] == 'M')
    little = false;
  else
    return 1;
  const uint32_t ifd = readU(tiff + 4, 4, little);
  // The directory must lie past the eight-byte header and leave room for its two-byte entry count.
  // Since n >= 8 here, n - 2 cannot wrap.
  if (ifd > n - 2 || ifd < 8) return 1;
  const uint32_t count = readU(tiff + ifd, 2, little);
  for (uint32_t i = 0; i < count; ++i) {
    // Entries are twelve bytes each and follow the count; the first entry whose bytes run past the
    // end stops the search with 1.
    const size_t entry = size_t(ifd) + 2 + size_t(i) * 12;
    if (entry + 12 > n) return 1;
    if (readU(tiff + entry, 2, little) == 0x0112) {
      // The value field sits eight bytes into the entry, and a two-byte value occupies its first
      // two bytes.
      const uint32_t v = readU(tiff + entry + 8, 2, little);
      return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
    }
  }
  return 1;
}

std::optional<RasterImage> orient(RasterImage image, int orientation) {
  // Values outside 2..8 return the picture as it is, without making a copy.
  if (orientation <= 1 || orientation > 8) return image;
  const int w = image.width(), h = image.height();
  const bool swap = orientation >= 5;
  const int ow = swap ? h : w, oh = swap ? w : h;
  auto out = allocatePixels(ow, oh);
  if (!out) return std::nullopt;
  const auto* in = reinterpret_cast<const uint32_t*>(image.rgba().data());
  auto* o = reinterpret_cast<uint32_t*>(out.get());
  // For each output pixel, the stored pixel it shows: stored row 0 is the side the tag names.
  for (int y = 0; y < oh; ++y)
    for (int x = 0; x < ow; ++x) {
      int sx, sy;
      switch (orientation) {
        case 2:
          sx = w - 1 - x, sy = y;
          break;
        case 3:
          sx = w - 1 - x, sy = h - 1 - y;
          break;
        case 4:
          sx = x, sy = h - 1 - y;
          break;
        case 5:
          sx = y, sy = x;
          break;
        case 6:
          // Orientation 6 on a stored 3x2 picture gives a 2x3 output whose pixel (0, 0) is stored
          // pixel (0, 1), so the stored bottom-left becomes the top-left.
          sx = y, sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y, sy = h - 1 - x;
          break;
        default:  // 8
          sx = w - 1 - y, sy = x;
          break;
      }
      // Each pixel is moved as one 32-bit word, so its four channels keep their order.
      o[size_t(y) * ow + x] = in[size_t(sy) * w + sx];
    }
  return RasterImage(ow, oh, std::move(out));
}

}  // namespace platform
