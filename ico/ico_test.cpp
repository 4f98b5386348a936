#include "ico/ico.h"

#include <gtest/gtest.h>

#include "platform/codecs/byte_order.h"
#include "tests/test_support.h"

namespace {

using ico::Encoding;

uint32_t gradient(int x, int y, int w, int h) {
  return uint32_t(x * 255 / w) << 24 | uint32_t(y * 255 / h) << 16 | 0x8000 |
         uint32_t((x + y) % 3 == 0 ? 0 : 255);
}

// A directory of one line per payload, the payloads after it in order.
std::vector<uint8_t> container(const std::vector<std::pair<int, std::vector<uint8_t>>>& entries,
                               uint16_t type = 1) {
  std::vector<uint8_t> out;
  platform::appendLe16(out, 0);
  platform::appendLe16(out, type);
  platform::appendLe16(out, uint32_t(entries.size()));
  uint32_t offset = uint32_t(6 + 16 * entries.size());
  for (const auto& [edge, payload] : entries) {
    out.insert(out.end(), {uint8_t(edge & 0xFF), uint8_t(edge & 0xFF), 0, 0});
    platform::appendLe16(out, 1);
    platform::appendLe16(out, 32);
    platform::appendLe32(out, uint32_t(payload.size()));
    platform::appendLe32(out, offset);
    offset += uint32_t(payload.size());
  }
  for (const auto& entry : entries) out.insert(out.end(), entry.second.begin(), entry.second.end());
  return out;
}

// A bitmap entry as a Windows writer lays it out: header, palette, bottom-up rows padded to 32
// bits, then the AND mask. pixel(x, y) gives a palette index or, at 24 and 32 bits, 0xAARRGGBB;
// masked(x, y) sets the mask bit.
std::vector<uint8_t> bitmap(int edge, int bits, const std::vector<uint32_t>& palette,
                            uint32_t (*pixel)(int, int), bool (*masked)(int, int)) {
  std::vector<uint8_t> out;
  for (uint32_t v : {40u, uint32_t(edge), uint32_t(edge * 2)}) platform::appendLe32(out, v);
  platform::appendLe16(out, 1);
  platform::appendLe16(out, uint32_t(bits));
  for (int i = 0; i < 4; ++i) platform::appendLe32(out, 0);  // coding, size, densities
  platform::appendLe32(out, uint32_t(palette.size()));       // colours used
  platform::appendLe32(out, 0);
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
  for (int y = edge - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskStride, 0);
    for (int x = 0; x < edge; ++x)
      if (masked(x, y)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

bool leftColumnMasked(int x, int) { return x == 0; }
bool noneMasked(int, int) { return false; }

TEST(Ico, WrittenEntriesReadBackAtTheirSizesWithTheirPixels) {
  std::vector<ico::PictureToWrite> pictures;
  for (const auto& [edge, encoding] : {std::pair{16, Encoding::kBmp},
                                       {48, Encoding::kBmp},
                                       {256, Encoding::kPng},
                                       {512, Encoding::kPng}})
    pictures.push_back({testing_support::makePicture(edge, edge, gradient), encoding});
  const std::optional<std::vector<uint8_t>> file = ico::encodeIco(pictures);
  ASSERT_TRUE(file);
  EXPECT_TRUE(ico::looksLikeIco(*file));
  const Result<std::vector<ico::Entry>> entries = ico::parseIco(*file);
  ASSERT_TRUE(entries.ok()) << entries.error().description;
  ASSERT_EQ(entries.value().size(), pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    const ico::Entry& entry = entries.value()[i];
    EXPECT_EQ(entry.width, pictures[i].image.width()) << i;
    EXPECT_EQ(entry.encoding, pictures[i].encoding) << i;
    // The directory says 0 for 256 and more.
    EXPECT_EQ((*file)[6 + 16 * i], entry.width >= 256 ? 0 : entry.width) << i;
    const std::optional<platform::RasterImage> decoded = ico::decodeEntry(entry);
    ASSERT_TRUE(decoded) << i;
    const auto a = decoded->rgba(), b = pictures[i].image.rgba();
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << i;
  }
  // A bitmap's mask hides exactly the pixels of alpha 0, for readers that ignore alpha.
  const ico::Entry& small = entries.value()[0];
  const size_t maskAt = 40 + 16 * 16 * 4;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool hidden = (small.data[maskAt + size_t(15 - y) * 4 + x / 8] >> (7 - x % 8)) & 1;
      EXPECT_EQ(hidden, (x + y) % 3 == 0) << x << "," << y;
    }
}

TEST(Ico, BitmapsOfEveryDepthDecode) {
  const std::vector<uint32_t> twoColors = {0x00000000, 0x00FFFFFF};
  const std::vector<uint32_t> sixteen = [] {
    std::vector<uint32_t> p;
    for (uint32_t i = 0; i < 16; ++i) p.push_back(i * 0x00111111);
    return p;
  }();
  const std::vector<uint32_t> grays = [] {
    std::vector<uint32_t> p;
    for (uint32_t i = 0; i < 256; ++i) p.push_back(i * 0x00010101);
    return p;
  }();
  const struct {
    const char* name;
    int bits;
    std::vector<uint32_t> palette;
    uint32_t (*pixel)(int, int);
    bool (*masked)(int, int);
    // The decoded pixel at (x, y), as 0xRRGGBBAA.
    uint32_t (*expected)(int, int);
  } cases[] = {
      {"1-bit", 1, twoColors, [](int x, int) { return uint32_t(x % 2); }, leftColumnMasked,
       [](int x, int) { return x == 0  ? 0x00000000u
                               : x % 2 ? 0xFFFFFFFFu
                                       : 0x000000FFu; }},
      {"4-bit", 4, sixteen, [](int x, int y) { return uint32_t((x + y) % 16); }, leftColumnMasked,
       [](int x, int y) {
         const uint32_t v = uint32_t((x + y) % 16) * 0x11;
         return x == 0 ? (v << 24 | v << 16 | v << 8) : (v << 24 | v << 16 | v << 8 | 0xFF);
       }},
      {"8-bit", 8, grays, [](int x, int y) { return uint32_t(x * 16 + y); }, noneMasked,
       [](int x, int y) {
         const uint32_t v = uint32_t(x * 16 + y);
         return v << 24 | v << 16 | v << 8 | 0xFF;
       }},
      {"24-bit",
       24,
       {},
       [](int x, int y) { return uint32_t(x << 16 | y << 8 | 7); },
       leftColumnMasked,
       [](int x, int y) { return uint32_t(x << 24 | y << 16 | 7 << 8) | (x == 0 ? 0 : 0xFF); }},
      // Alpha in use: the mask is ignored.
      {"32-bit with alpha",
       32,
       {},
       [](int x, int y) { return uint32_t(x * 16) << 24 | y; },
       leftColumnMasked,
       [](int x, int y) { return uint32_t(y << 8 | x * 16); }},
      // Alpha all 0: an old writer's, which left transparency to the mask.
      {"32-bit without alpha",
       32,
       {},
       [](int x, int y) { return uint32_t(x << 8 | y); },
       leftColumnMasked,
       [](int x, int y) { return uint32_t(x << 16 | y << 8) | (x == 0 ? 0 : 0xFF); }},
  };
  for (const auto& c : cases) {
    const auto file = container({{16, bitmap(16, c.bits, c.palette, c.pixel, c.masked)}});
    const Result<std::vector<ico::Entry>> entries = ico::parseIco(file);
    ASSERT_TRUE(entries.ok()) << c.name << ": " << entries.error().description;
    EXPECT_EQ(entries.value()[0].bitDepth, c.bits) << c.name;
    EXPECT_EQ(entries.value()[0].encoding, Encoding::kBmp) << c.name;
    const std::optional<platform::RasterImage> image = ico::decodeEntry(entries.value()[0]);
    ASSERT_TRUE(image) << c.name;
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint8_t* p = image->rgba().data() + (size_t(y) * 16 + x) * 4;
        const uint32_t got = uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        if (got != c.expected(x, y) && wrong++ < 3)
          ADD_FAILURE() << c.name << " at " << x << "," << y << ": " << std::hex << got;
      }
  }
}

TEST(Ico, MalformedFilesAreRefusedWithTheReason) {
  const auto good = [] {
    return bitmap(
        16, 32, {}, [](int, int) { return 0xFF0000FFu; }, noneMasked);
  };
  const auto png =
      *platform::encodePng(testing_support::solidPicture(32, 32, 1, 2, 3, 255), 32, 32);
  // The file with the 32-bit number at `at` replaced.
  const auto withLine = [](std::vector<uint8_t> file, size_t at, uint32_t value) {
    std::vector<uint8_t> number;
    platform::appendLe32(number, value);
    std::copy(number.begin(), number.end(), file.begin() + at);
    return file;
  };
  std::vector<uint8_t> badDepth = good();
  badDepth[14] = 16;
  std::vector<uint8_t> compressed = good();
  compressed[16] = 1;
  std::vector<uint8_t> cut = good();
  cut.resize(40 + 16 * 16 * 2);
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    std::string says;
  } cases[] = {
      {"a cursor", container({{16, good()}}, 2), "a cursor, not an icon"},
      {"no entries", container({}), "not an icon"},
      {"a short directory",
       [&] {
         auto f = container({{16, good()}});
         f.resize(12);
         return f;
       }(),
       "the directory runs past the end of the file"},
      {"an entry past the end", withLine(container({{16, good()}}), 6 + 8, 1u << 20),
       "entry 1 lies outside the file"},
      {"an entry in the directory", withLine(container({{16, good()}}), 6 + 12, 6),
       "entry 1 lies outside the file"},
      {"overlapping entries", withLine(container({{16, good()}, {16, good()}}), 6 + 16 + 12, 38),
       "two entries overlap"},
      {"a size the picture does not have", container({{24, good()}}),
       "entry 1: its picture's size disagrees with the directory"},
      {"a PNG of another size", container({{48, png}}),
       "entry 1: its picture's size disagrees with the directory"},
      {"a 16-bit bitmap", container({{16, badDepth}}), "entry 1 is neither a PNG nor a bitmap"},
      {"a compressed bitmap", container({{16, compressed}}),
       "entry 1 is neither a PNG nor a bitmap"},
      {"rows cut short", container({{16, cut}}), "entry 1 is neither a PNG nor a bitmap"},
      {"text", container({{16, {'h', 'e', 'l', 'l', 'o'}}}),
       "entry 1 is neither a PNG nor a bitmap"},
  };
  for (const auto& c : cases) {
    const Result<std::vector<ico::Entry>> parsed = ico::parseIco(c.file);
    ASSERT_FALSE(parsed.ok()) << c.name;
    EXPECT_EQ(parsed.error().domain, "ico") << c.name;
    EXPECT_EQ(parsed.error().description, c.says) << c.name;
  }
  // A palette index beyond the palette parses, but does not decode.
  const auto beyond =
      container({{16, bitmap(
                          16, 4, {0, 0x00FFFFFF}, [](int, int) { return 9u; }, noneMasked)}});
  const Result<std::vector<ico::Entry>> parsed = ico::parseIco(beyond);
  ASSERT_TRUE(parsed.ok());
  EXPECT_FALSE(ico::decodeEntry(parsed.value()[0]));
}

}  // namespace
