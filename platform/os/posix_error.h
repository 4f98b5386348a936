#pragma once
// Internal to the file and process services: error values and an owned descriptor.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/folder_replace.h"

namespace platform {

inline IconError posixError(int code, const std::string& what) {
  return IconError{"posix", code, what + ": " + std::strerror(code)};
}

// Closes the descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// The regular file (or a link to one) at path opened for reading, without waiting on it:
// opening a FIFO would wait for a writer, and a device may wait too. Its size goes to `size`.
Result<Fd> openRegularFile(const std::string& path, uint64_t& size);

// Reads into bytes until they are full or the file ends (it shrank); bytes is cut to what was
// read.
Result<void> readInto(int fd, std::vector<uint8_t>& bytes, const std::string& path);

// Writes all of bytes to fd: false with errno when it cannot.
bool writeAll(int fd, std::span<const uint8_t> bytes);

// Copies what is left to read of `in` to `out`: false with errno when it cannot.
bool copyBytes(int in, int out);

// Makes what was written through fd, or the entries of the directory fd, reach the storage
// device: 0, or -1 with errno.
int flushToStorage(int fd);

// Makes everything written to the file system holding fd reach the storage device (on systems
// that cannot flush a whole file system at once, at least the item fd names): 0, or -1 with errno.
int flushFileSystem(int fd);

// Renames `from` in folder fromFolder to `to` in folder toFolder, failing with EEXIST when
// anything (a link too) is at `to`: 0, or -1 with errno.
int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to);

// Swaps the items at a and b in one step: 0, or -1 with errno (ENOTSUP, EINVAL or ENOSYS where
// the file system cannot).
int swapItems(const char* a, const char* b);

// Swaps the directories at a and b by three renames with interrupts held off; b is missing for
// a moment. A process killed meanwhile leaves b's old content at a ".badgewright-kept-" folder
// beside b, which nothing removes.
Result<Written> exchangeByRenames(const std::string& a, const std::string& b);

}  // namespace platform
