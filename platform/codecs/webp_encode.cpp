// WebP through libwebp's simple encoding API: lossless or lossy, with or without alpha.
#include "platform/codecs/codec_libraries.h"
#include "platform/codecs/codecs.h"

namespace platform {

std::optional<WebpKind> webpKind(std::span<const uint8_t> bytes) {
  const Result<Libwebp>& library = libwebp();
  if (!library.ok()) return std::nullopt;
  // WebPGetFeatures, the header's inline over this.
  WebPBitstreamFeatures features;
  if (library.value().WebPGetFeaturesInternal(bytes.data(), bytes.size(), &features,
                                              WEBP_DECODER_ABI_VERSION) != VP8_STATUS_OK)
    return std::nullopt;
  // Format 0 is an animation or a mix, which we do not write: lossless keeps whatever it held.
  return WebpKind{features.format != 1, features.has_alpha != 0};
}

std::optional<std::vector<uint8_t>> encodeWebp(const RasterImage& image, WebpKind kind) {
  const Result<Libwebp>& library = libwebp();
  if (!library.ok()) return std::nullopt;
  const Libwebp& webp = library.value();
  const int w = image.width(), h = image.height();
  const uint8_t* rgba = image.rgba().data();
  uint8_t* out = nullptr;
  size_t size = 0;
  if (kind.alpha) {
    size = kind.lossless ? webp.WebPEncodeLosslessRGBA(rgba, w, h, w * 4, &out)
                         : webp.WebPEncodeRGBA(rgba, w, h, w * 4, kWebpQuality, &out);
  } else {
    // The simple API takes packed RGB for a picture without alpha.
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (size_t i = 0, n = size_t(w) * h; i < n; ++i)
      for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
    size = kind.lossless ? webp.WebPEncodeLosslessRGB(rgb.data(), w, h, w * 3, &out)
                         : webp.WebPEncodeRGB(rgb.data(), w, h, w * 3, kWebpQuality, &out);
  }
  if (size == 0 || !out) {
    webp.WebPFree(out);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(out, out + size);
  webp.WebPFree(out);
  return bytes;
}

}  // namespace platform
