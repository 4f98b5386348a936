#include "ico/ico.h"

#include <gtest/gtest.h>

#include "platform/codecs/byte_order.h"
#include "tests/ico_builder.h"
#include "tests/test_support.h"

namespace {

using ico::Encoding;

uint32_t gradient(int x, int y, int w, int h) {
  return uint32_t(x * 255 / w) << 24 | uint32_t(y * 255 / h) << 16 | 0x8000 |
         uint32_t((x + y) % 3 == 0 ? 0 : 255);
}

bool noneMasked(int, int) { return false; }

using testing_support::bitmap;
using testing_support::container;

TEST(Ico, WrittenEntriesReadBackAtTheirSizesWithTheirPixels) {
  std::vector<ico::PictureToWrite> pictures;
  for (const auto& [edge, encoding] : {std::pair{16, Encoding::kBmp},
                                       {48, Encoding::kBmp},
                                       {256, Encoding::kPng},
                                       {512, Encoding::kPng}})
    pictures.push_back({testing_support::makePicture(edge, edge, gradient), encoding});
  std::vector<ico::EncodedEntry> encoded;
  for (const ico::PictureToWrite& picture : pictures) encoded.push_back(*ico::encodeEntry(picture));
  const std::optional<std::vector<uint8_t>> file = ico::assembleIco(encoded);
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
  EXPECT_FALSE(ico::encodeEntry({testing_support::makePicture(300, 300, gradient), Encoding::kBmp}))
      << "a bitmap holds at most 256 px";
  // A bitmap's mask hides exactly the pixels of alpha 0, for readers that ignore alpha.
  const ico::Entry& small = entries.value()[0];
  const size_t maskAt = 40 + 16 * 16 * 4;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool hidden = (small.data[maskAt + size_t(15 - y) * 4 + x / 8] >> (7 - x % 8)) & 1;
      EXPECT_EQ(hidden, (x + y) % 3 == 0) << x << "," << y;
    }
}

// A palette whose red, green and blue differ in every entry, so that a channel read from the
// wrong place shows.
std::vector<uint32_t> unevenPalette(int colours) {
  std::vector<uint32_t> p;
  for (uint32_t i = 0; i < uint32_t(colours); ++i)
    p.push_back((i * 37 & 0xFF) << 16 | (i * 91 & 0xFF) << 8 | ((255 - i * 13) & 0xFF));
  return p;
}

bool leftColumnOrSecondRowMasked(int x, int y) { return x == 0 || y == 1; }

