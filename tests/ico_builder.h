#pragma once
// Windows icons built byte by byte, as Windows writers lay them out, for the tests.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/codecs/byte_order.h"

namespace testing_support {

// A directory of one line per payload, the payloads after it in order.
inline std::vector<uint8_t> container(
    const std::vector<std::pair<int, std::vector<uint8_t>>>& entries, uint16_t type = 1) {
  std::vector<uint8_t> out;
  platform::appendLe16(out, 0);
  platform::appendLe16(out, type);
  platform::appendLe16(out, uint32_t(entries.size()));
  uint32_t offset = uint32_t(6 + 16 * entries.size());
  for (const auto& [edge, payload] : entries) {
    // The depth and colour count as Windows writers give them: a bitmap's own, 32 for a PNG.
    const bool bitmap = payload.size() >= 16 && payload[0] == 40;
    const uint32_t bits = bitmap ? payload[14] : 32;
    const uint8_t colours = bits <= 8 ? uint8_t((1u << bits) & 0xFF) : 0;
    out.insert(out.end(), {uint8_t(edge & 0xFF), uint8_t(edge & 0xFF), colours, 0});
    platform::appendLe16(out, 1);
    platform::appendLe16(out, bits);
    platform::appendLe32(out, uint32_t(payload.size()));
    platform::appendLe32(out, offset);
    offset += uint32_t(payload.size());
  }
  for (const auto& entry : entries) out.insert(out.end(), entry.second.begin(), entry.second.end());
  return out;
}

// How a bitmap entry is laid out, where writers differ.
struct BitmapLayout {
  int headerBytes = 40;  // 40, or the later 108 and 124
  int coloursUsed = -1;  // the header's count: -1 for the palette's size, 0 for "all"
  bool withMask = true;  // some writers leave a 32-bit entry's mask out
};

// A bitmap entry as a Windows writer lays it out: header, palette (or, past 8 bits, a colour
// table the pixels do not use), bottom-up rows padded to 32 bits, then the AND mask. pixel(x, y)
// gives a palette index or, at 24 and 32 bits, 0xAARRGGBB; masked(x, y) sets the mask bit.
inline std::vector<uint8_t> bitmap(int edge, int bits, const std::vector<uint32_t>& palette,
                                   uint32_t (*pixel)(int, int), bool (*masked)(int, int),
                                   const BitmapLayout& layout = {}) {
  std::vector<uint8_t> out;
  platform::appendLe32(out, uint32_t(layout.headerBytes));
  platform::appendLe32(out, uint32_t(edge));
  platform::appendLe32(out, uint32_t(edge * 2));
  platform::appendLe16(out, 1);
  platform::appendLe16(out, uint32_t(bits));
  for (int i = 0; i < 4; ++i) platform::appendLe32(out, 0);  // coding, size, densities
  platform::appendLe32(out, uint32_t(layout.coloursUsed < 0 ? palette.size() : layout.coloursUsed));
  platform::appendLe32(out, 0);
  out.resize(size_t(layout.headerBytes), 0);  // a later header's colour space, left empty
  for (uint32_t c : palette) platform::appendLe32(out, c);
  const size_t stride = (size_t(edge) * bits + 31) / 32 * 4, maskStride = (edge + 31) / 32 * 4;
  for (int y = edge - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < edge; ++x) {
      const uint32_t v = pixel(x, y);
      if (bits >= 24) {
        for (int b = 0; b < bits / 8; ++b) row[size_t(x) * (bits / 8) + b] = uint8_t(v >> (8 * b));
      } else {
        const int perByte = 8 / bits;
        row[x / perByte] |= uint8_t(v << (8 - bits * (x % perByte + 1)));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  if (!layout.withMask) return out;
  for (int y = edge - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskStride, 0);
    for (int x = 0; x < edge; ++x)
      if (masked(x, y)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace testing_support
