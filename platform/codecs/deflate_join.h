#pragma once
// Internal to the PNG encoder: one deflate stream made of streams compressed apart, so that the
// parts of one picture can be compressed at once.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// Where a raw deflate stream's final block starts and where the stream ends, in bits from its
// first byte; nullopt when the stream is not well formed or runs past its bytes.
struct FinalBlock {
  size_t headerBit = 0, endBit = 0;
};
std::optional<FinalBlock> findFinalBlock(std::span<const uint8_t> stream);

// Appends a raw deflate stream to out. Unless it is the last, its final block is marked as not
// final and an empty stored block follows it, which ends on a byte boundary, where the next
// stream starts. False, with out unchanged, when the stream is not well formed.
bool appendDeflateStream(std::vector<uint8_t>& out, std::span<const uint8_t> stream, bool last);

}  // namespace platform
