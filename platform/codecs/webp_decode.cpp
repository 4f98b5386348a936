// WebP through libwebp: a still picture, or the first frame of an animation as shown (over a
// transparent canvas), turned upright by its EXIF orientation.
#include <cstring>

#include "platform/codecs/codec_libraries.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/orientation.h"
#include "platform/os/handle.h"

namespace platform {
namespace {

// The libraries, once decodeWebp has found both loaded.
const Libwebp& webp() { return libwebp().value(); }
// Like webp(), valid only after decodeWebp has checked that the library loaded.
const Libwebpdemux& demux() { return libwebpdemux().value(); }

void deleteDemuxer(WebPDemuxer* p) { demux().WebPDemuxDelete(p); }
void deleteAnimDecoder(WebPAnimDecoder* p) { demux().WebPAnimDecoderDelete(p); }
using Demuxer = Handle<WebPDemuxer, deleteDemuxer>;
using AnimDecoder = Handle<WebPAnimDecoder, deleteAnimDecoder>;

// The animation decoder composites the first frame over the whole canvas, so the frame it returns
// is w x h RGBA.
std::optional<RasterImage> firstFrame(const WebPData& data, int w, int h) {
  // WebPAnimDecoderOptionsInit and WebPAnimDecoderNew, the header's inlines over these.
  WebPAnimDecoderOptions options;
  // The header's inline wrappers are replaced by the Internal entry points with the ABI version,
  // since the functions come through the loaded library.
  if (!demux().WebPAnimDecoderOptionsInitInternal(&options, WEBP_DEMUX_ABI_VERSION))
    return std::nullopt;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const AnimDecoder decoder(
      demux().WebPAnimDecoderNewInternal(&data, &options, WEBP_DEMUX_ABI_VERSION));
  if (!decoder) return std::nullopt;
  uint8_t* frame = nullptr;
  int timestamp = 0;
  // The frame buffer belongs to the decoder and goes when it is deleted on return. It is copied
  // out first.
  if (!demux().WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp)) return std::nullopt;
  auto pixels = allocatePixels(w, h);
  if (!pixels) return std::nullopt;
  std::memcpy(pixels.get(), frame, size_t(w) * h * 4);
  return RasterImage(w, h, std::move(pixels));
}

// Decodes straight into the allocated buffer with a stride of w * 4; failure, such as a buffer too
// small for the bitstream, gives nothing.
std::optional<RasterImage> still(std::span<const uint8_t> bytes, int w, int h) {
  auto pixels = allocatePixels(w, h);
  if (!pixels) return std::nullopt;
  if (!webp().WebPDecodeRGBAInto(bytes.data(), bytes.size(), pixels.get(), size_t(w) * h * 4,
                                 w * 4))
    return std::nullopt;
  return RasterImage(w, h, std::move(pixels));
}

}  // namespace

std::optional<RasterImage> decodeWebp(std::span<const uint8_t> bytes) {
  if (!libwebp().ok() || !libwebpdemux().ok()) return std::nullopt;
  const WebPData data{bytes.data(), bytes.size()};
  // WebPDemux, the header's inline over this.
  const Demuxer demuxer(demux().WebPDemuxInternal(&data, 0, nullptr, WEBP_DEMUX_ABI_VERSION));
  if (!demuxer) return std::nullopt;
  const auto w = static_cast<int>(demux().WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH));
  const auto h = static_cast<int>(demux().WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT));
  // Canvas dimensions are checked against the input size before any pixels are allocated.
  if (w <= 0 || h <= 0 || !plausibleSize(w, h, bytes.size())) return std::nullopt;
  const uint32_t flags = demux().WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS);
  std::optional<RasterImage> image =
      flags & ANIMATION_FLAG ? firstFrame(data, w, h) : still(bytes, w, h);
  if (!image) return std::nullopt;
  WebPChunkIterator exif;
  int orientation = 1;
  // Orientation stays 1 unless an EXIF chunk exists and is found. The chunk iterator is released
  // only when it was obtained.
  if ((flags & EXIF_FLAG) && demux().WebPDemuxGetChunk(demuxer.get(), "EXIF", 1, &exif)) {
    orientation = exifOrientation({exif.chunk.bytes, exif.chunk.size});
    demux().WebPDemuxReleaseChunkIterator(&exif);
  }
  return orient(std::move(*image), orientation);
}

}  // namespace platform
