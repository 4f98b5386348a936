// A small PNG writer: 8-bit RGBA or RGB, adaptive per-row filters, one zlib stream from libdeflate.
#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/codecs/byte_order.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/deflate_join.h"
#include "platform/codecs/png_filter.h"
#include "platform/codecs/png_write.h"
#include "platform/codecs/signatures.h"
#include "platform/os/handle.h"
#include "platform/os/parallel.h"

namespace platform {
namespace {

constexpr size_t kMaxChunkData = 1u << 30;

using Compressor = Handle<libdeflate_compressor, libdeflate_free_compressor>;

// Each band is compressed at kLevel. A band that compresses less than 4 to 1 (a photograph, a
// small detailed picture) is compressed again at kDenseLevel and the smaller kept: on such bytes
// libdeflate's faster levels fall behind zlib's level 6, and in an icon such bands are few and
// small. One that compresses less than 5 to 4 is noise to every level and is left as it is.
constexpr int kLevel = 5, kDenseLevel = 8;
bool worthCompressingAgain(size_t compressed, size_t size) {
  return compressed * 4 > size && compressed * 5 < size * 4;
}

// Rows are filtered and compressed in bands of about this many bytes, the bands of all the
// pictures encoded together spread over the machine's cores. The bands follow from a picture's
// size alone, never from the machine or the other pictures, so a picture gives the same bytes
// everywhere.
constexpr size_t kBandBytes = 512 * 1024;

struct Band {
  int first = 0, last = 0;
  std::vector<uint8_t> deflated;  // empty until compressed, and when that failed
  uint32_t adler = 1;             // of the band's filtered bytes
};

}  // namespace

struct PendingPng::Job {
  Job(const RasterImage& picture, double width, double height, size_t bytesPerPixel)
      : image(picture), nominalWidth(width), nominalHeight(height), bpp(bytesPerPixel) {}
  RasterImage image;  // shares the picture's pixels
  double nominalWidth, nominalHeight;
  size_t bpp, rowBytes = 0;
  std::vector<Band> bands;  // none when the picture cannot be encoded
  std::atomic<size_t> bandsLeft{0};
  bool taken = false;
};

namespace {

using Job = PendingPng::Job;

// The Adler-32 of two byte strings one after the other, from theirs and the second's length.
uint32_t combineAdler32(uint32_t first, uint32_t second, size_t secondLength) {
  constexpr uint32_t kBase = 65521;
  const uint32_t rem = static_cast<uint32_t>(secondLength % kBase);
  uint32_t sum1 = first & 0xFFFF;
  uint32_t sum2 = static_cast<uint32_t>((uint64_t{rem} * sum1) % kBase);
  sum1 += (second & 0xFFFF) + kBase - 1;
  sum2 += (first >> 16) + (second >> 16) + kBase - rem;
  if (sum1 >= kBase) sum1 -= kBase;
  if (sum1 >= kBase) sum1 -= kBase;
  if (sum2 >= 2 * kBase) sum2 -= 2 * kBase;
  if (sum2 >= kBase) sum2 -= kBase;
  return sum2 << 16 | sum1;
}

// What a thread that compresses keeps from band to band: libdeflate's compressors (their tables
// are large) and the output buffers.
struct ThreadState {
  Compressor normal, dense;
  std::vector<uint8_t> deflated, denser;
};

// This thread's state, made on its first band; null when memory runs out. The states are owned
// by one list for the process rather than by thread_local objects with destructors, whose
// registration glibc cannot fail gracefully: without memory for it, it ends the process.
ThreadState* threadState() {
  thread_local ThreadState* mine = nullptr;
  if (mine) return mine;
  // Never destroyed: a helper thread may still be compressing while the process exits.
  static auto* listed = new std::mutex;
  static auto* states = new std::vector<std::unique_ptr<ThreadState>>;
  try {
    auto state = std::make_unique<ThreadState>();
    const std::lock_guard<std::mutex> lock(*listed);
    states->push_back(std::move(state));
    mine = states->back().get();
  } catch (const std::bad_alloc&) {
  }
  return mine;
}

// libdeflate's compressor for the level, one per thread and level, made once. Null when it
// cannot be made.
libdeflate_compressor* compressorFor(ThreadState& state, int level) {
  Compressor& compressor = level == kLevel ? state.normal : state.dense;
  if (!compressor) compressor.reset(libdeflate_alloc_compressor(level));
  return compressor.get();
}

// Filters and compresses one band into band.deflated; leaves it empty on failure. The filtered
// rows live only while the band is compressed, so memory grows with the cores, not the pictures.
void compressBand(const Job& job, Band& band) {
  const size_t size = static_cast<size_t>(band.last - band.first) * (job.rowBytes + 1);
  try {
    auto filtered = std::make_unique_for_overwrite<uint8_t[]>(size);
    filterPngRows(job.image, job.bpp, band.first, band.last, filtered.get());
    band.adler = libdeflate_adler32(1, filtered.get(), size);
    ThreadState* state = threadState();
    if (!state) return;
    libdeflate_compressor* compressor = compressorFor(*state, kLevel);
    if (!compressor) return;
    // Output buffers reused by the thread.
    std::vector<uint8_t>& deflated = state->deflated;
    std::vector<uint8_t>& denser = state->denser;
    const size_t bound = libdeflate_deflate_compress_bound(compressor, size);
    if (deflated.size() < bound) deflated.resize(bound);
    size_t written =
        libdeflate_deflate_compress(compressor, filtered.get(), size, deflated.data(), bound);
    if (written == 0) return;
    const uint8_t* stream = deflated.data();
    if (worthCompressingAgain(written, size)) {
      // Without the second compressor the band fails, as without the first: a picture's bytes
      // never depend on what memory there was.
      libdeflate_compressor* dense = compressorFor(*state, kDenseLevel);
      if (!dense) return;
      const size_t denseBound = libdeflate_deflate_compress_bound(dense, size);
      if (denser.size() < denseBound) denser.resize(denseBound);
      const size_t again =
          libdeflate_deflate_compress(dense, filtered.get(), size, denser.data(), denseBound);
      if (again != 0 && again < written) written = again, stream = denser.data();
    }
    band.deflated.assign(stream, stream + written);
  } catch (const std::bad_alloc&) {
    band.deflated.clear();
  }
}

// The zlib header libdeflate writes for the level: deflate with a 32 KiB window, the level's
// class and the check bits.
uint8_t zlibLevelByte(int level) {
  return level < 2 ? 0x01 : level < 6 ? 0x5E : level == 6 ? 0x9C : 0xDA;
}

// The PNG file of a job whose bands are compressed.
std::optional<std::vector<uint8_t>> assemble(const Job& job) {
  std::vector<uint8_t> zlib = {0x78, zlibLevelByte(kLevel)};
  uint32_t adler = 1;
  for (size_t i = 0; i < job.bands.size(); ++i) {
    const Band& band = job.bands[i];
    if (band.deflated.empty() ||
        !appendDeflateStream(zlib, band.deflated, i + 1 == job.bands.size()))
      return std::nullopt;
    adler = combineAdler32(adler, band.adler,
                           static_cast<size_t>(band.last - band.first) * (job.rowBytes + 1));
  }
  appendBe32(zlib, adler);

  // 8-bit RGBA or RGB
  std::vector<uint8_t> out =
      pngHead(job.image.width(), job.image.height(), job.bpp == 4 ? uint8_t(6) : uint8_t(2),
              job.nominalWidth, job.nominalHeight);
  out.reserve(out.size() + zlib.size() + 64);
  for (size_t at = 0; at < zlib.size(); at += kMaxChunkData)
    appendPngChunk(out, "IDAT",
                   std::span(zlib).subspan(at, std::min(kMaxChunkData, zlib.size() - at)));
  appendPngChunk(out, "IEND", {});
  return out;
}

}  // namespace

void appendPngChunk(std::vector<uint8_t>& out, const char type[4], std::span<const uint8_t> data) {
  appendBe32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  appendBe32(out, libdeflate_crc32(0, out.data() + start, data.size() + 4));
}

std::vector<uint8_t> pngHead(int width, int height, uint8_t colorType, double nominalWidth,
                             double nominalHeight) {
  std::vector<uint8_t> out(std::begin(kPngSignature), std::end(kPngSignature));
  std::vector<uint8_t> header;
  appendBe32(header, static_cast<uint32_t>(width));
  appendBe32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, colorType, 0, 0, 0});
  appendPngChunk(out, "IHDR", header);
  // Pixels per metre at 72 points per inch: one pixel per point gives 2835.
  std::vector<uint8_t> phys;
  appendBe32(phys, static_cast<uint32_t>(std::lround(width / nominalWidth * 72 / 0.0254)));
  appendBe32(phys, static_cast<uint32_t>(std::lround(height / nominalHeight * 72 / 0.0254)));
  phys.push_back(1);
  appendPngChunk(out, "pHYs", phys);
  return out;
}