TEST(Ico, BitmapsOfEveryDepthDecode) {
  const struct {
    const char* name;
    int edge, bits;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    uint32_t (*pixel)(int, int);
    testing_support::BitmapLayout layout = {};
  } cases[] = {
      {"1-bit",
       16,
       1,
       {0x00102030, 0x00F0E0D0},
       [](int x, int y) { return uint32_t((x ^ y) & 1); }},
      {"4-bit", 16, 4, unevenPalette(16), [](int x, int y) { return uint32_t((x + 2 * y) % 16); }},
      {"4-bit, all colours said as 0",
       16,
       4,
       unevenPalette(16),
       [](int x, int y) { return uint32_t((3 * x + y) % 16); },
       {.coloursUsed = 0}},
      {"4-bit, a 124-byte header",
       16,
       4,
       unevenPalette(16),
       [](int x, int) { return uint32_t(x % 16); },
       {.headerBytes = 124}},
      {"8-bit", 16, 8, unevenPalette(256), [](int x, int y) { return uint32_t(x * 16 + y); }},
      {"8-bit, fewer colours", 16, 8, unevenPalette(7),
       [](int x, int y) { return uint32_t((x + y) % 7); }},
      // 22 pixels of 3 bytes: rows padded from 66 to 68 bytes.
      {"24-bit",
       22,
       24,
       {},
       [](int x, int y) { return uint32_t(x << 18 | y << 9 | (x * y & 0xFF)); }},
      {"24-bit with a colour table", 16, 24, unevenPalette(3),
       [](int x, int y) { return uint32_t(x << 16 | y << 8 | 0x5A); }},
      {"32-bit with alpha",
       16,
       32,
       {},
       [](int x, int y) { return uint32_t(x * 16) << 24 | uint32_t(y << 16 | 0x33); }},
      // Alpha all 0: an old writer's, which left transparency to the mask.
      {"32-bit without alpha", 16, 32, {}, [](int x, int y) { return uint32_t(x << 8 | y); }},
      {"32-bit without a mask",
       16,
       32,
       {},
       [](int x, int y) { return uint32_t(0x80 + x) << 24 | uint32_t(y); },
       {.withMask = false}},
  };
  for (const auto& c : cases) {
    const auto file = container({{c.edge, bitmap(c.edge, c.bits, c.palette, c.pixel,
                                                 leftColumnOrSecondRowMasked, c.layout)}});
    const Result<std::vector<ico::Entry>> entries = ico::parseIco(file);
    ASSERT_TRUE(entries.ok()) << c.name << ": " << entries.error().description;
    EXPECT_EQ(entries.value()[0].bitDepth, c.bits) << c.name;
    EXPECT_EQ(entries.value()[0].encoding, Encoding::kBmp) << c.name;
    const std::optional<platform::RasterImage> image = ico::decodeEntry(entries.value()[0]);
    ASSERT_TRUE(image) << c.name;
    // What the format says each pixel is: a palette colour or the stored one, hidden where the
    // mask says, except in a 32-bit entry whose own alpha is in use.
    bool alphaInUse = false;
    for (int y = 0; y < c.edge; ++y)
      for (int x = 0; x < c.edge; ++x) alphaInUse |= c.bits == 32 && (c.pixel(x, y) >> 24) != 0;
    int wrong = 0;
    for (int y = 0; y < c.edge; ++y)
      for (int x = 0; x < c.edge; ++x) {
        const uint32_t v = c.pixel(x, y), rgb = c.bits <= 8 ? c.palette.at(v) : v & 0xFFFFFF;
        const bool hidden = c.layout.withMask && leftColumnOrSecondRowMasked(x, y);
        const uint32_t alpha = alphaInUse ? v >> 24 : hidden ? 0 : 255;
        const uint32_t want = rgb << 8 | alpha;
        const uint8_t* p = image->rgba().data() + (size_t(y) * c.edge + x) * 4;
        const uint32_t got = uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        if (got != want && wrong++ < 3)
          ADD_FAILURE() << c.name << " at " << x << "," << y << ": " << std::hex << got << " for "
                        << want;
      }
  }
}

// Hidden: the left column, the second row and, in the badge's corner, part of a row; under the
// mask the pattern's colours stay, which Windows XORs onto the screen.
bool cornerHoles(int x, int y) { return x == 0 || y == 1 || (x >= 12 && y == 13); }

