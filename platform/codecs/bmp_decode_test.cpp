#include <gtest/gtest.h>

#include "platform/codecs/codecs.h"

namespace {

void put(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A BMP with a 40-byte header: the palette (BGR triples) and the pixel data as given.
std::vector<uint8_t> bmp(int width, int height, int bits, uint32_t compression,
                         const std::vector<uint32_t>& paletteBgr,
                         const std::vector<uint8_t>& data) {
  const uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(paletteBgr.size());
  std::vector<uint8_t> b = {'B', 'M'};
  put(b, offset + static_cast<uint32_t>(data.size()), 4);
  put(b, 0, 4);
  put(b, offset, 4);
  put(b, 40, 4);
  put(b, static_cast<uint32_t>(width), 4);
  put(b, static_cast<uint32_t>(height), 4);
  put(b, 1, 2);
  put(b, static_cast<uint32_t>(bits), 2);
  put(b, compression, 4);
  put(b, static_cast<uint32_t>(data.size()), 4);
  put(b, 2835, 4);
  put(b, 2835, 4);
  put(b, static_cast<uint32_t>(paletteBgr.size()), 4);
  put(b, 0, 4);
  for (uint32_t c : paletteBgr) put(b, c, 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// The pixels of a decoded picture, as "RRGGBBAA" words, rows top to bottom.
std::vector<uint32_t> pixels(const platform::RasterImage& image) {
  std::vector<uint32_t> out;
  const auto p = image.rgba();
  for (size_t i = 0; i < p.size(); i += 4)
    out.push_back(uint32_t(p[i]) << 24 | p[i + 1] << 16 | p[i + 2] << 8 | p[i + 3]);
  return out;
}

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;  // as stored: 0x00RRGGBB little-endian BGR
constexpr uint32_t R = 0xFF0000FF, B = 0x0000FFFF, T = 0;  // decoded

TEST(BmpDecode, CodingsAndRowOrders) {
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<uint32_t> expected;  // rows top to bottom
  } cases[] = {
      // Bottom-up: the first stored row is the bottom one.
      {"8-bit, bottom-up", bmp(2, 2, 8, 0, {kRed, kBlue}, {0, 1, 0, 0, 1, 1, 0, 0}), {B, B, R, B}},
      {"8-bit, top-down", bmp(2, -2, 8, 0, {kRed, kBlue}, {0, 1, 0, 0, 1, 1, 0, 0}), {R, B, B, B}},
      {"24-bit",
       bmp(2, 2, 24, 0, {}, {0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0}),
       {0x000000FF, 0xFF0000FF, R, B}},
      // A palette beside 24-bit pixels is not used for them.
      {"24-bit with a palette", bmp(2, 1, 24, 0, {kBlue}, {0, 0, 255, 255, 0, 0, 0, 0}), {R, B}},
      // RLE8: a run of two, end of line, a run of one, end of bitmap before the row is full.
      // Skipped pixels stay transparent.
      {"RLE8 with a skip", bmp(2, 2, 8, 1, {kRed, kBlue}, {2, 1, 0, 0, 1, 0, 0, 1}), {R, T, B, B}},
      // RLE4: an absolute run of three nibbles (1, 0, 1, padded to a whole word), a run of one
      // nibble 0, end of bitmap.
      {"RLE4", bmp(4, 1, 4, 2, {kRed, kBlue}, {0, 3, 0x10, 0x10, 1, 0x00, 0, 1}), {B, R, B, R}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto image = platform::decodeBmp(c.file);
    ASSERT_TRUE(image);
    EXPECT_EQ(pixels(*image), c.expected);
  }
}

TEST(BmpDecode, DamagedFilesAreRefused) {
  std::vector<uint8_t> badPlanes = bmp(2, 1, 8, 0, {kRed}, {0, 0, 0, 0});
  badPlanes[26] = 2;
  std::vector<uint8_t> moreColours = bmp(2, 1, 8, 0, {kRed}, {0, 0, 0, 0});
  moreColours[46] = 2;
  std::vector<uint8_t> longerThanItIs = bmp(2, 1, 8, 0, {kRed}, {0, 0, 0, 0});
  longerThanItIs[2] += 1;
  const struct {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"index past the palette", bmp(2, 1, 8, 0, {kRed}, {0, 1, 0, 0})},
      {"rows missing", bmp(2, 2, 8, 0, {kRed}, {0, 0, 0, 0})},
      {"RLE run past the row", bmp(2, 2, 8, 1, {kRed}, {3, 0, 0, 1})},
      {"RLE move past the picture", bmp(2, 2, 8, 1, {kRed}, {0, 2, 0, 3, 0, 1})},
      {"RLE ending early", bmp(2, 2, 8, 1, {kRed}, {2, 0})},
      {"RLE top-down", bmp(2, -2, 8, 1, {kRed}, {0, 1})},
      {"no palette", bmp(2, 1, 8, 0, {}, {0, 0, 0, 0})},
      {"more colours declared than fit before the pixels", moreColours},
      {"12 bits a pixel", bmp(2, 1, 12, 0, {}, {0, 0, 0, 0})},
      {"planes other than 1", badPlanes},
      {"file size beyond the file", longerThanItIs},
  };
  for (const auto& c : cases) EXPECT_FALSE(platform::decodeBmp(c.file)) << c.what;
}

}  // namespace
