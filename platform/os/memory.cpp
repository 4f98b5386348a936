#include "platform/os/memory.h"

#include <fcntl.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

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

struct Mapping {
  void* start;
  size_t length;
};

// A fresh zeroed mapping of at least `length` bytes. A block the caller fills whole, of 2 MiB or
// more, is aligned to 2 MiB and its whole 2 MiB stretches are asked to be backed by huge pages,
// which a run of fresh buffers faults in 512 times fewer; the rest has small pages, so a block
// costs no more memory than its bytes. The advice is only advice: where it is not taken the
// pages are small.
std::optional<Mapping> mapFresh(size_t length, bool prefault) {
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
      return Mapping{block, length};
    }
  }
  // Prefaulting makes the pages writable in one call rather than one fault at a time (twice
  // where a page is read before it is written).
  void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | (prefault ? kPopulate : 0), -1, 0);
  if (mapped == MAP_FAILED) return std::nullopt;
  return Mapping{mapped, length};
}

}  // namespace

void* allocateBlock(size_t bytes, bool zeroed, bool prefault) {
  if (bytes < kLargeBlock)
    return zeroed ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (bytes > SIZE_MAX - kPage) return nullptr;
  // Fresh mappings are zero pages already.
  const std::optional<Mapping> block = mapFresh(roundUp(bytes, kPage), prefault);
  if (!block) return nullptr;
  // Under AddressSanitizer the rest of the last page is poisoned, so that an access past the
  // bytes asked for is reported as it would be for the system allocator; elsewhere this does
  // nothing.
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(block->start) + bytes, block->length - bytes);
  return block->start;
}

void freeBlock(void* block, size_t bytes) {
  if (!block) return;
  if (bytes < kLargeBlock) {
    std::free(block);
    return;
  }
  const size_t length = roundUp(bytes, kPage);
  ASAN_UNPOISON_MEMORY_REGION(block, length);
  munmap(block, length);
}

}  // namespace platform
