// Finds a deflate stream's final block by walking every block to its end-of-block code: stored
// blocks by their length, Huffman blocks by decoding each code without producing any output.
#include "platform/codecs/deflate_join.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace platform {
namespace {

constexpr int kMaxCodeBits = 15;
constexpr size_t kTableSize = size_t{1} << kMaxCodeBits;

// Bits are taken from the least significant end of each byte, as deflate packs them.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t position() const { return bit_; }
  // The next 57 or more bits, zeros past the end; take() checks what is consumed.
  uint64_t peek() const {
    const size_t byte = bit_ >> 3;
    uint64_t v = 0;
    if (byte + 8 <= bytes_.size()) {
      std::memcpy(&v, bytes_.data() + byte, 8);
      if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    } else {
      for (size_t i = byte; i < bytes_.size(); ++i) v |= uint64_t(bytes_[i]) << (8 * (i - byte));
    }
    return v >> (bit_ & 7);
  }
  bool take(int n) {
    bit_ += static_cast<size_t>(n);
    return bit_ <= bytes_.size() * 8;
  }
  bool read(int n, uint32_t& out) {
    out = static_cast<uint32_t>(peek() & ((uint64_t{1} << n) - 1));
    return take(n);
  }
  bool toByteBoundary() { return take(static_cast<int>((8 - (bit_ & 7)) & 7)); }

 private:
  std::span<const uint8_t> bytes_;
  size_t bit_ = 0;
};

// A canonical Huffman code as a table indexed by the next `bits` bits, the longest code's
// length: symbol << 4 | code length, or 0 where no code starts with those bits.
struct DecodeTable {
  std::array<uint16_t, kTableSize> entries;
  int bits = 0;
};

// Incomplete codes are taken as libdeflate takes them: a code of no codes decodes everything as
// symbol 0, one code of length 1 decodes both bit values, and any other is refused.
bool buildTable(const uint8_t* lengths, int count, DecodeTable& table) {
  int perLength[kMaxCodeBits + 1] = {};
  for (int s = 0; s < count; ++s) ++perLength[lengths[s]];
  perLength[0] = 0;
  int next[kMaxCodeBits + 1] = {};
  int code = 0, left = 1;
  for (int len = 1; len <= kMaxCodeBits; ++len) {
    left = 2 * left - perLength[len];
    if (left < 0) return false;  // more codes than the lengths allow
    code = (code + perLength[len - 1]) << 1;
    next[len] = code;
  }
  if (left != 0) {
    const uint8_t* only = std::find(lengths, lengths + count, 1);
    if (left == int{1} << kMaxCodeBits) {
      table.entries[0] = table.entries[1] = 0 << 4 | 1;
    } else if (left == int{1} << (kMaxCodeBits - 1) && perLength[1] == 1) {
      table.entries[0] = table.entries[1] = static_cast<uint16_t>((only - lengths) << 4 | 1);
    } else {
      return false;
    }
    table.bits = 1;
    return true;
  }
  table.bits = 1;
  for (int len = 1; len <= kMaxCodeBits; ++len)
    if (perLength[len]) table.bits = len;
  const size_t size = size_t{1} << table.bits;
  std::fill_n(table.entries.begin(), size, 0);
  for (int s = 0; s < count; ++s) {
    const int len = lengths[s];
    if (len == 0) continue;
    // Codes are sent from their most significant bit, so the table is indexed reversed.
    uint32_t c = static_cast<uint32_t>(next[len]++), reversed = 0;
    for (int i = 0; i < len; ++i, c >>= 1) reversed = reversed << 1 | (c & 1);
    for (size_t at = reversed; at < size; at += size_t{1} << len)
      table.entries[at] = static_cast<uint16_t>(s << 4 | len);
  }
  return true;
}

bool decode(BitReader& in, const DecodeTable& table, uint32_t& symbol) {
  const uint16_t entry = table.entries[in.peek() & ((uint64_t{1} << table.bits) - 1)];
  if (entry == 0) return false;
  symbol = entry >> 4;
  return in.take(entry & 15);
}

// Extra bits after length codes 257..287 and distance codes 0..31. Codes 286, 287, 30 and 31 do
// not occur in a well-formed stream; libdeflate reads them as the last valid ones, and so does
// this walk, so that it takes every stream libdeflate inflates.
constexpr uint8_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                      3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0};
constexpr uint8_t kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                        7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 13, 13};

bool skipCodes(BitReader& in, const DecodeTable& literals, const DecodeTable& distances) {
  for (;;) {
    uint32_t symbol, extra;
    if (!decode(in, literals, symbol)) return false;
    if (symbol < 256) continue;
    if (symbol == 256) return true;
    if (!in.read(kLengthExtra[symbol - 257], extra)) return false;
    if (!decode(in, distances, symbol)) return false;
    if (!in.read(kDistanceExtra[symbol], extra)) return false;
  }
}

