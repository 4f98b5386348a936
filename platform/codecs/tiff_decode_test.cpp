/*
 * Tests decodeTiff on real TIFF files that libtiff writes from a TiffSpec through a temporary
 * file. The first test covers the pictures decoded from their own samples, 8- and 16-bit Lab, Lab
 * with alpha, a turned Lab picture and tiled 16-bit CMYK, and compares each RGBA byte within 1.
 * The second checks that floating-point samples, an oversized tile and too many samples per pixel
 * are refused.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>

#include "platform/codecs/codecs.h"
#include "tests/test_support.h"

namespace {

// The defaults describe a 1 x 1, 8-bit, three-sample Lab picture; each case overrides only the
// fields it needs.
struct TiffSpec {
  uint32_t width = 1, height = 1;
  uint16_t photometric = PHOTOMETRIC_CIELAB, bits = 8, samples = 3;
  uint16_t sampleFormat = SAMPLEFORMAT_UINT, orientation = ORIENTATION_TOPLEFT;
  // When nonzero, writeTiff writes an EXTRASAMPLES tag with this single type.
  uint16_t extra = 0;         // the type of one extra sample, when samples says there is one
  uint32_t tile = 0;          // tile edge; strips when 0
  // Only strip 0 or tile 0 is written, so this must hold the whole picture in one strip or one
  // tile.
  std::vector<uint8_t> data;  // the samples, rows top to bottom (whole tiles when tiled)
};

// A TIFF written by libtiff itself, so that the file is well formed.
std::vector<uint8_t> writeTiff(const TiffSpec& s) {
  testing_support::TempDir dir;
  const std::string path = dir / "t.tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.samples);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, s.sampleFormat);
  TIFFSetField(t, TIFFTAG_ORIENTATION, s.orientation);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (s.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
  // EXTRASAMPLES takes a count, then a pointer to that many types.
  if (s.extra) TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &s.extra);
  // Copied because the write calls take a non-const buffer.
  std::vector<uint8_t> data = s.data;
  if (s.tile) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, s.tile);
    TIFFSetField(t, TIFFTAG_TILELENGTH, s.tile);
    // A single tile is written, so tiled specs must fit the picture within one tile.
    TIFFWriteEncodedTile(t, 0, data.data(), static_cast<tmsize_t>(data.size()));
  } else {
    // One strip spans every row.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.height);
    TIFFWriteEncodedStrip(t, 0, data.data(), static_cast<tmsize_t>(data.size()));
  }
  TIFFClose(t);
  // Read back only after TIFFClose has written the file out.
  return testing_support::readBytes(path);
}

// Packs 16-bit samples low byte first, which the decoder reads as native order on a little-endian
// machine.
std::vector<uint8_t> le16(std::initializer_list<uint16_t> values) {
  std::vector<uint8_t> out;
  for (uint16_t v : values) out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
  return out;
}

// Pictures libtiff's RGBA reader gets wrong or refuses, converted from their samples.
TEST(TiffDecode, LabAndDeepCmykFromTheirSamples) {
  // L* of 0..100 is scaled to 0..255 and rounded, so 100 gives 255; a* and b* become signed bytes.
  const auto lab8 = [](double l, int a, int b) {
    return std::vector<uint8_t>{uint8_t(l * 255 / 100 + 0.5), uint8_t(int8_t(a)),
                                uint8_t(int8_t(b))};
  };
  std::vector<uint8_t> whiteAndRed = lab8(100, 0, 0);
  const std::vector<uint8_t> red = lab8(54.29, 81, 70);  // sRGB red, relative to D50
  whiteAndRed.insert(whiteAndRed.end(), red.begin(), red.end());
  // A 2 x 1 tile of 16 x 16 in 16-bit CMYK: cyan, then 50 % black.
  std::vector<uint8_t> cmyk = le16({65535, 0, 0, 0, 0, 0, 0, 32768});
  cmyk.resize(16 * 16 * 8);
  const struct {
    const char* what;
    TiffSpec spec;
    int width, height;
    std::vector<uint8_t> rgba;
  } cases[] = {
      {"8-bit Lab", {.width = 2, .data = whiteAndRed}, 2, 1, {255, 255, 255, 255, 255, 0, 0, 255}},
      {"16-bit Lab, a grey",
       {.bits = 16, .data = le16({uint16_t(65535 * 53.59 / 100), 0, 0})},
       1,
       1,
       {128, 128, 128, 255}},
      {"Lab with straight alpha",
       {.samples = 4, .extra = EXTRASAMPLE_UNASSALPHA, .data = {255, 0, 0, 0}},
       1,
       1,
       {0, 0, 0, 0}},
      {"Lab turned by orientation 6",
       {.width = 2, .orientation = ORIENTATION_RIGHTTOP, .data = whiteAndRed},
       1,
       2,
       {255, 255, 255, 255, 255, 0, 0, 255}},
      {"16-bit CMYK in tiles",
       {.width = 2,
        .photometric = PHOTOMETRIC_SEPARATED,
        .bits = 16,
        .samples = 4,
        .tile = 16,
        .data = cmyk},
       2,
       1,
       {0, 255, 255, 255, 127, 127, 127, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto image = platform::decodeTiff(writeTiff(c.spec));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), c.width);
    ASSERT_EQ(image->height(), c.height);
    const auto got = image->rgba();
    // A difference of 1 is allowed for rounding in the colour conversion.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.rgba[i], 1) << "byte " << i;
  }
}

// Floating-point samples are refused whatever the photometric. A 256 tile exceeds a 1-pixel side
// plus 15. Six samples exceed Lab's three plus one alpha.
TEST(TiffDecode, SamplesItCannotReadAreRefused) {
  const struct {
    const char* what;
    TiffSpec spec;
  } cases[] = {
      {"floating-point Lab",
       {.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .data = std::vector<uint8_t>(12)}},
      {"floating-point RGB",
       {.photometric = PHOTOMETRIC_RGB,
        .bits = 32,
        .sampleFormat = SAMPLEFORMAT_IEEEFP,
        .data = std::vector<uint8_t>(12)}},
      {"a tile far larger than the picture",
       {.tile = 256, .data = std::vector<uint8_t>(256 * 256 * 3)}},
      {"more samples than Lab and alpha", {.samples = 6, .data = std::vector<uint8_t>(6)}},
  };
  for (const auto& c : cases) EXPECT_FALSE(platform::decodeTiff(writeTiff(c.spec))) << c.what;
}

}  // namespace
