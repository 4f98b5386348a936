/*
 * Builds a chunk with a chosen declared length and a chosen number of bytes after its header, then
 * checks what pngChunkAt reports about it and when it reports nothing at all.
 */
#include "platform/codecs/png_chunks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A signature's worth of bytes, then a chunk of `declared` length holding `present` bytes of
// data and checksum.
std::vector<uint8_t> fileWithChunk(uint32_t declared, size_t present) {
  // Eight zero bytes put the chunk's length field at kPngFirstChunk; pngChunkAt never reads them.
  std::vector<uint8_t> bytes(platform::kPngFirstChunk, 0);
  platform::appendBe32(bytes, declared);
  bytes.insert(bytes.end(), {'t', 'E', 'X', 't'});
  bytes.resize(bytes.size() + present, 0);
  return bytes;
}

TEST(PngChunks, TellsHowMuchOfAChunkTheBytesHold) {
  struct Case {
    uint32_t declared;
    size_t present;
    bool dataFits, whole;
  };
  // For example, with 13 bytes after the header and a length of 10, the data fits but only 3 of
  // the 4 checksum bytes are present, so whole is false.
  const Case cases[] = {
      {0, 4, true, true},
      {0, 3, true, false},
      {10, 14, true, true},
      {10, 13, true, false},
      {10, 10, true, false},
      {10, 9, false, false},
      {0xFFFFFFFF, 16, false, false},
      {0xFFFFFFF4, 0, false, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = fileWithChunk(c.declared, c.present);
    const std::optional<platform::PngChunk> chunk =
        platform::pngChunkAt(bytes, platform::kPngFirstChunk);
    ASSERT_TRUE(chunk);
    EXPECT_TRUE(chunk->is("tEXt"));
    EXPECT_EQ(chunk->dataFits, c.dataFits) << c.declared << " " << c.present;
    EXPECT_EQ(chunk->whole, c.whole) << c.declared << " " << c.present;
    EXPECT_EQ(chunk->data().size(), c.dataFits ? c.declared : 0u);
    // next is computed even when the chunk runs past the bytes: 8 + 12 + 10 = 30 for a declared
    // length of 10.
    EXPECT_EQ(chunk->next, platform::kPngFirstChunk + 12 + size_t(c.declared));
  }
}

TEST(PngChunks, NoChunkWithoutItsHeader) {
  const std::vector<uint8_t> bytes = fileWithChunk(0, 4);
  // The file is 20 bytes long. Seven bytes left is short of a header, and an offset at or past the
  // end gives nothing rather than wrapping.
  EXPECT_FALSE(platform::pngChunkAt(bytes, bytes.size() - 7));
  EXPECT_FALSE(platform::pngChunkAt(bytes, bytes.size()));
  EXPECT_FALSE(platform::pngChunkAt(bytes, bytes.size() + 100));
  // Exactly eight bytes left is enough for a header, whatever those bytes read as.
  EXPECT_TRUE(platform::pngChunkAt(bytes, bytes.size() - 8));
}

}  // namespace
