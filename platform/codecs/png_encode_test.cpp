/*
 * Round-trip tests of the PNG encoders and of the alpha probe, checked against libpng. Each test
 * builds pictures with the testing_support helpers, encodes them with one of encodePng,
 * encodePngGrey, encodePngOpaque, encodePngAhead or encodeIndexedPng, and reads the bytes back
 * through libpng or through the platform decoders. The tests also read header bytes and chunk
 * lists directly. The hasAlphaChannel cases cover files written by libpng, truncated headers and
 * fixture files of other formats.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "platform/codecs/codecs.h"
#include "tests/test_support.h"

namespace {

// Chunk types of a PNG file, in order.
std::vector<std::string> chunkTypes(const std::vector<uint8_t>& png) {
  std::vector<std::string> types;
  for (size_t pos = 8; pos + 8 <= png.size();) {
    // The chunk length is a big-endian 32-bit value.
    const uint32_t len =
        uint32_t(png[pos]) << 24 | png[pos + 1] << 16 | png[pos + 2] << 8 | png[pos + 3];
    types.emplace_back(reinterpret_cast<const char*>(&png[pos + 4]), 4);
    pos += 12 + len;
  }
  return types;
}

TEST(EncodePng, DecodesBackBitExactlyWithLibpng) {
  // The nominal size passed below equals the pixel size, so each picture is declared at one pixel
  // per point.
  const platform::RasterImage pictures[] = {
      testing_support::makePicture(37, 23,
                                   [](int x, int y, int, int) {
                                     return uint32_t(x * 7 << 24 | y * 11 << 16 | (x ^ y) << 8 |
                                                     (x * y) % 256);
                                   }),
      testing_support::solidPicture(64, 64, 0, 0, 0, 0),
      testing_support::makePicture(1, 1, [](int, int, int, int) { return 0x12345678u; }),
      // Large enough to be compressed in several bands: noise on the left, flat on the right.
      testing_support::makePicture(700, 900,
                                   [](int x, int y, int, int) {
                                     return x < 350 ? uint32_t(x * 2654435761u ^ y * 40503u)
                                                    : 0x336699FFu;
                                   }),
  };
  for (const auto& picture : pictures) {
    auto png = platform::encodePng(picture, double(picture.width()), double(picture.height()));
    ASSERT_TRUE(png);
    // An empty result means libpng could not read the file, so the comparison below would prove
    // nothing.
    const std::vector<uint8_t> pixels = testing_support::libpngReadRgba(*png);
    ASSERT_FALSE(pixels.empty());
    // The encoding must be lossless: every RGBA byte read back equals the source byte.
    EXPECT_TRUE(
        std::equal(pixels.begin(), pixels.end(), picture.rgba().begin(), picture.rgba().end()));
  }
}

// Grey pictures keep their levels and alpha exactly; a coloured one becomes its luma.
TEST(EncodePngGrey, DecodesBackWithLibpngAsTheLevelsGiven) {
  const auto grey = testing_support::makePicture(67, 41, [](int x, int y, int, int) {
    const uint32_t level = uint32_t(x * 37 + y * 11) % 256;
    // Red, green and blue all hold the same level, so the picture counts as grey, and the alpha
    // varies with x * y.
    return level << 24 | level << 16 | level << 8 | uint32_t(x * y) % 256;
  });
  const auto colour = testing_support::solidPicture(5, 5, 220, 38, 38, 255);
  for (const bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "grey and alpha" : "grey");
    // Runs once without alpha and once with it, to check both grey colour types.
    const auto png = platform::encodePngGrey(grey, 67, 41, alpha);
    ASSERT_TRUE(png);
    // Byte 25 is the IHDR colour type: 8 signature bytes, 4 length, 4 type, 4 width, 4 height and
    // 1 bit depth put it at offset 25. A size of 26 makes sure the file reaches it.
    ASSERT_GT(png->size(), 26u);
    // Colour type 4 is grey with alpha and 0 is grey alone.
    EXPECT_EQ((*png)[25], alpha ? 4 : 0) << "colour type";
    EXPECT_EQ(chunkTypes(*png), (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
    const std::vector<uint8_t> pixels = testing_support::libpngReadRgba(*png);
    ASSERT_EQ(pixels.size(), grey.rgba().size());
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
      differing += pixels[i] != (i % 4 == 3 && !alpha ? 255 : grey.rgba()[i]);
    EXPECT_EQ(differing, 0u);
  }
  const auto png = platform::encodePngGrey(colour, 5, 5, false);
  ASSERT_TRUE(png);
  const std::vector<uint8_t> pixels = testing_support::libpngReadRgba(*png);
  // 5 x 5 pixels x 4 bytes give 100 bytes.
  ASSERT_EQ(pixels.size(), 100u);
  EXPECT_EQ(pixels[0], 77);  // 0.2126 x 220 + 0.7152 x 38 + 0.0722 x 38 = 76.7
  // A nominal width of zero makes the encoder return nothing.
  EXPECT_FALSE(platform::encodePngGrey(colour, 0, 5, false));
}

TEST(EncodePngAhead, GivesWhatEncodePngGivesWhateverTheOrderTaken) {
  const platform::RasterImage large = testing_support::makePicture(
      600, 600, [](int x, int y, int, int) { return uint32_t(x * 2654435761u ^ y * 40503u); });
  const platform::RasterImage small = testing_support::solidPicture(16, 16, 9, 8, 7, 200);
  const platform::PngPicture pictures[] = {
      {&large, 600, 600}, {&small, 16, 16}, {&large, 300, 300, true}, {&small, 0, 16}};
  std::vector<std::shared_ptr<platform::PendingPng>> pending;
  // Every encoding is started before any is taken, so all four can be in flight together.
  for (const auto& picture : pictures) pending.push_back(platform::encodePngAhead(picture));
  // Takes the results in reverse order, from index 3 down to 0, so that the order of taking
  // differs from the order of starting.
  for (size_t i = std::size(pictures); i-- > 0;) {
    const platform::PngPicture& p = pictures[i];
    const auto alone = p.opaque
                           ? platform::encodePngOpaque(*p.image, p.nominalWidth, p.nominalHeight)
                           : platform::encodePng(*p.image, p.nominalWidth, p.nominalHeight);
    ASSERT_TRUE(pending[i]);
    const auto taken = pending[i]->take();
    EXPECT_EQ(taken, alone) << "picture " << i;
    // A second take must give the same bytes as the first.
    EXPECT_EQ(pending[i]->take(), taken) << "taken again, picture " << i;
  }
  EXPECT_FALSE(platform::encodePng(small, 0, 16)) << "a size of no points encodes to nothing";
}

TEST(EncodePng, DeclaresOnePixelPerPointAndNothingTimeDependent) {
  const auto picture = testing_support::solidPicture(32, 32, 1, 2, 3, 4);
  auto png = platform::encodePng(picture, 32, 32);
  ASSERT_TRUE(png);
  // Exactly these four chunks are allowed, so no time-stamped chunk or any other extra chunk can
  // appear.
  EXPECT_EQ(chunkTypes(*png), (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
  const std::string_view key = "pHYs";
  // at points at the chunk type, so the data begins at at + 4: a 4-byte X density, a 4-byte Y
  // density and a unit byte, where 1 means metre.
  const auto at = std::search(png->begin(), png->end(), key.begin(), key.end()) - png->begin();
  const uint8_t expected[9] = {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1};  // 2835 px/m, metres
  EXPECT_EQ(std::memcmp(png->data() + at + 4, expected, 9), 0);
  // A 2x picture declared at half its pixels carries twice the density.
  auto retina = platform::encodePng(picture, 16, 16);
  const auto at2 =
      std::search(retina->begin(), retina->end(), key.begin(), key.end()) - retina->begin();
  // 32 px over 16 points doubles the density. at2 + 6 is the third byte of the big-endian X
  // density, which is 0x16 for 0x1625.
  EXPECT_EQ((*retina)[at2 + 6], 0x16);  // 5669 = 0x1625
}

TEST(EncodePng, OpaqueEncodingHasNoAlphaChannelAndKeepsTheColours) {
  const auto picture = testing_support::makePicture(19, 7, [](int x, int y, int, int) {
    return uint32_t(x * 13 << 24 | y * 31 << 16 | (x + y) << 8 | (x * 40) % 256);
  });
  // The second is large enough to be compressed in several bands.
  const auto large = testing_support::makePicture(
      640, 640, [](int x, int y, int, int) { return uint32_t((x * y) << 8 | (x ^ y)); });
  for (const auto* p : {&picture, &large}) {
    // The encoding is checked at the picture's own size, once for the small picture and once for
    // the large one.
    const auto png = platform::encodePngOpaque(*p, p->width(), p->height());
    ASSERT_TRUE(png);
    // Colour type 2 is RGB, a type with no alpha channel.
    EXPECT_EQ((*png)[25], 2) << "colour type RGB";
    EXPECT_FALSE(platform::hasAlphaChannel(*png));
    const std::vector<uint8_t> back = testing_support::libpngReadRgba(*png);
    ASSERT_EQ(back.size(), p->rgba().size());
    for (size_t i = 0; i < back.size(); ++i)
      ASSERT_EQ(back[i], i % 4 == 3 ? 255 : p->rgba()[i]) << i;
    EXPECT_EQ(chunkTypes(*png), (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
  }
}

TEST(HasAlphaChannel, ByColourTypeAndTransparencyChunk) {
  using testing_support::LibpngOptions;
  // Writes a 2 x 2 file with libpng. Each row holds 2 pixels of samples zero bytes, at the default
  // depth the helper uses. For a palette image each pixel is a single index byte.
  const auto write = [](int colorType, int samples, std::vector<uint8_t> trns = {},
                        std::vector<png_color> palette = {}) {
    LibpngOptions options;
    options.colorType = colorType;
    options.trns = std::move(trns);
    options.palette = std::move(palette);
    return testing_support::libpngWrite(
        2, 2, {std::vector<uint8_t>(2 * samples, 0), std::vector<uint8_t>(2 * samples, 0)},
        options);
  };
  const auto rgb = write(PNG_COLOR_TYPE_RGB, 3);
  // The first 20 bytes end inside IHDR, before the colour type at byte 25.
  std::vector<uint8_t> cut(rgb.begin(), rgb.begin() + 20);
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    bool alpha;
  } cases[] = {
      {"RGBA", write(PNG_COLOR_TYPE_RGBA, 4), true},
      {"RGB", rgb, false},
      {"RGB with tRNS", write(PNG_COLOR_TYPE_RGB, 3, {0, 0, 0, 0, 0, 0}), true},
      {"grey", write(PNG_COLOR_TYPE_GRAY, 1), false},
      {"grey with alpha", write(PNG_COLOR_TYPE_GRAY_ALPHA, 2), true},
      {"palette", write(PNG_COLOR_TYPE_PALETTE, 1, {}, {{0, 0, 0}}), false},
      {"palette with tRNS", write(PNG_COLOR_TYPE_PALETTE, 1, {0}, {{0, 0, 0}}), true},
      {"a PNG cut inside its header", cut, true},
      {"JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0}, false},
      {"a GIF cut inside its header", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::hasAlphaChannel(c.file), c.alpha) << c.name;
}

// Other formats by the pixels they decode to, whatever they declare: fixtures of
// tests/make_fixtures.py, 32 x 32 px.
TEST(HasAlphaChannel, OtherFormatsByWhetherAPixelIsTransparent) {
  const struct {
    const char* file;
    bool alpha;
  } cases[] = {
      {"webp-lossy-opaque.webp", false},
      {"webp-lossless-opaque.webp", false},
      {"webp-alpha-chunk-opaque.webp", false},  // an alpha plane, all of it 255
      {"webp-lossy-transparent.webp", true},
      {"webp-lossless-transparent.webp", true},
      {"webp-alpha-chunk-transparent.webp", true},  // one pixel of alpha 254
      {"gif-opaque.gif", false},
      {"gif-unused-transparent-index-opaque.gif", false},
      {"gif-transparent.gif", true},
      {"gif-small-frame-transparent.gif", true},  // the frame covers 32 of a 40 px screen
      {"bmp-24-opaque.bmp", false},
      {"bmp-32-spare-byte-opaque.bmp", false},  // the spare byte varies but is no alpha
      {"bmp-alpha-mask-opaque.bmp", false},
      {"bmp-alpha-mask-transparent.bmp", true},
      {"tiff-rgb-opaque.tif", false},
      {"tiff-rgba-opaque.tif", false},
      {"tiff-rgba-transparent.tif", true},
      {"jp2-rgb-opaque.jp2", false},
      {"jp2-rgba-opaque.jp2", false},
      {"jp2-rgba-transparent.jp2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> file =
        testing_support::readBytes(std::string(FIXTURES_DIR) + "/alpha/" + c.file);
    ASSERT_FALSE(file.empty());
    const std::optional<platform::RasterImage> picture = platform::decodePicture(file);
    ASSERT_TRUE(picture);
    // The small-frame GIF decodes to its 40 px logical screen, not to its 32 px frame.
    EXPECT_EQ(picture->width(), std::string(c.file).starts_with("gif-small") ? 40 : 32);
    EXPECT_EQ(platform::hasAlphaChannel(file), c.alpha);
    // The result must agree whether the probe decodes the file itself or is given the decoded
    // picture.
    EXPECT_EQ(platform::hasAlphaChannel(file, *picture), c.alpha);
  }
  // With a picture already decoded, PNG and JPEG still go by their declaration.
  const auto opaque = testing_support::solidPicture(4, 4, 1, 2, 3, 255);
  const auto rgba = platform::encodePng(opaque, 4, 4);
  ASSERT_TRUE(rgba);
  // The file declares RGBA, so it counts as having alpha even though every pixel is opaque.
  EXPECT_TRUE(platform::hasAlphaChannel(*rgba, opaque));
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0};
  // The JPEG counts as opaque even though the picture passed with it is fully transparent.
  EXPECT_FALSE(platform::hasAlphaChannel(jpeg, testing_support::solidPicture(4, 4, 0, 0, 0, 0)));
}

}  // namespace

namespace {

// Palette PNGs as libpng writes them: at each depth, interlaced or not, with a tRNS chunk of
// some colours or none.
TEST(IndexedPng, ReadsAndWritesIndicesPaletteAndAlphasAsStored) {
  const struct {
    int depth;
    bool interlace;
    std::vector<uint8_t> trns;
  } cases[] = {{1, false, {}}, {2, true, {0, 128}}, {4, false, {0}}, {8, true, {7, 255, 255}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth));
    // colours is the palette size the depth allows, for example 1 << 4 = 16.
    const int colours = 1 << c.depth, w = 13, h = 9;
    testing_support::LibpngOptions options;
    options.depth = c.depth;
    options.colorType = PNG_COLOR_TYPE_PALETTE;
    options.interlace = c.interlace;
    options.trns = c.trns;
    for (int i = 0; i < colours; ++i)
      options.palette.push_back({uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7)});
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> indices;
    for (int y = 0; y < h; ++y) {
      // Packed row bytes: at depth 2, 13 pixels take 26 bits, which round up to 4 bytes.
      std::vector<uint8_t> row((w * c.depth + 7) / 8);
      for (int x = 0; x < w; ++x) {
        const int index = (x * 5 + y * 3) % colours;
        indices.push_back(uint8_t(index));
        // Packs indices from the most significant bit. At depth 2, x = 5 lands in byte 10 / 8 = 1
        // with a shift of 8 - 2 - 10 % 8 = 4.
        row[x * c.depth / 8] |= uint8_t(index << (8 - c.depth - x * c.depth % 8));
      }
      rows.push_back(row);
    }
    const std::vector<uint8_t> file = testing_support::libpngWrite(w, h, rows, options);
    const std::optional<platform::IndexedPicture> read = platform::decodeIndexedPng(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, w);
    EXPECT_EQ(read->height, h);
    EXPECT_EQ(read->bitDepth, c.depth);
    EXPECT_EQ(read->indices, indices);
    // alphas counts the tRNS entries, not the palette entries.
    EXPECT_EQ(read->alphas, c.trns.size());
    ASSERT_EQ(read->palette.size(), size_t(colours));
    for (int i = 0; i < colours; ++i) {
      // Palette entries past the end of the tRNS data read as fully opaque.
      const uint8_t alpha = size_t(i) < c.trns.size() ? c.trns[i] : 255;
      EXPECT_EQ(read->palette[i],
                (std::array<uint8_t, 4>{uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7), alpha}))
          << i;
    }
    // Written again: the same picture, as libpng reads it too.
    const std::optional<std::vector<uint8_t>> written = platform::encodeIndexedPng(*read);
    ASSERT_TRUE(written);
    const std::optional<platform::IndexedPicture> again = platform::decodeIndexedPng(*written);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bitDepth, c.depth);
    EXPECT_EQ(again->indices, read->indices);
    EXPECT_EQ(again->palette, read->palette);
    EXPECT_EQ(again->alphas, read->alphas);
    // Beyond matching fields, libpng must see the same RGBA in both files.
    EXPECT_EQ(testing_support::libpngReadRgba(*written), testing_support::libpngReadRgba(file));
  }
}

TEST(IndexedPng, OtherPicturesAndIndicesPastThePaletteAreRefused) {
  const std::vector<uint8_t> rgba =
      *platform::encodePng(testing_support::solidPicture(4, 4, 1, 2, 3, 255), 4, 4);
  EXPECT_FALSE(platform::decodeIndexedPng(rgba)) << "an RGBA PNG";
  // Index 2 is out of range because only two palette entries exist.
  platform::IndexedPicture picture{2, 2, 1, {{0, 0, 0, 255}, {9, 9, 9, 255}}, 0, {0, 1, 1, 2}};
  EXPECT_FALSE(platform::encodeIndexedPng(picture)) << "an index past the palette";
  picture.indices = {0, 1, 1, 0};
  EXPECT_TRUE(platform::encodeIndexedPng(picture));
  picture.palette.push_back({1, 1, 1, 255});
  // A depth of 1 can address only two colours, so a third palette entry is refused.
  EXPECT_FALSE(platform::encodeIndexedPng(picture)) << "three colours at one bit";
}

}  // namespace
