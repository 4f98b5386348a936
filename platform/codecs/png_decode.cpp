#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "platform/codecs/byte_cursor.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/png_chunks.h"
#include "platform/codecs/png_decode_fast.h"
#include "platform/os/handle.h"

namespace platform {
namespace {

void readBytes(png_structp png, png_bytep out, size_t n) {
  auto* cursor = static_cast<ByteCursor*>(png_get_io_ptr(png));
  if (n > cursor->left()) png_error(png, "truncated");
  cursor->read(out, n);
}

void quietWarning(png_structp, png_const_charp) {}
void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Runs every libpng call behind one setjmp; state lives in *out, outside this frame, so nothing
// with a destructor is skipped or left indeterminate by the longjmp.
struct PngState {
  PixelBuffer pixels;
  std::vector<png_bytep> rows;
  png_uint_32 width = 0, height = 0;
};

bool readPng(png_structp png, png_infop info, size_t fileBytes, PngState* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kLimits.maxPictureEdge, kLimits.maxPictureEdge);
  png_set_chunk_malloc_max(png, kLimits.maxPngChunkBytes);
  // Ancillary chunks with bad checksums are skipped rather than fatal, as viewers do.
  png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_QUIET_USE);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (!plausibleSize(w, h, fileBytes)) return false;
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(w) * 4) return false;
  out->pixels = allocatePixels(static_cast<int>(w), static_cast<int>(h));
  if (!out->pixels) return false;
  out->rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) out->rows[y] = out->pixels.get() + size_t(y) * w * 4;
  png_read_image(png, out->rows.data());
  out->width = w;
  out->height = h;
  return true;
}

// Whether a chunk type is four ASCII letters, as libpng requires of every chunk it reads.
bool isChunkType(const uint8_t* type) {
  return std::all_of(type, type + 4,
                     [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// libpng zeroes a buffer of the declared length of a text, sPLT, pCAL or sCAL chunk before it
// reads the chunk, however short the file, and its own size limit there is only a warning: a few
// hundred bytes declaring a 2 GB chunk cost 2 GB. A chunk before the image data that runs past the
// end of the file makes the file broken: libpng fails on it once it has read the chunk, or, where
// the buffer cannot be had, skips a tEXt chunk unread and reads on from inside it. Such a file is
// refused here, before anything is allocated, and so is one with a chunk type libpng refuses, at
// that chunk: the walk must not go on through a large file of zeros, which reads as empty chunks.
bool chunksBeforeImageDataFit(std::span<const uint8_t> bytes) {
  for (size_t at = kPngFirstChunk;;) {
    const std::optional<PngChunk> chunk = pngChunkAt(bytes, at);
    if (!chunk || !isChunkType(chunk->type)) return false;
    if (chunk->is("IDAT")) return true;
    if (!chunk->whole) return false;
    at = chunk->next;
  }
}

// libpng's read state: the read struct and its info struct, destroyed together.
struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
};
void destroyPngRead(PngRead* read) { png_destroy_read_struct(&read->png, &read->info, nullptr); }

// Makes libpng's structs, quiet and reading from the cursor; false when they cannot be made.
bool startPngRead(PngRead& read, ByteCursor& reader) {
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quietWarning);
  if (!read.png) return false;
  read.info = png_create_info_struct(read.png);
  if (!read.info) return false;
  png_set_read_fn(read.png, &reader, readBytes);
  return true;
}

}  // namespace

std::optional<RasterImage> decodePng(std::span<const uint8_t> bytes) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
  FastPng fast = tryDecodePngFast(bytes);
  if (fast.verdict == FastPng::kDecoded) return std::move(fast.image);
  if (fast.verdict == FastPng::kBroken || !chunksBeforeImageDataFit(bytes)) return std::nullopt;
  PngRead read;
  const Handle<PngRead, destroyPngRead> owner(&read);
  ByteCursor reader{bytes};
  if (!startPngRead(read, reader)) return std::nullopt;
  PngState state;
  if (!readPng(read.png, read.info, bytes.size(), &state)) return std::nullopt;
  return RasterImage(static_cast<int>(state.width), static_cast<int>(state.height),
                     std::move(state.pixels));
}

namespace {

struct IndexedState {
  IndexedPicture picture;
  std::vector<png_bytep> rows;
};

// As readPng, for decodeIndexedPng: the indices unpacked to a byte each, and the palette.
bool readIndexedPng(png_structp png, png_infop info, size_t fileBytes, IndexedState* state) {
  IndexedPicture* out = &state->picture;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kLimits.maxPictureEdge, kLimits.maxPictureEdge);
  png_set_chunk_malloc_max(png, kLimits.maxPngChunkBytes);
  png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_QUIET_USE);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || !plausibleSize(w, h, fileBytes))
    return false;
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count) != PNG_INFO_PLTE || count < 1) return false;
  png_bytep alpha = nullptr;
  int alphas = 0;
  if (png_get_tRNS(png, info, &alpha, &alphas, nullptr) != PNG_INFO_tRNS) alphas = 0;
  out->alphas = size_t(std::clamp(alphas, 0, count));
  for (int i = 0; i < count; ++i)
    out->palette.push_back(
        {colours[i].red, colours[i].green, colours[i].blue, uint8_t(i < alphas ? alpha[i] : 255)});
  out->bitDepth = png_get_bit_depth(png, info);
  png_set_packing(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(w)) return false;
  out->indices.resize(size_t(w) * h);
  state->rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) state->rows[y] = out->indices.data() + size_t(y) * w;
  png_read_image(png, state->rows.data());
  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  return true;
}

}  // namespace

std::optional<IndexedPicture> decodeIndexedPng(std::span<const uint8_t> bytes) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0 || !chunksBeforeImageDataFit(bytes))
    return std::nullopt;
  PngRead read;
  const Handle<PngRead, destroyPngRead> owner(&read);
  ByteCursor reader{bytes};
  if (!startPngRead(read, reader)) return std::nullopt;
  IndexedState state;
  try {
    if (!readIndexedPng(read.png, read.info, bytes.size(), &state)) return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  const IndexedPicture& picture = state.picture;
  if (std::any_of(picture.indices.begin(), picture.indices.end(),
                  [&](uint8_t i) { return i >= picture.palette.size(); }))
    return std::nullopt;
  return std::move(state.picture);
}

std::optional<PixelSize> checkPng(std::span<const uint8_t> bytes) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
  const FastPng fast = tryCheckPngFast(bytes);
  if (fast.verdict == FastPng::kDecoded) return PixelSize{fast.width, fast.height};
  if (fast.verdict == FastPng::kBroken) return std::nullopt;
  const std::optional<RasterImage> image = decodePng(bytes);
  if (!image) return std::nullopt;
  return PixelSize{image->width(), image->height()};
}

}  // namespace platform
