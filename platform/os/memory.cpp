#include "platform/os/memory.h"

#include <fcntl.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace platform {
namespace {

constexpr size_t kLargeBlock = size_t(1) << 20;
constexpr size_t kPage = 4096;
constexpr size_t kHugePage = size_t(2) << 20;
// What the system offers of these; 0 or -1 where it has not got them.
#ifdef MAP_POPULATE
constexpr int kPopulate = MAP_POPULATE;
#else
constexpr int kPopulate = 0;
#endif
#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
constexpr int kAdviseHuge = MADV_HUGEPAGE, kAdvisePopulate = MADV_POPULATE_WRITE;
#else
constexpr int kAdviseHuge = -1, kAdvisePopulate = -1;
#endif

size_t roundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

// Whether huge pages come at once: a fault in a huge-page region that finds no free 2 MiB block
// stalls in compaction for tens of milliseconds, far more than small pages cost. The kernel's
// free lists (/proc/buddyinfo, one line per zone, free blocks per order from 0) must hold room
// for several runs' worth of them, else the blocks get small pages. Read once, without
// allocating.
bool hugePagesAtOnce() {
  static const bool atOnce = [] {
    if (kAdviseHuge < 0) return false;
    const int fd = ::open("/proc/buddyinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[4096];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return false;
    text[n] = '\0';
    constexpr int kHugeOrder = 9;   // 2^9 small pages
    constexpr size_t kWanted = 64;  // 128 MiB
    size_t free2MiB = 0;
    for (const char* line = text; *line;) {
      const char* zone = std::strstr(line, "zone");
      const char* end = std::strchr(line, '\n');
      if (!end) end = line + std::strlen(line);
      if (zone && zone < end) {
        const char* p = zone + 4;
        while (p < end && *p == ' ') ++p;
        while (p < end && *p != ' ') ++p;  // the zone's name
        for (int order = 0; p < end; ++order) {
          char* next = nullptr;
          const unsigned long count = std::strtoul(p, &next, 10);
          if (next == p) break;
          if (order >= kHugeOrder) free2MiB += count << (order - kHugeOrder);
          p = next;
        }
      }
      line = *end ? end + 1 : end;
    }
    return free2MiB >= kWanted;
  }();
  return atOnce;
}

struct Block {
  void* start;
  size_t length;
};

// A fresh zeroed mapping of at least `length` bytes. A block the caller fills whole, of 2 MiB or
// more, is aligned to 2 MiB and its whole 2 MiB stretches are asked to be backed by huge pages,
// which a run of fresh buffers faults in 512 times fewer; the rest has small pages, so a block
// costs no more memory than its bytes. The advice is only advice: where it is not taken the
// pages are small.
std::optional<Block> mapFresh(size_t length, bool prefault) {
  if (prefault && length >= kHugePage && hugePagesAtOnce()) {
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
      const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
      const uintptr_t start = roundUp(base, kHugePage);
      if (start > base) munmap(raw, start - base);
      munmap(reinterpret_cast<void*>(start + length), base + kHugePage - start);
      void* block = reinterpret_cast<void*>(start);
      madvise(block, length / kHugePage * kHugePage, kAdviseHuge);
      madvise(block, length, kAdvisePopulate);
      return Block{block, length};
    }
  }
  // Prefaulting makes the pages writable in one call rather than one fault at a time (twice
  // where a page is read before it is written).
  void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | (prefault ? kPopulate : 0), -1, 0);
  if (mapped == MAP_FAILED) return std::nullopt;
  return Block{mapped, length};
}

// Large blocks, mapped from the system and kept when freed, for reuse. Few are live at once in
// a run (a decoded picture, its halvings, a canvas, an encoder's buffers), so a few kept blocks
// are enough; the smallest is given back when more are freed. Under AddressSanitizer the part of
// a lent block past the bytes asked for, and every kept block, are poisoned, so that overflows
// and uses after free are reported as they would be for the system allocator; elsewhere the
// poisoning calls do nothing.
class BlockCache {
 public:
  // A block of at least `length` bytes, its first `bytes` usable: the smallest kept one that
  // fits, else a new mapping.
  BlockCache() { kept_.reserve(kKept + 1); }

  void* take(size_t bytes, size_t length, bool prefault, bool* fresh) {
    std::lock_guard lock(mutex_);
    // Room for the new loan first: giving a block back runs in a deleter and must not allocate,
    // and a block is never left neither lent nor kept.
    if (lent_.size() == lent_.capacity()) {
      try {
        lent_.reserve(lent_.size() + 8);
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    }
    Block* best = nullptr;
    for (Block& b : kept_)
      if (b.length >= length && (!best || b.length < best->length)) best = &b;
    if (best) {
      Block block = *best;
      *best = kept_.back();
      kept_.pop_back();
      lent_.push_back(block);
      lend(block, bytes);
      return block.start;
    }
    const std::optional<Block> mapped = mapFresh(length, prefault);
    if (!mapped) return nullptr;
    *fresh = true;
    lent_.push_back(*mapped);
    lend(lent_.back(), bytes);
    return mapped->start;
  }
  void give(void* start) {
    std::lock_guard lock(mutex_);
    for (Block& b : lent_) {
      if (b.start != start) continue;
      const Block block = b;
      b = lent_.back();
      lent_.pop_back();
      kept_.push_back(block);
      ASAN_POISON_MEMORY_REGION(block.start, block.length);
      break;
    }
    if (kept_.size() > kKept) {
      auto smallest = std::min_element(kept_.begin(), kept_.end(),
                                       [](auto& x, auto& y) { return x.length < y.length; });
      ASAN_UNPOISON_MEMORY_REGION(smallest->start, smallest->length);
      munmap(smallest->start, smallest->length);
      *smallest = kept_.back();
      kept_.pop_back();
    }
  }

 private:
  static constexpr size_t kKept = 3;
  static void lend(const Block& block, size_t bytes) {
    ASAN_UNPOISON_MEMORY_REGION(block.start, bytes);
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block.start) + bytes, block.length - bytes);
  }
  std::mutex mutex_;
  std::vector<Block> kept_, lent_;
};

// Never destroyed: pictures held by static objects are freed after every other static is gone.
BlockCache& cache() {
  static BlockCache* instance = new BlockCache;
  return *instance;
}

}  // namespace

void* allocateBlock(size_t bytes, bool zeroed, bool prefault) {
  if (bytes < kLargeBlock)
    return zeroed ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (bytes > SIZE_MAX - kPage) return nullptr;
  bool fresh = false;
  void* block = cache().take(bytes, roundUp(bytes, kPage), prefault, &fresh);
  // New mappings are zero pages already; only reused blocks need clearing.
  if (block && zeroed && !fresh) std::memset(block, 0, bytes);
  return block;
}

void freeBlock(void* block, size_t bytes) {
  if (!block) return;
  if (bytes < kLargeBlock) {
    std::free(block);
    return;
  }
  cache().give(block);
}

}  // namespace platform
