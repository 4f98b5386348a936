/*
 * Decodes a JP2 file or a bare J2K codestream with the loaded OpenJPEG library. The format is
 * picked from the leading signature, and the bytes are served from memory through read, skip and
 * seek callbacks over one ByteCursor. Every library message is dropped. The header's size and
 * component count are checked before the decode; then each component is checked, and the samples
 * are scaled to 8 bits and packed as RGBA. The Stream, Codec and Image owners release what the
 * library made on every return.
 */
#include <algorithm>
#include <cstring>

#include "platform/codecs/byte_cursor.h"
#include "platform/codecs/codec_libraries.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/signatures.h"
#include "platform/os/handle.h"

namespace platform {
namespace {

OPJ_SIZE_T readStream(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* cursor = static_cast<ByteCursor*>(user);
  // OpenJPEG takes -1, not 0, as the end of the stream.
  if (cursor->left() == 0) return static_cast<OPJ_SIZE_T>(-1);
  return cursor->read(buffer, n);
}

OPJ_OFF_T skipStream(OPJ_OFF_T n, void* user) {
  // Negative skips are refused; otherwise the cursor reports how far it moved.
  if (n < 0) return -1;
  return static_cast<OPJ_OFF_T>(static_cast<ByteCursor*>(user)->skip(static_cast<uint64_t>(n)));
}

OPJ_BOOL seekStream(OPJ_OFF_T n, void* user) {
  auto* cursor = static_cast<ByteCursor*>(user);
  // Absolute positions from 0 through the end, inclusive, are accepted.
  if (n < 0 || static_cast<uint64_t>(n) > cursor->bytes.size()) return OPJ_FALSE;
  cursor->pos = static_cast<uint64_t>(n);
  return OPJ_TRUE;
}

void quiet(const char*, void*) {}

// Owners made only once the library is loaded.
void destroyStream(opj_stream_t* p) { libopenjp2().value().opj_stream_destroy(p); }
void destroyCodec(opj_codec_t* p) { libopenjp2().value().opj_destroy_codec(p); }
void destroyImage(opj_image_t* p) { libopenjp2().value().opj_image_destroy(p); }
using Stream = Handle<opj_stream_t, destroyStream>;
using Codec = Handle<opj_codec_t, destroyCodec>;
using Image = Handle<opj_image_t, destroyImage>;

uint8_t to8(int v, const opj_image_comp_t& c) {
  // Signed samples are shifted by half the range first: at 8 bits, -128 becomes 0 and 127 becomes
  // 255.
  if (c.sgnd) v += 1 << (c.prec - 1);
  const int max = (1 << c.prec) - 1;
  v = std::clamp(v, 0, max);
  // Rescales with rounding: at 12 bits max is 4095, and 2048 maps to (522240 + 2047) / 4095 = 128.
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

}  // namespace

std::optional<RasterImage> decodeJpeg2000(std::span<const uint8_t> bytes) {
  OPJ_CODEC_FORMAT format;
  if (startsWithSignature(bytes, kJp2Signature))
    format = OPJ_CODEC_JP2;
  else if (startsWithSignature(bytes, kJ2kSignature))
    format = OPJ_CODEC_J2K;
  else
    return std::nullopt;
  const Result<Libopenjp2>& library = libopenjp2();
  if (!library.ok()) return std::nullopt;
  const Libopenjp2& opj = library.value();

  ByteCursor memory{bytes};
  Stream stream(opj.opj_stream_default_create(OPJ_TRUE));
  if (!stream) return std::nullopt;
  // No free function is given: memory lives on this stack frame and is declared before stream, so
  // it outlives it.
  opj.opj_stream_set_user_data(stream.get(), &memory, nullptr);
  opj.opj_stream_set_user_data_length(stream.get(), bytes.size());
  opj.opj_stream_set_read_function(stream.get(), readStream);
  opj.opj_stream_set_skip_function(stream.get(), skipStream);
  opj.opj_stream_set_seek_function(stream.get(), seekStream);

  Codec codec(opj.opj_create_decompress(format));
  if (!codec) return std::nullopt;
  opj.opj_set_info_handler(codec.get(), quiet, nullptr);
  opj.opj_set_warning_handler(codec.get(), quiet, nullptr);
  opj.opj_set_error_handler(codec.get(), quiet, nullptr);
  opj_dparameters_t params;
  opj.opj_set_default_decoder_parameters(&params);
  if (!opj.opj_setup_decoder(codec.get(), &params)) return std::nullopt;

  opj_image_t* raw = nullptr;
  const bool header = opj.opj_read_header(stream.get(), codec.get(), &raw);
  // Owned before the result is checked, so an image the header read leaves behind is released on
  // failure too.
  const Image image(raw);
  if (!header) return std::nullopt;
  const uint32_t w = image->x1 - image->x0, h = image->y1 - image->y0;
  // w and h have wrapped when the corners are reversed; the same condition rejects that case
  // before they are used.
  if (image->x1 <= image->x0 || image->y1 <= image->y0 || w > kLimits.maxJpeg2000Edge ||
      h > kLimits.maxJpeg2000Edge || image->numcomps < 1 || image->numcomps > 4)
    return std::nullopt;
  if (!opj.opj_decode(codec.get(), stream.get(), image.get()) ||
      !opj.opj_end_decompress(codec.get(), stream.get()))
    return std::nullopt;
  for (uint32_t c = 0; c < image->numcomps; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    // Every component must cover the whole picture at 1 to 16 bits, so subsampled components are
    // refused.
    if (!comp.data || comp.w != w || comp.h != h || comp.prec < 1 || comp.prec > 16)
      return std::nullopt;
  }
  auto pixels = allocatePixels(static_cast<int>(w), static_cast<int>(h));
  if (!pixels) return std::nullopt;
  const int n = static_cast<int>(image->numcomps);
  // One component is grey, two are grey and alpha, three are RGB, and four are RGBA.
  const bool grey = n <= 2;
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    uint8_t* p = pixels.get() + i * 4;
    const auto comp = [&](int c) { return to8(image->comps[c].data[i], image->comps[c]); };
    p[0] = comp(0);
    p[1] = grey ? p[0] : comp(1);
    p[2] = grey ? p[0] : comp(2);
    p[3] = n == 2 ? comp(1) : n == 4 ? comp(3) : 0xFF;
  }
  return RasterImage(static_cast<int>(w), static_cast<int>(h), std::move(pixels));
}

}  // namespace platform