struct Tables {
  DecodeTable literals, distances;
};

bool fixedTables(Tables& t) {
  uint8_t lengths[288 + 32];
  std::memset(lengths, 8, 144);
  std::memset(lengths + 144, 9, 112);
  std::memset(lengths + 256, 7, 24);
  std::memset(lengths + 280, 8, 8);
  std::memset(lengths + 288, 5, 32);
  return buildTable(lengths, 288, t.literals) && buildTable(lengths + 288, 32, t.distances);
}

bool dynamicTables(BitReader& in, Tables& t) {
  uint32_t literalCount, distanceCount, lengthCodeCount;
  if (!in.read(5, literalCount) || !in.read(5, distanceCount) || !in.read(4, lengthCodeCount))
    return false;
  literalCount += 257, distanceCount += 1, lengthCodeCount += 4;
  static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                         11, 4,  12, 3, 13, 2, 14, 1, 15};
  uint8_t codeLengths[19] = {};
  for (uint32_t i = 0; i < lengthCodeCount; ++i) {
    uint32_t v;
    if (!in.read(3, v)) return false;
    codeLengths[kOrder[i]] = static_cast<uint8_t>(v);
  }
  if (!buildTable(codeLengths, 19, t.literals)) return false;
  uint8_t lengths[288 + 32] = {};
  for (uint32_t at = 0; at < literalCount + distanceCount;) {
    uint32_t symbol, repeat;
    if (!decode(in, t.literals, symbol)) return false;
    uint8_t value = 0;
    if (symbol < 16) {
      lengths[at++] = static_cast<uint8_t>(symbol);
      continue;
    } else if (symbol == 16) {
      if (at == 0 || !in.read(2, repeat)) return false;
      value = lengths[at - 1], repeat += 3;
    } else if (symbol == 17) {
      if (!in.read(3, repeat)) return false;
      repeat += 3;
    } else {
      if (!in.read(7, repeat)) return false;
      repeat += 11;
    }
    // A run past the last length is cut short, as libdeflate does.
    const uint32_t kept = std::min(repeat, literalCount + distanceCount - at);
    std::memset(lengths + at, value, kept);
    at += kept;
  }
  return buildTable(lengths, static_cast<int>(literalCount), t.literals) &&
         buildTable(lengths + literalCount, static_cast<int>(distanceCount), t.distances);
}

}  // namespace

std::optional<FinalBlock> findFinalBlock(std::span<const uint8_t> stream) {
  BitReader in(stream);
  auto tables = std::make_unique<Tables>();
  for (;;) {
    const size_t header = in.position();
    uint32_t final, type;
    if (!in.read(1, final) || !in.read(2, type)) return std::nullopt;
    if (type == 0) {
      uint32_t length, inverse;
      if (!in.toByteBoundary() || !in.read(16, length) || !in.read(16, inverse) ||
          (length ^ 0xFFFF) != inverse || !in.take(static_cast<int>(8 * length)))
        return std::nullopt;
    } else if (type == 1) {
      if (!fixedTables(*tables) || !skipCodes(in, tables->literals, tables->distances))
        return std::nullopt;
    } else if (type == 2) {
      if (!dynamicTables(in, *tables) || !skipCodes(in, tables->literals, tables->distances))
        return std::nullopt;
    } else {
      return std::nullopt;
    }
    if (final) return FinalBlock{header, in.position()};
  }
}

bool appendDeflateStream(std::vector<uint8_t>& out, std::span<const uint8_t> stream, bool last) {
  if (last) {
    out.insert(out.end(), stream.begin(), stream.end());
    return true;
  }
  const std::optional<FinalBlock> block = findFinalBlock(stream);
  if (!block) return false;
  // The stored block's three header bits, all zero (not final, stored), and the padding to the
  // byte boundary are zeros after the stream's last bit.
  const size_t start = out.size();
  out.insert(out.end(), stream.begin(), stream.begin() + (block->endBit + 7) / 8);
  if (block->endBit % 8) out.back() &= static_cast<uint8_t>((1u << (block->endBit % 8)) - 1);
  if (block->endBit % 8 == 0 || block->endBit % 8 > 5) out.push_back(0);
  out[start + block->headerBit / 8] &= static_cast<uint8_t>(~(1u << (block->headerBit % 8)));
  out.insert(out.end(), {0x00, 0x00, 0xFF, 0xFF});
  return true;
}

}  // namespace platform
