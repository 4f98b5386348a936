#pragma once
// A regular file's bytes for reading, held for as long as their owner lives: a small file is read
// into memory, a large one mapped, so that a reader that stops early never pays for the rest.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/os/errors.h"

namespace platform {

class MappedFile {
 public:
  // Files up to this size are read whole; larger ones are mapped.
  static constexpr uint64_t kReadWholeBytes = uint64_t(4) << 20;

  // The regular file at path (a link is followed), of at most maxBytes. Anything else (a FIFO, a
  // device, a directory) is refused without waiting on it, and a larger file is refused unread.
  // The first mapping of the process installs a SIGBUS handler that passes every fault outside
  // the mappings to the handler it replaced.
  static Result<MappedFile> open(const std::string& path, uint64_t maxBytes);
  // A file read whole that holds these bytes, as a file system held in memory gives one.
  static MappedFile holding(std::vector<uint8_t> bytes);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // The file's bytes as it was opened; empty for an empty file.
  std::span<const uint8_t> bytes() const;
  // Whether the bytes are mapped rather than read.
  bool mapped() const { return map_ != nullptr; }
  // Whether the mapped file turned out shorter than when it was opened: its bytes past the new
  // end then read as zeros (instead of the process ending on SIGBUS), so anything read from
  // bytes() is not the file's and must be discarded. Always false for bytes read whole.
  bool shrank() const;

 private:
  MappedFile() = default;
  void release();

  std::vector<uint8_t> read_;
  void* map_ = nullptr;
  size_t size_ = 0;
  int guard_ = -1;  // the mapping's entry in the fault handler's table
};

}  // namespace platform
