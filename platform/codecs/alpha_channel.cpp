#include <cstring>

#include "platform/codecs/byte_order.h"
#include "platform/codecs/codecs.h"

namespace platform {
namespace {

// Colour types 4 and 6 hold alpha samples; the others have transparency only through tRNS,
// which must come before the first IDAT chunk.
bool pngHasAlpha(std::span<const uint8_t> bytes) {
  size_t at = 8;
  std::optional<uint8_t> colorType;
  while (bytes.size() - at >= 8) {
    const uint32_t length = loadBe32(bytes.data() + at);
    const uint8_t* type = bytes.data() + at + 4;
    if (length > bytes.size() - at - 8) break;
    if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) colorType = bytes[at + 8 + 9];
    if (std::memcmp(type, "tRNS", 4) == 0) return true;
    if (std::memcmp(type, "IDAT", 4) == 0) break;
    // The chunk, its length, type and CRC.
    if (bytes.size() - at - 8 - length < 4) break;
    at += 12 + size_t(length);
  }
  return !colorType || *colorType == 4 || *colorType == 6;
}

// The answer for the formats that settle it by declaration; nothing for the others.
std::optional<bool> declaredAlpha(std::span<const uint8_t> bytes) {
  switch (sniffFormat(bytes)) {
    case PictureFormat::kPng:
      return pngHasAlpha(bytes);
    case PictureFormat::kJpeg:
      return false;
    default:
      return std::nullopt;
  }
}

// Headers do not settle the other formats: a frame smaller than its canvas, a transparent index
// no pixel uses, an alpha plane all opaque. The pixels do.
bool anyTransparentPixel(const RasterImage& picture) {
  const std::span<const uint8_t> rgba = picture.rgba();
  for (size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 255) return true;
  return false;
}

}  // namespace

bool hasAlphaChannel(std::span<const uint8_t> bytes) {
  if (const std::optional<bool> declared = declaredAlpha(bytes)) return *declared;
  const std::optional<RasterImage> picture = decodePicture(bytes);
  return !picture || anyTransparentPixel(*picture);
}

bool hasAlphaChannel(std::span<const uint8_t> bytes, const RasterImage& decoded) {
  if (const std::optional<bool> declared = declaredAlpha(bytes)) return *declared;
  return anyTransparentPixel(decoded);
}

}  // namespace platform
