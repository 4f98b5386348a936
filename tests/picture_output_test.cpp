// One PNG out: a picture redrawn at its own size from itself, any other base at its largest
// picture's size.
#include <gtest/gtest.h>

#include "platform/codecs/codecs.h"
#include "tests/test_support.h"

namespace {

using testing_support::ProcessResult;
using testing_support::TempDir;

std::string sample(const char* name) { return testing_support::sourceDir() + "/samples/" + name; }

TEST(PictureOutput, EachInputGivesOnePngAtItsOwnSizeInItsOwnAlpha) {
  TempDir dir;
  const platform::RasterImage gray = testing_support::solidPicture(40, 40, 90, 90, 90, 255);
  testing_support::writeBytes(dir / "opaque.png", *platform::encodePngOpaque(gray, 40, 40));
  testing_support::writeBytes(dir / "alpha.png", *platform::encodePng(gray, 40, 40));
  const struct {
    std::string input;
    int edge;
    int colorType;  // of the PNG written: 2 without alpha, 6 with
  } cases[] = {{dir / "opaque.png", 40, 2},
               {dir / "alpha.png", 40, 6},
               {sample("App.icns"), 1024, 6},
               {sample("App.ico"), 256, 6},
               {sample("App.svg"), 1024, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const ProcessResult result =
        testing_support::run({testing_support::badgewrightBinary(), "--input", c.input, "--output",
                              dir / "out.png", "--label", "3", "--color", "#00FF00"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<uint8_t> png = testing_support::readBytes(dir / "out.png");
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[25], c.colorType);
    const std::optional<platform::RasterImage> picture = platform::decodePng(png);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), c.edge);
    EXPECT_EQ(picture->height(), c.edge);
    // The disc, above its label.
    const testing_support::Rgba disc =
        testing_support::pixelAt(*picture, c.edge * 705 / 1000, c.edge * 52 / 100);
    EXPECT_EQ(disc.g, 255);
    EXPECT_EQ(disc.r, 0);
  }
}

// How a WebP file codes its picture, from its chunks: "VP8 " lossy, "VP8L" lossless, and an
// extended file with an ALPH chunk lossy with alpha.
std::string webpCoding(const std::vector<uint8_t>& file) {
  if (file.size() < 40) return "short";
  const std::string first(file.begin() + 12, file.begin() + 16);
  if (first != "VP8X") return first;
  const std::string rest(file.begin() + 16, file.end());
  return rest.find("ALPH") != std::string::npos ? "VP8+ALPH" : "VP8X";
}

TEST(PictureOutput, AWebpStaysAsLosslessOrLossyAndAsOpaqueAsItWas) {
  TempDir dir;
  const platform::RasterImage opaque = testing_support::solidPicture(48, 48, 90, 90, 90, 255);
  const platform::RasterImage clear = testing_support::solidPicture(48, 48, 90, 90, 90, 100);
  const struct {
    const char* name;
    platform::RasterImage picture;
    platform::WebpKind kind;
    const char* coding;
  } cases[] = {{"lossy.webp", opaque, {false, false}, "VP8 "},
               {"lossless.webp", opaque, {true, false}, "VP8L"},
               {"lossless-alpha.webp", clear, {true, true}, "VP8L"},
               {"lossy-alpha.webp", clear, {false, true}, "VP8+ALPH"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> input = *platform::encodeWebp(c.picture, c.kind);
    ASSERT_EQ(webpCoding(input), c.coding);
    testing_support::writeBytes(dir / c.name, input);
    const ProcessResult result =
        testing_support::run({testing_support::badgewrightBinary(), "--input", dir / c.name,
                              "--output", dir / "out.webp", "--label", "3", "--color", "#00FF00"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<uint8_t> output = testing_support::readBytes(dir / "out.webp");
    EXPECT_EQ(webpCoding(output), c.coding);
    const std::optional<platform::RasterImage> picture = platform::decodeWebp(output);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 48);
    const testing_support::Rgba disc = testing_support::pixelAt(*picture, 34, 25);
    EXPECT_GT(disc.g, 230);
    EXPECT_LT(disc.r, 30);
  }
}

TEST(PictureOutput, APictureThatIsNotSquareIsRefused) {
  TempDir dir;
  testing_support::writeBytes(
      dir / "wide.png",
      *platform::encodePng(testing_support::solidPicture(40, 20, 9, 9, 9, 255), 40, 20));
  const ProcessResult result =
      testing_support::run({testing_support::badgewrightBinary(), "--input", dir / "wide.png",
                            "--output", dir / "out.png", "--label", "3"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "could not load input: " + dir / "wide.png" +
                            ": a picture is redrawn at its own size, and this one is not square\n");
  EXPECT_FALSE(testing_support::exists(dir / "out.png"));
}

}  // namespace
