// PNG files of grey pictures (colour types 0 and 4), for pictures that must keep a grey colour
// type. Such pictures are few and small, so rows are filtered here one at a time, without the
// RGB encoder's bands and threads.
#include <libdeflate.h>

#include <cstdlib>
#include <new>

#include "platform/codecs/codecs.h"
#include "platform/codecs/png_write.h"
#include "platform/os/handle.h"

namespace platform {
namespace {

using Compressor = Handle<libdeflate_compressor, libdeflate_free_compressor>;

uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One row filtered into out (its filter byte first): the one of None, Sub, Up and Paeth whose
// bytes have the least sum of magnitudes, as the RGB encoder chooses.
void filterRow(const uint8_t* row, const uint8_t* above, size_t size, size_t bpp, uint8_t* out,
               std::vector<uint8_t>& trial) {
  uint64_t best = UINT64_MAX;
  for (uint8_t filter = 0; filter < 5; ++filter) {
    if (filter == 3) continue;  // Average: never chosen by the RGB encoder either
    trial.assign(size, 0);
    uint64_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
      const int left = i >= bpp ? row[i - bpp] : 0, up = above ? above[i] : 0,
                upLeft = above && i >= bpp ? above[i - bpp] : 0;
      const uint8_t predicted = filter == 0   ? 0
                                : filter == 1 ? static_cast<uint8_t>(left)
                                : filter == 2 ? static_cast<uint8_t>(up)
                                              : paeth(left, up, upLeft);
      trial[i] = static_cast<uint8_t>(row[i] - predicted);
      sum += trial[i] < 128 ? trial[i] : 256 - trial[i];
    }
    if (sum < best) {
      best = sum;
      out[0] = filter;
      std::copy(trial.begin(), trial.end(), out + 1);
    }
  }
}

}  // namespace

std::optional<std::vector<uint8_t>> encodePngGrey(const RasterImage& image, double nominalWidth,
                                                  double nominalHeight, bool alpha) {
  const int w = image.width(), h = image.height();
  if (w < 1 || h < 1 || w > kLimits.maxPictureEdge || h > kLimits.maxPictureEdge ||
      !(nominalWidth > 0) || !(nominalHeight > 0))
    return std::nullopt;
  try {
    const size_t bpp = alpha ? 2 : 1, rowBytes = size_t(w) * bpp;
    std::vector<uint8_t> filtered((rowBytes + 1) * size_t(h));
    std::vector<uint8_t> row(rowBytes), above(rowBytes), trial;
    const std::span<const uint8_t> rgba = image.rgba();
    for (int y = 0; y < h; ++y) {
      const uint8_t* pixel = rgba.data() + size_t(y) * size_t(w) * 4;
      for (size_t x = 0; x < size_t(w); ++x, pixel += 4) {
        // Rec. 709 luma in 16-bit fixed point, the weights summing to 65536, so that a grey
        // pixel (R = G = B) keeps its level exactly.
        row[x * bpp] = static_cast<uint8_t>(
            (13933 * pixel[0] + 46871 * pixel[1] + 4732 * pixel[2] + 32768) >> 16);
        if (alpha) row[x * bpp + 1] = pixel[3];
      }
      filterRow(row.data(), y ? above.data() : nullptr, rowBytes, bpp,
                filtered.data() + size_t(y) * (rowBytes + 1), trial);
      row.swap(above);
    }
    const Compressor compressor(libdeflate_alloc_compressor(9));
    if (!compressor) return std::nullopt;
    std::vector<uint8_t> zlib(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
    const size_t written = libdeflate_zlib_compress(compressor.get(), filtered.data(),
                                                    filtered.size(), zlib.data(), zlib.size());
    if (written == 0) return std::nullopt;
    zlib.resize(written);

    std::vector<uint8_t> out =
        pngHead(w, h, alpha ? uint8_t(4) : uint8_t(0), nominalWidth, nominalHeight);
    appendPngChunk(out, "IDAT", zlib);
    appendPngChunk(out, "IEND", {});
    return out;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace platform