TEST(Ico, ABitmapBelow32BitsKeepsItsLayoutAndEveryPixelTheBadgeLeaves) {
  const struct {
    const char* name;
    int bits;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    uint32_t (*pixel)(int, int);
    size_t near;  // the palette entry the badge's colour lies nearest to
  } cases[] = {
      {"1-bit", 1, {0x00102030, 0x00F0E0D0}, [](int x, int y) { return uint32_t((x ^ y) & 1); }, 1},
      {"4-bit", 4, unevenPalette(16), [](int x, int y) { return uint32_t((x + 2 * y) % 16); }, 5},
      {"8-bit, fewer colours", 8, unevenPalette(7),
       [](int x, int y) { return uint32_t((x + y) % 7); }, 5},
      {"24-bit", 24, {}, [](int x, int y) { return uint32_t(x << 18 | y << 9 | 0x5A); }, 0},
  };
  constexpr int kEdge = 16;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> stored = bitmap(kEdge, c.bits, c.palette, c.pixel, cornerHoles);
    const auto file = container({{kEdge, stored}});
    const ico::Entry entry = ico::parseIco(file).value()[0];
    const platform::RasterImage original = *ico::decodeEntry(entry);
    // The badge's colour: near one palette entry, which it takes; at 24 bits its own.
    const uint32_t base = c.bits == 24 ? 0x0AC81E : c.palette[c.near];
    const uint8_t badge[3] = {uint8_t((base >> 16 & 0xFF) + 2), uint8_t((base >> 8 & 0xFF) - 2),
                              uint8_t(base | 1)};
    const uint32_t want = c.bits == 24 ? uint32_t(badge[0]) << 16 | badge[1] << 8 | badge[2] : base;
    // The picture with a badge over the bottom-right quarter: its top rows in the badge's
    // colour; a pixel shown before now transparent; over the holes of row 13, one faint pixel
    // (still hidden) and one at two thirds (shown).
    std::vector<uint8_t> rgba(original.rgba().begin(), original.rgba().end());
    const auto at = [&](int x, int y) { return rgba.data() + (size_t(y) * kEdge + x) * 4; };
    for (int y = 8; y < 12; ++y)
      for (int x = 8; x < kEdge; ++x) std::copy(badge, badge + 3, at(x, y)), at(x, y)[3] = 255;
    at(8, 12)[3] = 0;
    std::copy(badge, badge + 3, at(12, 13)), at(12, 13)[3] = 100;
    std::copy(badge, badge + 3, at(13, 13)), at(13, 13)[3] = 170;
    platform::PixelBuffer pixels = platform::allocatePixels(kEdge, kEdge);
    std::copy(rgba.begin(), rgba.end(), pixels.get());
    const Result<ico::EncodedEntry> encoded =
        ico::encodeAs(entry, platform::RasterImage(kEdge, kEdge, std::move(pixels)));
    ASSERT_TRUE(encoded.ok()) << encoded.error().description;
    const std::vector<uint8_t>& out = encoded.value().bytes;
    EXPECT_TRUE(encoded.value().line == entry.line);
    // Header, palette, the rows above the badge and the left halves of those beside it, with
    // their mask bits, byte for byte: the left halves hold eight pixels, whole bytes at any depth.
    ASSERT_EQ(out.size(), stored.size());
    const size_t pixelsAt = 40 + 4 * c.palette.size(), stride = (kEdge * c.bits + 31) / 32 * 4;
    const size_t maskAt = pixelsAt + stride * kEdge, maskStride = 4;
    const auto same = [&](size_t from, size_t count) {
      return std::equal(out.begin() + from, out.begin() + from + count, stored.begin() + from);
    };
    EXPECT_TRUE(same(0, pixelsAt)) << "header or palette";
    for (int y = 0; y < kEdge; ++y) {
      const size_t row = size_t(kEdge - 1 - y);  // rows are stored bottom-up
      EXPECT_TRUE(same(pixelsAt + row * stride, y < 8 ? stride : size_t(c.bits))) << "row " << y;
      EXPECT_TRUE(same(maskAt + row * maskStride, y < 8 ? maskStride : 1)) << "mask row " << y;
    }
    // And as read back: the badge in the palette colour nearest it, shown, the pixel made
    // transparent hidden, the faint one as it was, every other pixel as it was.
    const auto file2 = container({{kEdge, out}});
    const std::optional<platform::RasterImage> read =
        ico::decodeEntry(ico::parseIco(file2).value()[0]);
    ASSERT_TRUE(read);
    const auto pixel = [](const platform::RasterImage& image, int x, int y) {
      const uint8_t* p = image.rgba().data() + (size_t(y) * kEdge + x) * 4;
      return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    };
    for (int y = 0; y < kEdge; ++y)
      for (int x = 0; x < kEdge; ++x) {
        const bool badged = (y >= 8 && y < 12 && x >= 8) || (x == 13 && y == 13);
        const uint32_t got = pixel(*read, x, y);
        const uint32_t expected = badged ? want << 8 | 0xFF : pixel(original, x, y);
        if (x == 8 && y == 12) {
          EXPECT_EQ(got & 0xFF, 0u) << "hidden";
        } else {
          EXPECT_EQ(got, expected) << x << "," << y;
        }
      }
  }
  // A picture of another size is not put into an entry.
  const auto file =
      container({{16, bitmap(
                          16, 4, unevenPalette(16), [](int, int) { return 3u; }, noneMasked)}});
  const Result<ico::EncodedEntry> wrong = ico::encodeAs(
      ico::parseIco(file).value()[0], testing_support::solidPicture(24, 24, 0, 0, 0, 255));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().domain, "ico");
  EXPECT_EQ(wrong.error().description, "a 24x24 picture for a 16x16 entry");
}

