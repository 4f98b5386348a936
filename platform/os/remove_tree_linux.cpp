// Tree removal from the kernel's directory entries read into a small stack buffer: a directory
// stream would allocate its buffer on the heap, and this also runs in a signal handler. The walk
// holds one directory open at a time and climbs back through "..", so neither the stack nor the
// number of open descriptors grows with the depth of the tree.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/folder_replace.h"

namespace platform {
namespace {

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Unlinks every entry of dir that is no directory and copies the name of one directory it holds
// into `child` (empty when there is none). Entries removed while reading may shift the rest, so
// it reads again from the start until a pass removes nothing. False when an entry that is no
// directory could not be removed, or the directory could not be read.
bool removeFilesFindFolder(int dir, char (&child)[256]) {
  // A folder of ours that forbids changes (copied so from a source) is made changeable.
  struct stat st;
  if (::fstat(dir, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
    ::fchmod(dir, (st.st_mode & 07777) | S_IRWXU);
  bool removedAny = true;
  while (removedAny) {
    removedAny = false;
    child[0] = '\0';
    if (::lseek(dir, 0, SEEK_SET) != 0) return false;
    alignas(8) char buffer[2048];
    for (;;) {
      const ssize_t n = ::getdents64(dir, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        at += entry->d_reclen;
        if (isDotOrDotDot(entry->d_name)) continue;
        if (::unlinkat(dir, entry->d_name, 0) == 0) {
          removedAny = true;
        } else if (errno == EISDIR) {
          std::strncpy(child, entry->d_name, sizeof child - 1);
          child[sizeof child - 1] = '\0';
        } else if (errno != ENOENT) {
          return false;
        }
      }
    }
  }
  return true;
}

// The name in parent of the directory whose identity is (device, inode).
bool nameOf(int parent, const struct stat& item, char (&name)[256]) {
  struct stat st;
  if (::lseek(parent, 0, SEEK_SET) != 0) return false;
  alignas(8) char buffer[2048];
  for (;;) {
    const ssize_t n = ::getdents64(parent, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOENT;
    if (n <= 0) return false;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (isDotOrDotDot(entry->d_name) || entry->d_ino != item.st_ino) continue;
      if (::fstatat(parent, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          st.st_dev == item.st_dev && st.st_ino == item.st_ino) {
        std::strncpy(name, entry->d_name, sizeof name - 1);
        name[sizeof name - 1] = '\0';
        return true;
      }
    }
  }
}

}  // namespace

bool removeTreeWithoutAllocating(const char* path) noexcept {
  if (::unlink(path) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR) return false;
  int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return errno == ENOENT;
  // How far below path the open directory lies.
  long depth = 0;
  bool ok = true;
  char name[256];
  for (;;) {
    if (!removeFilesFindFolder(dir, name)) {
      ok = false;
      break;
    }
    if (name[0] != '\0') {
      int child = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      struct stat st;
      if (child < 0 && errno == EACCES && ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(st.st_mode) && ::fchmodat(dir, name, (st.st_mode & 07777) | S_IRWXU, 0) == 0)
        child = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        ok = false;
        break;
      }
      ::close(dir);
      dir = child;
      ++depth;
      continue;
    }
    // dir is empty: climb to its parent and remove it there.
    if (depth == 0) break;
    struct stat self;
    const int parent = ::openat(dir, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0 || ::fstat(dir, &self) != 0 || !nameOf(parent, self, name) ||
        ::unlinkat(parent, name, AT_REMOVEDIR) != 0) {
      if (parent >= 0) ::close(parent);
      ok = false;
      break;
    }
    ::close(dir);
    dir = parent;
    --depth;
  }
  ::close(dir);
  return ok && (::rmdir(path) == 0 || errno == ENOENT);
}

}  // namespace platform
