/*
 * Tests for the ICNS container and its ARGB coding. They check that parse turns each malformed
 * length into its own ParseError, and that the chunk limit holds exactly at maxContainerChunks.
 * They also check that write and parse round-trip chunk order and payloads, and that encodeArgb
 * output decodes back to the same pixels while decodeArgb refuses runs or data of the wrong
 * length.
 */
#include "icns/icns.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Takes ints so character literals and hex bytes can be mixed; each value is narrowed to a byte.
std::vector<uint8_t> bytes(std::initializer_list<int> b) { return {b.begin(), b.end()}; }

// Each case breaks a different length check; the bad ones include a half chunk header (12 bytes
// leave 4, under the 8-byte chunk header) and a 0xFFFFFFFF chunk length, which must be refused
// rather than wrap.
TEST(IcnsParse, RejectsEveryBadLength) {
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    icns::ParseError error;
  } cases[] = {
      {"short", bytes({'i', 'c', 'n'}), icns::ParseError::kTooShort},
      {"magic", bytes({'i', 'c', 'n', 'x', 0, 0, 0, 8}), icns::ParseError::kBadMagic},
      {"length past end", bytes({'i', 'c', 'n', 's', 0, 0, 0, 9}),
       icns::ParseError::kBadFileLength},
      {"length under header", bytes({'i', 'c', 'n', 's', 0, 0, 0, 7}),
       icns::ParseError::kBadFileLength},
      {"chunk length 7", bytes({'i', 'c', 'n', 's', 0, 0, 0, 16, 'i', 'c', 'p', '4', 0, 0, 0, 7}),
       icns::ParseError::kBadChunkLength},
      {"chunk length 0", bytes({'i', 'c', 'n', 's', 0, 0, 0, 16, 'i', 'c', 'p', '4', 0, 0, 0, 0}),
       icns::ParseError::kBadChunkLength},
      {"chunk past end", bytes({'i', 'c', 'n', 's', 0, 0, 0, 16, 'i', 'c', 'p', '4', 0, 0, 0, 9}),
       icns::ParseError::kBadChunkLength},
      {"half a chunk header", bytes({'i', 'c', 'n', 's', 0, 0, 0, 12, 'i', 'c', 'p', '4'}),
       icns::ParseError::kBadChunkLength},
      {"huge chunk",
       bytes({'i', 'c', 'n', 's', 0, 0, 0, 16, 'i', 'c', 'p', '4', 0xFF, 0xFF, 0xFF, 0xFF}),
       icns::ParseError::kBadChunkLength},
  };
  for (const auto& c : cases) {
    const auto result = icns::parse(c.file);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), icns::parseError(c.error)) << c.name;
  }
}

TEST(IcnsParse, RefusesMoreChunksThanTheLimit) {
  // Builds a container of n empty "info" chunks, each only its 8-byte header.
  const auto withChunks = [](size_t n) {
    std::vector<icns::Chunk> chunks(n, icns::Chunk{icns::fourcc("info"), {}});
    return icns::write(chunks);
  };
  // Exactly the limit still parses; one chunk more fails.
  EXPECT_TRUE(icns::parse(withChunks(platform::kLimits.maxContainerChunks)).ok());
  const auto over = icns::parse(withChunks(platform::kLimits.maxContainerChunks + 1));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), icns::parseError(icns::ParseError::kTooManyChunks));
}

TEST(IcnsParse, WriteThenParseKeepsChunksInOrder) {
  const std::vector<uint8_t> a = {1, 2, 3}, b;
  const std::vector<icns::Chunk> chunks = {{icns::fourcc("ic10"), a}, {icns::fourcc("info"), b}};
  const std::vector<uint8_t> file = icns::write(chunks);
  // 8 for the file header, 8 + 3 for the "ic10" chunk and 8 for the empty "info" chunk, 27 in all.
  EXPECT_EQ(file.size(), 8u + 11 + 8);
  // The length is big-endian, so 27 sits in its last byte alone.
  EXPECT_EQ(file[7], file.size());
  const auto parsed = icns::parse(file);
  ASSERT_TRUE(parsed.ok());
  const auto& back = parsed.value();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].type, icns::fourcc("ic10"));
  EXPECT_TRUE(std::equal(back[0].data.begin(), back[0].data.end(), a.begin(), a.end()));
  EXPECT_TRUE(back[1].data.empty());
}

TEST(IcnsArgb, RoundTripsAnyPixels) {
  // A fixed seed makes the noise case the same on every run.
  std::mt19937 rng(7);
  for (int edge : {16, 32}) {
    for (int kind = 0; kind < 3; ++kind) {
      std::vector<uint8_t> rgba(size_t(edge) * edge * 4);
      for (size_t i = 0; i < rgba.size(); ++i) {
        // Noise, long runs, and runs that end exactly at plane boundaries.
        rgba[i] = kind == 0 ? uint8_t(rng()) : kind == 1 ? uint8_t(i / 300) : uint8_t(i % 4 * 60);
      }
      // With kind 2 every pixel is (0, 60, 120, 180), so each plane is one value repeated and must
      // code to well under a twentieth of the raw bytes.
      const std::vector<uint8_t> payload = icns::encodeArgb(rgba, edge);
      ASSERT_EQ(std::string(payload.begin(), payload.begin() + 4), "ARGB");
      std::vector<uint8_t> back(rgba.size());
      // The four-byte tag is not part of what decodeArgb reads.
      ASSERT_TRUE(icns::decodeArgb(std::span(payload).subspan(4), edge, back.data()));
      EXPECT_EQ(back, rgba) << edge << " " << kind;
      if (kind == 2) {
        EXPECT_LT(payload.size(), rgba.size() / 20);
      }
    }
  }
}

TEST(IcnsArgb, RefusesRunsThatCrossPlanesAndShortOrLongData) {
  std::vector<uint8_t> out(16 * 16 * 4);
  // 256 alpha bytes as two runs of 130, overrunning the first plane.
  EXPECT_FALSE(icns::decodeArgb(bytes({0xFF, 1, 0xFF, 1}), 16, out.data()));
  // Literal count beyond the data.
  EXPECT_FALSE(icns::decodeArgb(bytes({0x7F, 1, 2}), 16, out.data()));
  // An empty payload is short for any edge.
  EXPECT_FALSE(icns::decodeArgb({}, 16, out.data()));
  // Exact planes, then one byte too many.
  std::vector<uint8_t> exact;
  // Two runs of 128 fill one 16x16 plane of 256 bytes, four times over.
  for (int plane = 0; plane < 4; ++plane)
    for (int k = 0; k < 2; ++k) exact.insert(exact.end(), {0xFD, 9});  // 128 + 128
  EXPECT_TRUE(icns::decodeArgb(exact, 16, out.data()));
  exact.push_back(0);
  EXPECT_FALSE(icns::decodeArgb(exact, 16, out.data()));
}

}  // namespace
