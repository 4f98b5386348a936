// A small PNG writer: 8-bit RGBA or RGB, adaptive per-row filters, one zlib stream from libdeflate.
#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/codecs/byte_order.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/deflate_join.h"
#include "platform/codecs/row_cost.h"
#include "platform/codecs/signatures.h"
#include "platform/os/handle.h"
#include "platform/os/parallel.h"

namespace platform {
namespace {

constexpr size_t kMaxChunkData = 1u << 30;

using Compressor = Handle<libdeflate_compressor, libdeflate_free_compressor>;

void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
  appendBe32(out, static_cast<uint32_t>(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  appendBe32(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

// The filters tried for each row: Sub, Up and Paeth. On real icons None and Average almost never
// give a smaller file than the best of these, and trying them costs a third of the encoding.
constexpr uint8_t kFilters[] = {1, 2, 4};

// Writes filter kFilters[t] of one row into trial[t] (n bytes each). row and prev are preceded
// by kBpp zero bytes, so every loop below is branch-free and the compiler vectorises it.
template <size_t kBpp>
void filterRow(const uint8_t* row, const uint8_t* prev, size_t n, uint8_t* trial[3]) {
  const uint8_t* left = row - kBpp;
  const uint8_t* upLeft = prev - kBpp;
  for (size_t i = 0; i < n; ++i) trial[0][i] = static_cast<uint8_t>(row[i] - left[i]);
  for (size_t i = 0; i < n; ++i) trial[1][i] = static_cast<uint8_t>(row[i] - prev[i]);
  // 16-bit lanes: the compiler packs eight bytes per vector instead of four.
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

// Filters rows [first, last) of the picture into out, each row its filter byte and bytes.
template <size_t kBpp>
void filterRows(const RasterImage& image, int first, int last, uint8_t* out) {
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
    std::swap(cur, prev);
    int best = 0;
    uint32_t bestCost = UINT32_MAX;
    for (int t = 0; t < 3; ++t) {
      const uint32_t c = filteredRowCost(trial[t], rowBytes);
      if (c < bestCost) bestCost = c, best = t;
    }
    out[0] = kFilters[best];
    std::memcpy(out + 1, trial[best], rowBytes);
  }
}

// Rows are filtered and compressed in bands of about this many bytes, each band by a thread of
// its own where the machine has cores for it. The bands follow from the picture's size alone,
// never from the machine, so a picture gives the same bytes everywhere.
constexpr size_t kBandBytes = 512 * 1024;

struct Band {
  int first = 0, last = 0;
  std::unique_ptr<uint8_t[]> deflated;
  size_t size = 0;
};

// The zlib header libdeflate writes for the level: deflate with a 32 KiB window, the level's
// class and the check bits.
uint8_t zlibLevelByte(int level) {
  return level < 2 ? 0x01 : level < 6 ? 0x5E : level == 6 ? 0x9C : 0xDA;
}

// kBpp 4 writes RGBA, 3 the colour samples alone.
template <size_t kBpp>
std::optional<std::vector<uint8_t>> encode(const RasterImage& image, double nominalWidth,
                                           double nominalHeight) {
  const int w = image.width(), h = image.height();
  if (w < 1 || h < 1 || w > kLimits.maxPictureEdge || h > kLimits.maxPictureEdge)
    return std::nullopt;
  if (!(nominalWidth > 0) || !(nominalHeight > 0)) return std::nullopt;
  const size_t rowBytes = static_cast<size_t>(w) * kBpp;
  const size_t filteredSize = (rowBytes + 1) * h;
  auto filtered = allocateArray<uint8_t>(filteredSize, false, true);
  if (!filtered) return std::nullopt;

  const size_t bandCount = std::clamp<size_t>(filteredSize / kBandBytes, 1, static_cast<size_t>(h));
  std::vector<Band> bands(bandCount);
  for (size_t i = 0; i < bandCount; ++i) {
    bands[i].first = static_cast<int>(h * i / bandCount);
    bands[i].last = static_cast<int>(h * (i + 1) / bandCount);
  }
  forEachInParallel(bandCount, hardwareThreads(), [&](size_t i) {
    Band& band = bands[i];
    uint8_t* start = filtered.get() + band.first * (rowBytes + 1);
    const size_t size = static_cast<size_t>(band.last - band.first) * (rowBytes + 1);
    try {
      filterRows<kBpp>(image, band.first, band.last, start);
      // One compressor per thread, made once: its tables are large and a run encodes several.
      thread_local Compressor compressor;
      if (!compressor) compressor.reset(libdeflate_alloc_compressor(kPngDeflateLevel));
      if (!compressor) return;
      const size_t bound = libdeflate_deflate_compress_bound(compressor.get(), size);
      // Only the start of this buffer is written; untouched pages cost nothing.
      band.deflated = std::make_unique_for_overwrite<uint8_t[]>(bound);
      band.size =
          libdeflate_deflate_compress(compressor.get(), start, size, band.deflated.get(), bound);
    } catch (const std::bad_alloc&) {
      band.size = 0;
    }
  });

  std::vector<uint8_t> zlib = {0x78, zlibLevelByte(kPngDeflateLevel)};
  for (size_t i = 0; i < bandCount; ++i) {
    if (bands[i].size == 0) return std::nullopt;
    if (!appendDeflateStream(zlib, {bands[i].deflated.get(), bands[i].size}, i + 1 == bandCount))
      return std::nullopt;
    bands[i].deflated.reset();
  }
  appendBe32(zlib, libdeflate_adler32(1, filtered.get(), filteredSize));
  const size_t zlibSize = zlib.size();

  std::vector<uint8_t> out;
  out.reserve(zlibSize + 128);
  out.insert(out.end(), std::begin(kPngSignature), std::end(kPngSignature));
  std::vector<uint8_t> header;
  appendBe32(header, static_cast<uint32_t>(w));
  appendBe32(header, static_cast<uint32_t>(h));
  // 8-bit RGBA or RGB, deflate, adaptive, no interlace
  header.insert(header.end(), {8, kBpp == 4 ? uint8_t(6) : uint8_t(2), 0, 0, 0});
  putChunk(out, "IHDR", header.data(), header.size());
  // Pixels per metre at 72 points per inch: one pixel per point gives 2835.
  std::vector<uint8_t> phys;
  appendBe32(phys, static_cast<uint32_t>(std::lround(w / nominalWidth * 72 / 0.0254)));
  appendBe32(phys, static_cast<uint32_t>(std::lround(h / nominalHeight * 72 / 0.0254)));
  phys.push_back(1);
  putChunk(out, "pHYs", phys.data(), phys.size());
  for (size_t at = 0; at < zlibSize; at += kMaxChunkData)
    putChunk(out, "IDAT", zlib.data() + at, std::min(kMaxChunkData, zlibSize - at));
  putChunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace

std::optional<std::vector<uint8_t>> encodePng(const RasterImage& image, double nominalWidth,
                                              double nominalHeight) {
  return encode<4>(image, nominalWidth, nominalHeight);
}

std::optional<std::vector<uint8_t>> encodePngOpaque(const RasterImage& image, double nominalWidth,
                                                    double nominalHeight) {
  return encode<3>(image, nominalWidth, nominalHeight);
}

}  // namespace platform
