// WebP through libwebp's simple encoding API: lossless or lossy, with or without alpha.
#include <webp/decode.h>
#include <webp/encode.h>

#include "platform/codecs/codecs.h"

namespace platform {

std::optional<WebpKind> webpKind(std::span<const uint8_t> bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  // Format 0 is an animation or a mix, which we do not write: lossless keeps whatever it held.
  return WebpKind{features.format != 1, features.has_alpha != 0};
}

std::optional<std::vector<uint8_t>> encodeWebp(const RasterImage& image, WebpKind kind) {
  const int w = image.width(), h = image.height();
  const uint8_t* rgba = image.rgba().data();
  uint8_t* out = nullptr;
  size_t size = 0;
  if (kind.alpha) {
    size = kind.lossless ? WebPEncodeLosslessRGBA(rgba, w, h, w * 4, &out)
                         : WebPEncodeRGBA(rgba, w, h, w * 4, kWebpQuality, &out);
  } else {
    // The simple API takes packed RGB for a picture without alpha.
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (size_t i = 0, n = size_t(w) * h; i < n; ++i)
      for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
    size = kind.lossless ? WebPEncodeLosslessRGB(rgb.data(), w, h, w * 3, &out)
                         : WebPEncodeRGB(rgb.data(), w, h, w * 3, kWebpQuality, &out);
  }
  if (size == 0 || !out) {
    WebPFree(out);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

}  // namespace platform
