#pragma once
// Internal to the PNG readers: what each walk over a file's chunks needs.
#include <cstdint>

namespace platform {

// The big-endian 32-bit number at p, as PNG stores lengths, sizes and checksums.
inline uint32_t readU32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace platform
