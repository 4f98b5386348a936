/*
 * Writes palette PNGs of 1, 2, 4 or 8 bits through libpng into one reserved buffer.
 * encodeIndexedPng validates the picture, then builds the palette, transparency and row pointers
 * in a WriteState, and writeIndexed drives libpng. A libpng error longjmps back to writeIndexed's
 * setjmp and becomes an empty result, and the Handle frees libpng's structs on every return.
 */
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <new>

#include "platform/codecs/codecs.h"
#include "platform/os/handle.h"

namespace platform {
namespace {

// Into room reserved beforehand: nothing may throw through libpng's frames.
void appendBytes(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  // Growing the vector could throw through libpng's C frames, so a write past the reserve becomes
  // a libpng error instead.
  if (n > out->capacity() - out->size()) png_error(png, "larger than reserved");
  out->insert(out->end(), data, data + n);
}
void flushNothing(png_structp) {}
void quietWarning(png_structp, png_const_charp) {}
// Jumps back to the setjmp in writeIndexed, which then returns false.
void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
};
void destroyPngWrite(PngWrite* write) { png_destroy_write_struct(&write->png, &write->info); }

// What libpng is handed, kept outside the frame of the setjmp in writeIndexed.
struct WriteState {
  std::vector<png_color> colours;
  std::vector<png_byte> alpha;
  std::vector<png_bytep> rows;
  std::vector<uint8_t> out;
};

bool writeIndexed(png_structp png, png_infop info, const IndexedPicture& picture,
                  WriteState* state) {
  // A longjmp from fail or png_error lands here with a nonzero value.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &state->out, appendBytes, flushNothing);
  png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), picture.bitDepth,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, state->colours.data(), int(state->colours.size()));
  // When no entry needs covering, no tRNS chunk is written.
  if (!state->alpha.empty())
    png_set_tRNS(png, info, state->alpha.data(), int(state->alpha.size()), nullptr);
  png_write_info(png, info);
  // Each row holds one index per byte; packing makes libpng pack them into bitDepth-bit pixels.
  png_set_packing(png);
  png_write_image(png, state->rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> encodeIndexedPng(const IndexedPicture& picture) {
  const int bits = picture.bitDepth;
  if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || picture.width < 1 ||
      picture.height < 1 || picture.width > kLimits.maxPictureEdge ||
      picture.height > kLimits.maxPictureEdge || picture.palette.empty() ||
      picture.palette.size() > (size_t(1) << bits) ||
      picture.indices.size() != size_t(picture.width) * size_t(picture.height))
    return std::nullopt;
  if (std::any_of(picture.indices.begin(), picture.indices.end(),
                  [&](uint8_t i) { return i >= picture.palette.size(); }))
    return std::nullopt;
  WriteState state;
  // Deflate's worst case over the filtered rows, with room for the chunks around them.
  const size_t rowBytes = (size_t(picture.width) * bits + 7) / 8 + 1;
  const size_t raw = rowBytes * size_t(picture.height);
  try {
    // The reserve is the raw size plus a quarter plus 4096 bytes; a file larger than this fails in
    // appendBytes.
    state.out.reserve(raw + raw / 4 + 4096);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  size_t alphas = std::min(picture.alphas, picture.palette.size());
  for (size_t i = 0; i < picture.palette.size(); ++i) {
    const auto& c = picture.palette[i];
    state.colours.push_back({c[0], c[1], c[2]});
    state.alpha.push_back(c[3]);
    // tRNS must reach the last non-opaque entry, since entries after it are opaque by default. For
    // example, four colours with only entry 1 at alpha 128 and alphas 0 give a 2-byte tRNS.
    if (c[3] != 255) alphas = std::max(alphas, i + 1);
  }
  state.alpha.resize(alphas);
  // libpng takes rows as writable pointers but only reads them.
  for (int y = 0; y < picture.height; ++y)
    state.rows.push_back(const_cast<png_bytep>(picture.indices.data()) + size_t(y) * picture.width);
  PngWrite write;
  // Frees whichever of the png and info structs were made, on every return below.
  const Handle<PngWrite, destroyPngWrite> owner(&write);
  write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quietWarning);
  if (!write.png) return std::nullopt;
  write.info = png_create_info_struct(write.png);
  if (!write.info) return std::nullopt;
  if (!writeIndexed(write.png, write.info, picture, &state)) return std::nullopt;
  return std::move(state.out);
}

}  // namespace platform
