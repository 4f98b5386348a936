#pragma once
// A read position in bytes held in memory, for the libraries that pull their input through
// callbacks (giflib, libpng, libtiff, OpenJPEG). A position may lie past the end, where nothing
// is left to read.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace platform {

struct ByteCursor {
  std::span<const uint8_t> bytes;
  uint64_t pos = 0;

  uint64_t left() const { return pos < bytes.size() ? bytes.size() - pos : 0; }
  // Copies up to n bytes to out and moves past them; returns how many.
  size_t read(void* out, uint64_t n) {
    const size_t take = static_cast<size_t>(std::min(n, left()));
    if (take > 0) std::memcpy(out, bytes.data() + pos, take);
    pos += take;
    return take;
  }
  // Moves up to n bytes on; returns how many.
  uint64_t skip(uint64_t n) {
    const uint64_t step = std::min(n, left());
    pos += step;
    return step;
  }
};

}  // namespace platform
