#pragma once
// Internal to png_filter*.cpp: row filtering written once and compiled by each implementation
// with its own instructions. Everything here has internal linkage, so that the copies made for
// different instruction sets never stand in for one another at link time, and is inlined into
// the implementation's entry point, whose instructions it is then vectorised for.
#include <cstring>
#include <memory>
#include <vector>

#include "platform/codecs/raster_image.h"

namespace platform {
namespace {

// Filter type bytes of Sub, Up and Paeth, the filters tried besides None. Average almost never
// gives a smaller file than the best of these, and trying it costs a tenth of the encoding.
constexpr uint8_t kTriedFilters[] = {1, 2, 4};

// Writes Sub, Up and Paeth of one row into trial[0..2] (n bytes each). row and prev are preceded
// by kBpp zero bytes, so every loop below is branch-free and the compiler vectorises it.
template <size_t kBpp>
[[gnu::always_inline]] inline void filterRow(const uint8_t* row, const uint8_t* prev, size_t n,
                                             uint8_t* trial[3]) {
  const uint8_t* left = row - kBpp;
  const uint8_t* upLeft = prev - kBpp;
  for (size_t i = 0; i < n; ++i) trial[0][i] = static_cast<uint8_t>(row[i] - left[i]);
  for (size_t i = 0; i < n; ++i) trial[1][i] = static_cast<uint8_t>(row[i] - prev[i]);
  // 16-bit lanes: the compiler packs more bytes per vector than in 32-bit ones.
  for (size_t i = 0; i < n; ++i) {
    const int16_t a = left[i], b = prev[i], c = upLeft[i];
    int16_t pa = static_cast<int16_t>(b - c), pb = static_cast<int16_t>(a - c);
    int16_t pc = static_cast<int16_t>(pa + pb);
    pa = static_cast<int16_t>(pa < 0 ? -pa : pa);
    pb = static_cast<int16_t>(pb < 0 ? -pb : pb);
    pc = static_cast<int16_t>(pc < 0 ? -pc : pc);
    const int16_t predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    trial[2][i] = static_cast<uint8_t>(row[i] - predicted);
  }
}

// filterPngRows for kBpp bytes per pixel, with Cost(v, n) the sum of the magnitudes of n bytes.
template <size_t kBpp, typename Cost>
[[gnu::always_inline]] inline void filterRowsWith(const RasterImage& image, int first, int last,
                                                  uint8_t* out, Cost cost) {
  const size_t w = static_cast<size_t>(image.width()), rowBytes = w * kBpp;
  auto trials = std::make_unique_for_overwrite<uint8_t[]>(rowBytes * 3);
  uint8_t* trial[3];
  for (int t = 0; t < 3; ++t) trial[t] = trials.get() + t * rowBytes;
  // Two padded rows, the current and the previous, each after kBpp zero bytes.
  std::vector<uint8_t> padded(2 * (rowBytes + kBpp), 0);
  uint8_t* cur = padded.data() + kBpp;
  uint8_t* prev = padded.data() + rowBytes + 2 * kBpp;
  const uint8_t* px = image.rgba().data();
  const auto load = [&](int y, uint8_t* row) {
    const uint8_t* in = px + static_cast<size_t>(y) * w * 4;
    if constexpr (kBpp == 4) {
      std::memcpy(row, in, rowBytes);
    } else {
      for (size_t x = 0; x < w; ++x) std::memcpy(row + x * kBpp, in + x * 4, kBpp);
    }
  };
  if (first > 0) load(first - 1, prev);
  for (int y = first; y < last; ++y, out += rowBytes + 1) {
    load(y, cur);
    filterRow<kBpp>(cur, prev, rowBytes, trial);
    // None first, so that it wins ties: it suits pictures of few colours.
    const uint8_t* best = cur;
    uint8_t bestFilter = 0;
    uint32_t bestCost = cost(cur, rowBytes);
    for (int t = 0; t < 3; ++t) {
      const uint32_t c = cost(trial[t], rowBytes);
      if (c < bestCost) bestCost = c, best = trial[t], bestFilter = kTriedFilters[t];
    }
    out[0] = bestFilter;
    std::memcpy(out + 1, best, rowBytes);
    std::swap(cur, prev);
  }
}

}  // namespace
}  // namespace platform
