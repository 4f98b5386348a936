// Tree removal from the kernel's directory entries read into a stack buffer: a directory stream
// would allocate its buffer on the heap.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/files.h"

namespace platform {
namespace {

constexpr int kMaxDepth = 32;

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool removeEntry(int parent, const char* name, int depth);

// Empties the directory. Entries removed while reading may shift the rest, so it reads again
// from the start until a pass removes nothing.
bool removeContents(int dir, int depth) {
  bool removedAny = true, failed = false;
  while (removedAny) {
    removedAny = false;
    failed = false;
    if (::lseek(dir, 0, SEEK_SET) != 0) return false;
    alignas(8) char buffer[4096];
    for (;;) {
      const ssize_t n = ::getdents64(dir, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        at += entry->d_reclen;
        if (isDotOrDotDot(entry->d_name)) continue;
        if (removeEntry(dir, entry->d_name, depth))
          removedAny = true;
        else
          failed = true;
      }
    }
  }
  return !failed;
}

bool removeEntry(int parent, const char* name, int depth) {
  if (::unlinkat(parent, name, 0) == 0) return true;
  if (errno != EISDIR || depth >= kMaxDepth) return false;
  const int dir = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return false;
  const bool emptied = removeContents(dir, depth + 1);
  ::close(dir);
  return emptied && ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

}  // namespace

bool removeTreeWithoutAllocating(const char* path) noexcept {
  return removeEntry(AT_FDCWD, path, 0) || errno == ENOENT;
}

}  // namespace platform
