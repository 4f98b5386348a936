/*
 * Checks that appendDeflateStream joins raw deflate streams, each compressed apart by libdeflate,
 * into one stream that libdeflate inflates back to the pieces in order. It also checks that broken
 * streams are refused without touching the output. deflate() and inflate() wrap libdeflate, and
 * pieces() supplies inputs meant to make libdeflate write each kind of block.
 */
#include "platform/codecs/deflate_join.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <random>
#include <string>

namespace {

std::vector<uint8_t> deflate(const std::vector<uint8_t>& data, int level) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  // Sized by libdeflate's worst-case bound, then shrunk to the bytes actually written.
  std::vector<uint8_t> out(libdeflate_deflate_compress_bound(compressor, data.size()));
  out.resize(
      libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

std::vector<uint8_t> inflate(const std::vector<uint8_t>& stream, size_t size) {
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  // One byte of room past the expected size, so output that runs over shows up as a mismatch or a
  // failure, never as a match.
  std::vector<uint8_t> out(size + 1);
  size_t produced = 0;
  const auto result = libdeflate_deflate_decompress(decompressor, stream.data(), stream.size(),
                                                    out.data(), out.size(), &produced);
  libdeflate_free_decompressor(decompressor);
  // Any failure yields an empty vector.
  if (result != LIBDEFLATE_SUCCESS) return {};
  out.resize(produced);
  return out;
}

// Pieces that make libdeflate write each kind of block: none at all, fixed codes (a few bytes),
// stored (noise), dynamic codes (text-like), a large mixed piece of many blocks, and
// low-entropy pieces of sizes whose streams end on every bit position of a byte.
std::vector<std::vector<uint8_t>> pieces() {
  // A fixed seed keeps every piece, and so every stream, the same on each run.
  std::mt19937 random(7);
  std::vector<uint8_t> noise(70000), text, mixed;
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  for (int i = 0; i < 5000; ++i) {
    const std::string word = "row " + std::to_string(i % 97) + " of " + std::to_string(i) + "\n";
    text.insert(text.end(), word.begin(), word.end());
  }
  // Six rounds of 20000 text bytes, 30000 noise bytes and a 40000-byte run of the round's number:
  // 540000 bytes in all.
  for (int i = 0; i < 6; ++i) {
    mixed.insert(mixed.end(), text.begin(), text.begin() + 20000);
    mixed.insert(mixed.end(), noise.begin(), noise.begin() + 30000);
    mixed.insert(mixed.end(), 40000, static_cast<uint8_t>(i));
  }
  std::vector<std::vector<uint8_t>> all = {{},    {'a'}, {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b'},
                                           noise, text,  mixed};
  for (size_t size : {21, 89, 144, 610, 987, 1597, 2584, 4181, 6765}) {
    std::vector<uint8_t> piece(size);
    for (auto& b : piece) b = static_cast<uint8_t>(random() % 7);
    all.push_back(piece);
  }
  return all;
}

TEST(DeflateJoin, JoinedStreamsInflateToThePiecesInOrder) {
  const auto all = pieces();
  for (int level : {0, 1, 5, 12}) {
    std::vector<std::vector<uint8_t>> streams;
    for (const auto& piece : all) streams.push_back(deflate(piece, level));
    // Every piece before every other.
    for (size_t first = 0; first < all.size(); ++first) {
      for (size_t second = 0; second < all.size(); ++second) {
        std::vector<uint8_t> joined, expected;
        // The first piece is appended twice, once as a joined stream and once as the last, so each
        // piece is tried both in the middle and at the end; only k == 2 is appended unchanged.
        const size_t order[3] = {first, second, first};
        for (size_t k = 0; k < 3; ++k) {
          const std::vector<uint8_t>& piece = all[order[k]];
          ASSERT_TRUE(platform::appendDeflateStream(joined, streams[order[k]], k == 2))
              << "level " << level << " piece " << order[k];
          expected.insert(expected.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(inflate(joined, expected.size()), expected)
            << "level " << level << " pieces " << first << ", " << second;
      }
    }
  }
}

TEST(DeflateJoin, RefusesWhatIsNotAWholeStreamAndLeavesTheOutputAlone) {
  // Piece 4 is the text piece.
  const std::vector<uint8_t> stream = deflate(pieces()[4], 6);
  const std::vector<std::vector<uint8_t>> broken = {
      {},
      {stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2)},
      {0x07},                    // block type 3, which does not exist
      {0x00, 0x01, 0x00, 0x00},  // a stored block whose length and its complement disagree
      {0x00, 0x05, 0x00, 0xFA, 0xFF, 'a'},  // a stored block longer than what follows
  };
  for (size_t i = 0; i < broken.size(); ++i) {
    // Not empty to begin with, so a refusal that wrote anything would show.
    std::vector<uint8_t> out = {1, 2, 3};
    EXPECT_FALSE(platform::appendDeflateStream(out, broken[i], false)) << i;
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3})) << i;
  }
}

}  // namespace
