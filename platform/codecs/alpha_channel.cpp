#include <cstring>

#include "platform/codecs/byte_order.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/png_chunks.h"

namespace platform {
namespace {

// Colour types 4 and 6 hold alpha samples; the others have transparency only through tRNS,
// which must come before the first IDAT chunk.
struct PngHeader {
  std::optional<uint8_t> colorType;
  bool trns = false;
};
PngHeader pngHeader(std::span<const uint8_t> bytes) {
  PngHeader header;
  for (size_t at = kPngFirstChunk;;) {
    const std::optional<PngChunk> chunk = pngChunkAt(bytes, at);
    if (!chunk || !chunk->dataFits) break;
    if (chunk->is("IHDR") && chunk->length >= 13) header.colorType = chunk->data()[9];
    if (chunk->is("tRNS")) header.trns = true;
    if (chunk->is("IDAT") || !chunk->whole) break;
    at = chunk->next;
  }
  return header;
}

bool pngHasAlpha(std::span<const uint8_t> bytes) {
  const PngHeader header = pngHeader(bytes);
  return header.trns || !header.colorType || *header.colorType == 4 || *header.colorType == 6;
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

bool isGreyPng(std::span<const uint8_t> bytes) {
  if (sniffFormat(bytes) != PictureFormat::kPng) return false;
  const std::optional<uint8_t> colorType = pngHeader(bytes).colorType;
  return colorType == 0 || colorType == 4;
}

}  // namespace platform
