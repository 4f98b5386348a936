#include "platform/os/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

#include "platform/os/posix_error.h"

namespace platform {
namespace {

// A file truncated by another process while it is mapped would end this one with SIGBUS at the
// first access past its new end. The handler below maps zero pages over the rest of such a
// mapping instead, so that the access is retried and reads zeros, and marks the mapping so that
// its owner discards what it read.

// One mapping in use; start 0 marks a free entry. The handler only reads these.
struct Guard {
  std::atomic<uintptr_t> start{0};
  std::atomic<size_t> length{0};  // whole pages
  std::atomic<bool> shrank{false};
};
constexpr int kGuards = 64;
Guard guards[kGuards];
std::mutex guardsLock;  // for taking and freeing entries
struct sigaction replaced {};
size_t pageSize = 4096;

void passOn(int signal, siginfo_t* info, void* context) {
  if (replaced.sa_flags & SA_SIGINFO) {
    replaced.sa_sigaction(signal, info, context);
  } else if (replaced.sa_handler != SIG_DFL && replaced.sa_handler != SIG_IGN) {
    replaced.sa_handler(signal);
  } else {
    // The default action: a fault recurs when the handler returns, a sent signal is sent again.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    if (info->si_code <= 0) ::raise(signal);
  }
}

void onBusError(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Guard& guard : guards) {
    const uintptr_t start = guard.start.load(std::memory_order_acquire);
    const size_t length = guard.length.load(std::memory_order_relaxed);
    if (start == 0 || at < start || at - start >= length) continue;
    // mmap is a plain system call, safe here although POSIX does not list it.
    const uintptr_t page = at & ~(pageSize - 1);
    if (::mmap(reinterpret_cast<void*>(page), start + length - page, PROT_READ,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      guard.shrank.store(true, std::memory_order_relaxed);
      errno = savedErrno;
      return;
    }
    break;
  }
  errno = savedErrno;
  passOn(signal, info, context);
}

void installHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    pageSize = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &replaced);
  });
}

// An entry for the mapping, or -1 when every entry is taken.
int takeGuard(void* start, size_t size) {
  installHandler();
  const std::lock_guard<std::mutex> hold(guardsLock);
  for (int i = 0; i < kGuards; ++i) {
    if (guards[i].start.load(std::memory_order_relaxed) != 0) continue;
    guards[i].shrank.store(false, std::memory_order_relaxed);
    guards[i].length.store((size + pageSize - 1) & ~(pageSize - 1), std::memory_order_relaxed);
    guards[i].start.store(reinterpret_cast<uintptr_t>(start), std::memory_order_release);
    return i;
  }
  return -1;
}

void freeGuard(int i) {
  const std::lock_guard<std::mutex> hold(guardsLock);
  guards[i].start.store(0, std::memory_order_release);
}

}  // namespace

MappedFile MappedFile::holding(std::vector<uint8_t> bytes) {
  MappedFile file;
  file.read_ = std::move(bytes);
  return file;
}

Result<MappedFile> MappedFile::open(const std::string& path, uint64_t maxBytes) {
  uint64_t size = 0;
  Result<Fd> opened = openRegularFile(path, size);
  if (!opened.ok()) return opened.error();
  const Fd& fd = opened.value();
  if (size > maxBytes || size > SIZE_MAX) return posixError(EFBIG, "too large: " + path);
  MappedFile file;
  if (size > kReadWholeBytes) {
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (map == MAP_FAILED) return posixError(errno, "could not map " + path);
    const int guard = takeGuard(map, size);
    if (guard >= 0) {
      file.map_ = map;
      file.size_ = size;
      file.guard_ = guard;
      return file;
    }
    // No entry left to guard the mapping with: the file is read instead.
    ::munmap(map, size);
  }
  file.read_.resize(static_cast<size_t>(size));
  if (Result<void> error = readInto(fd.get(), file.read_, path); !error.ok()) return error.error();
  return file;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : read_(std::move(other.read_)),
      map_(std::exchange(other.map_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      guard_(std::exchange(other.guard_, -1)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    release();
    read_ = std::move(other.read_);
    map_ = std::exchange(other.map_, nullptr);
    size_ = std::exchange(other.size_, 0);
    guard_ = std::exchange(other.guard_, -1);
  }
  return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() {
  if (!map_) return;
  // The handler must stop treating the range as ours before the range can be reused.
  freeGuard(guard_);
  ::munmap(map_, size_);
  map_ = nullptr;
  size_ = 0;
  guard_ = -1;
}

std::span<const uint8_t> MappedFile::bytes() const {
  if (map_) return {static_cast<const uint8_t*>(map_), size_};
  return read_;
}

bool MappedFile::shrank() const {
  return map_ && guards[guard_].shrank.load(std::memory_order_relaxed);
}

}  // namespace platform
