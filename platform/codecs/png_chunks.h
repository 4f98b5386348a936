#pragma once
// PNG chunks read in place: the one walk every reader of a PNG's chunks takes.
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "platform/codecs/byte_order.h"

namespace platform {

// The offset of the first chunk: the end of the signature.
inline constexpr size_t kPngFirstChunk = 8;

// A chunk's header, with its data and checksum where the bytes hold them.
struct PngChunk {
  uint32_t length = 0;
  const uint8_t* type = nullptr;  // four bytes, followed in the file by the data
  bool dataFits = false;          // the `length` bytes of data lie within the bytes
  bool whole = false;             // and the four-byte checksum after them
  size_t next = 0;                // where the following chunk starts (past the end if not whole)

  bool is(const char (&name)[5]) const { return std::memcmp(type, name, 4) == 0; }
  std::span<const uint8_t> data() const { return {type + 4, dataFits ? length : 0}; }
  uint32_t storedCrc() const { return loadBe32(type + 4 + length); }  // only when whole
};

// The chunk whose length field starts at `at`; nothing when fewer than its eight header bytes
// are left.
inline std::optional<PngChunk> pngChunkAt(std::span<const uint8_t> bytes, size_t at) {
  if (at > bytes.size() || bytes.size() - at < 8) return std::nullopt;
  PngChunk chunk;
  chunk.length = loadBe32(bytes.data() + at);
  chunk.type = bytes.data() + at + 4;
  const size_t after = bytes.size() - at - 8;
  chunk.dataFits = chunk.length <= after;
  chunk.whole = chunk.dataFits && after - chunk.length >= 4;
  chunk.next = at + 12 + size_t(chunk.length);
  return chunk;
}

}  // namespace platform