std::shared_ptr<PendingPng> encodePngAhead(const PngPicture& picture) {
  try {
    const RasterImage& image = *picture.image;
    const int w = image.width(), h = image.height();
    auto job = std::make_shared<Job>(image, picture.nominalWidth, picture.nominalHeight,
                                     picture.opaque ? size_t{3} : size_t{4});
    auto pending = std::make_shared<PendingPng>(job);
    if (w < 1 || h < 1 || w > kLimits.maxPictureEdge || h > kLimits.maxPictureEdge ||
        !(picture.nominalWidth > 0) || !(picture.nominalHeight > 0))
      return pending;
    job->rowBytes = static_cast<size_t>(w) * job->bpp;
    const size_t filteredSize = (job->rowBytes + 1) * static_cast<size_t>(h);
    const size_t count = std::clamp<size_t>(filteredSize / kBandBytes, 1, static_cast<size_t>(h));
    job->bands.resize(count);
    for (size_t i = 0; i < count; ++i) {
      job->bands[i].first = static_cast<int>(h * i / count);
      job->bands[i].last = static_cast<int>(h * (i + 1) / count);
    }
    // A band that cannot be queued is compressed here, at once.
    job->bandsLeft = count;
    TaskQueue& queue = TaskQueue::shared();
    for (size_t i = 0; i < count; ++i) {
      try {
        queue.post([job, i] {
          compressBand(*job, job->bands[i]);
          --job->bandsLeft;
        });
      } catch (const std::bad_alloc&) {
        compressBand(*job, job->bands[i]);
        --job->bandsLeft;
      }
    }
    return pending;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::optional<std::vector<uint8_t>> PendingPng::take() {
  TaskQueue::shared().helpUntil([this] { return job_->bandsLeft == 0; });
  if (job_->bands.empty()) return std::nullopt;
  if (job_->taken) {
    // Its bands were given back when it was first taken: it is encoded again.
    const PngPicture again{&job_->image, job_->nominalWidth, job_->nominalHeight, job_->bpp == 3};
    const std::shared_ptr<PendingPng> redone = encodePngAhead(again);
    return redone ? redone->take() : std::nullopt;
  }
  std::optional<std::vector<uint8_t>> file;
  try {
    file = assemble(*job_);
  } catch (const std::bad_alloc&) {
  }
  // The file is the caller's now; kept, the bands would only double it while the picture lives.
  for (Band& band : job_->bands) std::vector<uint8_t>().swap(band.deflated);
  job_->taken = true;
  return file;
}

std::vector<std::optional<std::vector<uint8_t>>> encodePngs(std::span<const PngPicture> pictures) {
  // The largest first, so that no core is left with a large band at the end.
  std::vector<size_t> order(pictures.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto pixels = [&](size_t i) {
    return size_t(pictures[i].image->width()) * size_t(pictures[i].image->height());
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return pixels(a) > pixels(b); });
  std::vector<std::shared_ptr<PendingPng>> pending(pictures.size());
  for (size_t i : order) {
    pending[i] = encodePngAhead(pictures[i]);
    if (!pending[i]) throw std::bad_alloc();
  }
  std::vector<std::optional<std::vector<uint8_t>>> out(pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) out[i] = pending[i]->take();
  return out;
}

std::optional<std::vector<uint8_t>> encodePng(const RasterImage& image, double nominalWidth,
                                              double nominalHeight) {
  const PngPicture picture{&image, nominalWidth, nominalHeight, false};
  return std::move(encodePngs({&picture, 1})[0]);
}

std::optional<std::vector<uint8_t>> encodePngOpaque(const RasterImage& image, double nominalWidth,
                                                    double nominalHeight) {
  const PngPicture picture{&image, nominalWidth, nominalHeight, true};
  return std::move(encodePngs({&picture, 1})[0]);
}

}  // namespace platform
