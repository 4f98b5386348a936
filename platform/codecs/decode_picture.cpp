// Format sniffing and the decoder chosen by it.
#include <cstring>

#include "platform/codecs/codec_libraries.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/png_chunks.h"
#include "platform/codecs/signatures.h"

namespace platform {
namespace {

// True only when b has at least n bytes and they match prefix. The size check keeps memcmp inside
// b. n is given explicitly because prefixes such as "II*\0" contain a NUL byte.
bool startsWith(std::span<const uint8_t> b, const void* prefix, size_t n) {
  return b.size() >= n && std::memcmp(b.data(), prefix, n) == 0;
}

}  // namespace

// The checks run in a fixed order and the first match wins. Bytes that match none of them give
// kUnknown.
PictureFormat sniffFormat(std::span<const uint8_t> b) {
  static constexpr uint8_t kJpeg[3] = {0xFF, 0xD8, 0xFF};
  if (startsWithSignature(b, kPngSignature)) return PictureFormat::kPng;
  if (startsWithSignature(b, kJpeg)) return PictureFormat::kJpeg;
  if (startsWithSignature(b, kJp2Signature) || startsWithSignature(b, kJ2kSignature))
    return PictureFormat::kJpeg2000;
  if (startsWith(b, "GIF87a", 6) || startsWith(b, "GIF89a", 6)) return PictureFormat::kGif;
  // Any file whose first two bytes are "BM" is sent to the BMP decoder, which must refuse it if
  // the rest is not a valid BMP.
  if (startsWith(b, "BM", 2)) return PictureFormat::kBmp;
  // Classic TIFF and BigTIFF, either byte order.
  if (startsWith(b, "II*\0", 4) || startsWith(b, "MM\0*", 4) || startsWith(b, "II+\0", 4) ||
      startsWith(b, "MM\0+", 4))
    return PictureFormat::kTiff;
  // The size check is needed because memcmp reads offset 8. Bytes 4 to 7, the RIFF length, are not
  // looked at.
  if (b.size() >= 12 && startsWith(b, "RIFF", 4) && std::memcmp(b.data() + 8, "WEBP", 4) == 0)
    return PictureFormat::kWebp;
  return PictureFormat::kUnknown;
}

std::optional<RasterImage> decodePicture(std::span<const uint8_t> bytes) {
  switch (sniffFormat(bytes)) {
    case PictureFormat::kPng:
      return decodePng(bytes);
    case PictureFormat::kJpeg:
      return decodeJpeg(bytes);
    case PictureFormat::kJpeg2000:
      return decodeJpeg2000(bytes);
    case PictureFormat::kGif:
      return decodeGif(bytes);
    case PictureFormat::kBmp:
      return decodeBmp(bytes);
    case PictureFormat::kTiff:
      return decodeTiff(bytes);
    case PictureFormat::kWebp:
      return decodeWebp(bytes);
    case PictureFormat::kUnknown:
      break;
  }
  // kUnknown ends up here, and so does any value the switch does not name.
  return std::nullopt;
}

std::optional<IconError> missingLibrary(PictureFormat format) {
  // The lambda is generic so it takes any of the table types. It turns a table's Result into its
  // error, or into nothing when the table is there.
  const auto error = [](const auto& library) -> std::optional<IconError> {
    if (library.ok()) return std::nullopt;
    return library.error();
  };
  switch (format) {
    case PictureFormat::kJpeg:
      return error(libjpeg());
    case PictureFormat::kJpeg2000:
      return error(libopenjp2());
    case PictureFormat::kGif:
      return error(libgif());
    case PictureFormat::kTiff:
      return error(libtiff());
    case PictureFormat::kWebp:
      // libwebpdemux needs libwebp: without it, the one to install is libwebp.
      if (std::optional<IconError> webp = error(libwebp())) return webp;
      return error(libwebpdemux());
    // PNG, BMP and kUnknown all end up here, so they never report a missing library.
    default:
      return std::nullopt;
  }
}

std::optional<PixelSize> declaredSize(std::span<const uint8_t> bytes) {
  switch (sniffFormat(bytes)) {
    case PictureFormat::kPng: {
      // IHDR must be the first chunk, with all its data inside the bytes and at least 8 bytes of
      // it, since width and height are its first two big-endian words.
      const std::optional<PngChunk> header = pngChunkAt(bytes, kPngFirstChunk);
      if (!header || !header->is("IHDR") || !header->dataFits || header->length < 8)
        return std::nullopt;
      const uint32_t w = loadBe32(header->data().data()), h = loadBe32(header->data().data() + 4);
      // A width or height of 0, or one over kLimits.maxPictureEdge, gives nothing, so each size
      // returned lies between 1 and that edge.
      if (w < 1 || h < 1 || w > uint32_t(kLimits.maxPictureEdge) ||
          h > uint32_t(kLimits.maxPictureEdge))
        return std::nullopt;
      return PixelSize{int(w), int(h)};
    }
    case PictureFormat::kWebp: {
      int w = 0, h = 0;
      // ok() is checked before value() is used. In the shared build, this call is what first loads
      // libwebp. WebPGetInfo fills w and h from the header alone.
      if (!libwebp().ok() || !libwebp().value().WebPGetInfo(bytes.data(), bytes.size(), &w, &h))
        return std::nullopt;
      return PixelSize{w, h};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace platform
