// A fast path for the PNG files this project writes and most icons hold: 8-bit grey, grey with
// alpha, RGB or RGBA, not interlaced. The whole zlib stream is inflated by libdeflate in one call
// into a buffer of the exact size the header implies; anything else is left to libpng.
#include "platform/codecs/png_decode_fast.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/codecs/byte_order.h"
#include "platform/codecs/limits.h"
#include "platform/codecs/png_chunks.h"
#include "platform/codecs/png_unfilter.h"
#include "platform/os/handle.h"

namespace platform {
namespace {

constexpr size_t kMaxDeflateRatio = 1032;
constexpr size_t kPlausibleRatio = 64;

using Decompressor = Handle<libdeflate_decompressor, libdeflate_free_decompressor>;

inline uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Four-byte pixels, one lane a channel; GCC and Clang map these onto the vector unit.
using U8x4 = uint8_t __attribute__((vector_size(4)));
using I16x4 = int16_t __attribute__((vector_size(8)));

inline U8x4 load4(const uint8_t* p) {
  U8x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline I16x4 wide(U8x4 v) { return __builtin_convertvector(v, I16x4); }

using U8x16 = uint8_t __attribute__((vector_size(16)));

// Each unfilter below reads a row's filtered bytes at `in` and writes them unfiltered at `out`,
// which may be `in` itself or lie before it in the same buffer: every step reads its input
// before it writes, so the row moves down into its final place as it is unfiltered. prev is the
// previous unfiltered row (zeros for the first), which must not overlap [out, out + n).

// Sub, average and Paeth for 4-byte pixels, a pixel a step: each depends on the pixel to its
// left, so the steps are serial, but the four channels go at once. Paeth, the longest step, has
// its own file for each kind of vector unit.
bool unfilter4(uint8_t type, const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t n) {
  U8x4 left = {0, 0, 0, 0};
  switch (type) {
    case 1:
      for (size_t i = 0; i < n; i += 4) {
        left += load4(in + i);
        std::memcpy(out + i, &left, 4);
      }
      return true;
    case 3:
      for (size_t i = 0; i < n; i += 4) {
        const I16x4 average = (wide(left) + wide(load4(prev + i))) >> 1;
        left = load4(in + i) + __builtin_convertvector(average, U8x4);
        std::memcpy(out + i, &left, 4);
      }
      return true;
    case 4:
      unfilterPaeth4(in, out, prev, n);
      return true;
    default:
      return false;
  }
}

bool unfilter(uint8_t type, const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t n,
              size_t bpp) {
  if (bpp == 4 && (type == 1 || type == 3 || type == 4)) return unfilter4(type, in, out, prev, n);
  switch (type) {
    case 0:
      std::memmove(out, in, n);
      return true;
    case 1:
      for (size_t i = 0; i < bpp; ++i) out[i] = in[i];
      for (size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + out[i - bpp]);
      return true;
    case 2: {
      // Up has no dependence along the row: sixteen bytes a step.
      size_t i = 0;
      for (; i + 16 <= n; i += 16) {
        U8x16 v, up;
        std::memcpy(&v, in + i, sizeof v);
        std::memcpy(&up, prev + i, sizeof up);
        v += up;
        std::memcpy(out + i, &v, sizeof v);
      }
      for (; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + prev[i]);
      return true;
    }
    case 3:
      for (size_t i = 0; i < bpp; ++i) out[i] = static_cast<uint8_t>(in[i] + (prev[i] >> 1));
      for (size_t i = bpp; i < n; ++i)
        out[i] = static_cast<uint8_t>(in[i] + ((out[i - bpp] + prev[i]) >> 1));
      return true;
    case 4:
      for (size_t i = 0; i < bpp; ++i) out[i] = static_cast<uint8_t>(in[i] + prev[i]);
      for (size_t i = bpp; i < n; ++i)
        out[i] = static_cast<uint8_t>(in[i] + paeth(out[i - bpp], prev[i], prev[i - bpp]));
      return true;
    default:
      return false;
  }
}

// Decodes, or with keepPixels unset only checks that every row inflates and has a valid filter.
FastPng decodeFast(std::span<const uint8_t> bytes, bool keepPixels) {
  // Signature, IHDR and its fields.
  if (bytes.size() < 8 + 25 || loadBe32(bytes.data() + 8) != 13 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
    return {FastPng::kNotHandled, std::nullopt};
  const uint8_t* ihdr = bytes.data() + 16;
  const uint32_t w = loadBe32(ihdr), h = loadBe32(ihdr + 4);
  const uint8_t depth = ihdr[8], colorType = ihdr[9], interlace = ihdr[12];
  if (loadBe32(bytes.data() + 29) != libdeflate_crc32(0, bytes.data() + 12, 17))
    return {FastPng::kBroken, std::nullopt};
  if (!plausibleSize(w, h, bytes.size())) return {FastPng::kBroken, std::nullopt};
  size_t channels;
  switch (colorType) {
    case 0:
      channels = 1;
      break;
    case 2:
      channels = 3;
      break;
    case 4:
      channels = 2;
      break;
    case 6:
      channels = 4;
      break;
    default:
      return {FastPng::kNotHandled, std::nullopt};
  }
  if (depth != 8 || interlace != 0 || ihdr[10] != 0 || ihdr[11] != 0)
    return {FastPng::kNotHandled, std::nullopt};

  // Gather the IDAT chunks, checking every length and checksum; a tRNS chunk needs libpng.
  std::vector<std::span<const uint8_t>> idat;
  size_t idatTotal = 0;
  bool ended = false;
  for (size_t at = 33; at < bytes.size() && !ended;) {
    const std::optional<PngChunk> chunk = pngChunkAt(bytes, at);
    if (!chunk || !chunk->whole) return {FastPng::kBroken, std::nullopt};
    const bool critical = !(chunk->type[0] & 0x20);
    if (chunk->is("IDAT") || chunk->is("IEND") || critical) {
      if (chunk->storedCrc() != libdeflate_crc32(0, chunk->type, chunk->length + 4))
        return {FastPng::kBroken, std::nullopt};
    }
    if (chunk->is("IDAT")) {
      idat.push_back(chunk->data());
      idatTotal += chunk->length;
    } else if (chunk->is("IEND")) {
      ended = true;
    } else if (chunk->is("tRNS") || critical) {
      return {FastPng::kNotHandled, std::nullopt};
    }
    at = chunk->next;
  }
  if (idat.empty()) return {FastPng::kBroken, std::nullopt};

  std::unique_ptr<uint8_t[]> joined;
  const uint8_t* stream = idat[0].data();
  if (idat.size() > 1) {
    joined = std::make_unique_for_overwrite<uint8_t[]>(idatTotal);
    size_t at = 0;
    for (auto part : idat) {
      std::memcpy(joined.get() + at, part.data(), part.size());
      at += part.size();
    }
    stream = joined.get();
  }
  const size_t rowBytes = size_t(w) * channels;
  const size_t rawSize = (rowBytes + 1) * h;
  // Deflate expands at most 1032-fold; a file that cannot hold its declared pixels is refused
  // before the buffer for them is made.
  if (rawSize / kMaxDeflateRatio > idatTotal) return {FastPng::kBroken, std::nullopt};
  // RGBA rows are unfiltered and moved down over their filter bytes in place, so the inflated
  // buffer becomes the picture; other layouts are expanded into a buffer of their own.
  const bool inPlace = channels == 4;
  // Prefaulted only when the data is plausibly enough for it: icons compress a few times over,
  // a file that claims far more than that gets pages only as inflating reaches them.
  const bool plausible = rawSize / kPlausibleRatio <= idatTotal;
  PixelBuffer raw = allocateArray<uint8_t>(rawSize, false, plausible);
  if (!raw) return {FastPng::kBroken, std::nullopt};
  Decompressor inflater(libdeflate_alloc_decompressor());
  if (!inflater) return {FastPng::kBroken, std::nullopt};
  size_t produced = 0;
  if (libdeflate_zlib_decompress(inflater.get(), stream, idatTotal, raw.get(), rawSize,
                                 &produced) != LIBDEFLATE_SUCCESS ||
      produced != rawSize)
    return {FastPng::kBroken, std::nullopt};

  if (!keepPixels) {
    for (uint32_t y = 0; y < h; ++y)
      if (raw[y * (rowBytes + 1)] > 4) return {FastPng::kBroken, std::nullopt};
    return {FastPng::kDecoded, std::nullopt, static_cast<int>(w), static_cast<int>(h)};
  }
  PixelBuffer expanded;
  if (!inPlace) {
    expanded = allocatePixels(static_cast<int>(w), static_cast<int>(h));
    if (!expanded) return {FastPng::kBroken, std::nullopt};
  }
  std::vector<uint8_t> zero(rowBytes, 0);
  const uint8_t* prev = zero.data();
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = raw.get() + y * (rowBytes + 1);
    const uint8_t* in = row + 1;
    // RGBA rows are unfiltered straight into their final place, y + 1 bytes before their
    // filtered bytes; the next row's output starts past this row's, so it never overwrites it.
    // Other layouts are unfiltered in place and expanded from there.
    uint8_t* unfiltered = inPlace ? raw.get() + size_t(y) * rowBytes : row + 1;
    if (!unfilter(row[0], in, unfiltered, prev, rowBytes, channels))
      return {FastPng::kBroken, std::nullopt};
    prev = unfiltered;
    uint8_t* out = (inPlace ? raw.get() : expanded.get()) + size_t(y) * w * 4;
    switch (channels) {
      case 4:
        break;
      case 3:
        for (uint32_t x = 0; x < w; ++x, in += 3, out += 4)
          out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 0xFF;
        break;
      case 2:
        for (uint32_t x = 0; x < w; ++x, in += 2, out += 4)
          out[0] = out[1] = out[2] = in[0], out[3] = in[1];
        break;
      default:
        for (uint32_t x = 0; x < w; ++x, ++in, out += 4)
          out[0] = out[1] = out[2] = in[0], out[3] = 0xFF;
        break;
    }
  }
  PixelBuffer pixels = inPlace ? std::move(raw) : std::move(expanded);
  return {FastPng::kDecoded,
          RasterImage(static_cast<int>(w), static_cast<int>(h), std::move(pixels)),
          static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace

FastPng tryDecodePngFast(std::span<const uint8_t> bytes) { return decodeFast(bytes, true); }

FastPng tryCheckPngFast(std::span<const uint8_t> bytes) { return decodeFast(bytes, false); }

}  // namespace platform