TEST(Ico, APalettePngEntryStaysOneInItsOwnPalette) {
  // Five colours, the first transparent and the last the second's twin, at 4 bits an index:
  // the left column transparent. Only a pixel's index tells the twins apart.
  testing_support::LibpngOptions options;
  options.depth = 4;
  options.colorType = PNG_COLOR_TYPE_PALETTE;
  options.palette = {{9, 9, 9}, {200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {200, 30, 30}};
  options.trns = {0};
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < 16; ++y) {
    std::vector<uint8_t> row(8);
    for (int x = 0; x < 16; ++x)
      row[x / 2] |= uint8_t((x == 0 ? 0 : 1 + (x + y) % 4) << (x % 2 ? 0 : 4));
    rows.push_back(row);
  }
  const auto file = container({{16, testing_support::libpngWrite(16, 16, rows, options)}});
  const ico::Entry entry = ico::parseIco(file).value()[0];
  const platform::IndexedPicture before = *platform::decodeIndexedPng(entry.data);
  // The badge: the bottom-right quarter near the fourth colour; the transparent pixels keep
  // no colour of their own in the redraw, which must not count as a change.
  const platform::RasterImage original = *ico::decodeEntry(entry);
  platform::PixelBuffer pixels = platform::allocatePixels(16, 16);
  std::copy(original.rgba().begin(), original.rgba().end(), pixels.get());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = pixels.get() + (size_t(y) * 16 + x) * 4;
      if (x == 0) std::fill(p, p + 3, 0);
      if (x >= 8 && y >= 8) p[0] = 34, p[1] = 27, p[2] = 190, p[3] = 255;
    }
  const Result<ico::EncodedEntry> encoded =
      ico::encodeAs(entry, platform::RasterImage(16, 16, std::move(pixels)));
  ASSERT_TRUE(encoded.ok()) << encoded.error().description;
  const std::optional<platform::IndexedPicture> after =
      platform::decodeIndexedPng(encoded.value().bytes);
  ASSERT_TRUE(after) << "no longer a palette PNG";
  EXPECT_EQ(after->bitDepth, 4);
  EXPECT_EQ(after->palette, before.palette);
  EXPECT_EQ(after->alphas, 1u);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(after->indices[size_t(y) * 16 + x],
                x >= 8 && y >= 8 ? 3 : before.indices[size_t(y) * 16 + x])
          << x << "," << y;
  // Its own picture given back (an empty label) gives its own bytes back.
  const Result<ico::EncodedEntry> same = ico::encodeAs(entry, original);
  ASSERT_TRUE(same.ok());
  EXPECT_TRUE(std::equal(same.value().bytes.begin(), same.value().bytes.end(), entry.data.begin(),
                         entry.data.end()));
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
      // Offset and size that wrap around in 32 bits.
      {"an entry wrapping around",
       withLine(withLine(container({{16, good()}}), 6 + 12, 0xFFFFFFF0), 6 + 8, 0x20),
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
