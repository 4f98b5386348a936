#include <cstring>

#include "platform/codecs/byte_order.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/png_chunks.h"

namespace platform {
namespace {

// Colour types 4 and 6 hold alpha samples; the others have transparency only through tRNS,
// which must come before the first IDAT chunk.
bool pngHasAlpha(std::span<const uint8_t> bytes) {
  std::optional<uint8_t> colorType;
  for (size_t at = kPngFirstChunk;;) {
    const std::optional<PngChunk> chunk = pngChunkAt(bytes, at);
    if (!chunk || !chunk->dataFits) break;
    if (chunk->is("IHDR") && chunk->length >= 13) colorType = chunk->data()[9];
    if (chunk->is("tRNS")) return true;
    if (chunk->is("IDAT") || !chunk->whole) break;
    at = chunk->next;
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
