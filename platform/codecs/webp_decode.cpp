// WebP through libwebp: a still picture, or the first frame of an animation as shown (over a
// transparent canvas), turned upright by its EXIF orientation.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>

#include "platform/codecs/codecs.h"
#include "platform/codecs/orientation.h"
#include "platform/os/handle.h"

namespace platform {
namespace {

using Demuxer = Handle<WebPDemuxer, WebPDemuxDelete>;
using AnimDecoder = Handle<WebPAnimDecoder, WebPAnimDecoderDelete>;

std::optional<RasterImage> firstFrame(const WebPData& data, int w, int h) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return std::nullopt;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const AnimDecoder decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder) return std::nullopt;
  uint8_t* frame = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp)) return std::nullopt;
  auto pixels = allocatePixels(w, h);
  if (!pixels) return std::nullopt;
  std::memcpy(pixels.get(), frame, size_t(w) * h * 4);
  return RasterImage(w, h, std::move(pixels));
}

std::optional<RasterImage> still(std::span<const uint8_t> bytes, int w, int h) {
  auto pixels = allocatePixels(w, h);
  if (!pixels) return std::nullopt;
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), pixels.get(), size_t(w) * h * 4, w * 4))
    return std::nullopt;
  return RasterImage(w, h, std::move(pixels));
}

}  // namespace

std::optional<RasterImage> decodeWebp(std::span<const uint8_t> bytes) {
  const WebPData data{bytes.data(), bytes.size()};
  const Demuxer demux(WebPDemux(&data));
  if (!demux) return std::nullopt;
  const auto w = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
  const auto h = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
  if (w <= 0 || h <= 0 || !plausibleSize(w, h, bytes.size())) return std::nullopt;
  const uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
  std::optional<RasterImage> image =
      flags & ANIMATION_FLAG ? firstFrame(data, w, h) : still(bytes, w, h);
  if (!image) return std::nullopt;
  WebPChunkIterator exif;
  int orientation = 1;
  if ((flags & EXIF_FLAG) && WebPDemuxGetChunk(demux.get(), "EXIF", 1, &exif)) {
    orientation = exifOrientation({exif.chunk.bytes, exif.chunk.size});
    WebPDemuxReleaseChunkIterator(&exif);
  }
  return orient(std::move(*image), orientation);
}

}  // namespace platform
