// One picture out, PNG or WebP: a picture redrawn at its own size from itself, any other base at
// its largest picture's size.
#include <gtest/gtest.h>

#include "platform/codecs/codecs.h"
#include "tests/test_support.h"

namespace {

using testing_support::ProcessResult;
using testing_support::sample;
using testing_support::TempDir;

// How a WebP file codes its picture, from its chunks: "VP8 " lossy, "VP8L" lossless, and an
// extended file with an ALPH chunk lossy with alpha.
std::string webpCoding(const std::vector<uint8_t>& file) {
  if (file.size() < 40) return "short";
  const std::string first(file.begin() + 12, file.begin() + 16);
  if (first != "VP8X") return first;
  const std::string rest(file.begin() + 16, file.end());
  return rest.find("ALPH") != std::string::npos ? "VP8+ALPH" : "VP8X";
}

// What a picture file is: "PNG 2" (a PNG without alpha) or "PNG 6" (with), "WebP " and its
// coding, "none" when there is no file.
std::string formOf(const std::vector<uint8_t>& file) {
  if (file.empty()) return "none";
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() > 26 && std::equal(kPng, kPng + 8, file.begin()))
    return "PNG " + std::to_string(file[25]);
  if (file.size() >= 12 && std::string(file.begin(), file.begin() + 4) == "RIFF" &&
      std::string(file.begin() + 8, file.begin() + 12) == "WEBP")
    return "WebP " + webpCoding(file);
  return "unknown";
}

TEST(PictureOutput, EachInputGivesOnePictureOfItsOwnSizeFormAndAlpha) {
  TempDir dir;
  const platform::RasterImage gray = testing_support::solidPicture(40, 40, 90, 90, 90, 255);
  testing_support::writeBytes(dir / "opaque.png", *platform::encodePngOpaque(gray, 40, 40));
  testing_support::writeBytes(dir / "alpha.png", *platform::encodePng(gray, 40, 40));
  const platform::RasterImage opaque = testing_support::solidPicture(48, 48, 90, 90, 90, 255);
  const platform::RasterImage clear = testing_support::solidPicture(48, 48, 90, 90, 90, 100);
  const struct {
    const char* name;
    const platform::RasterImage& picture;
    platform::WebpKind kind;
    const char* coding;
  } webps[] = {{"lossy.webp", opaque, {false, false}, "VP8 "},
               {"lossless.webp", opaque, {true, false}, "VP8L"},
               {"lossless-alpha.webp", clear, {true, true}, "VP8L"},
               {"lossy-alpha.webp", clear, {false, true}, "VP8+ALPH"}};
  for (const auto& w : webps) {
    const std::vector<uint8_t> input = *platform::encodeWebp(w.picture, w.kind);
    ASSERT_EQ(webpCoding(input), w.coding) << w.name;
    testing_support::writeBytes(dir / w.name, input);
  }
  const platform::RasterImage wide = testing_support::solidPicture(40, 20, 9, 9, 9, 255);
  testing_support::writeBytes(dir / "wide.png", *platform::encodePng(wide, 40, 20));
  testing_support::writeBytes(dir / "wide.webp", *platform::encodeWebp(wide, {true, false}));

  const std::string notSquare =
      ": a picture is redrawn at its own size, and this one is not square";
  const struct {
    std::string input;
    const char* suffix;
    int edge;  // 0: refused, as the picture is not square
    // formOf the output: a PNG without alpha where the input had none, a WebP from a WebP as
    // lossless or lossy and as opaque as it was, from anything else lossless.
    const char* form;
  } cases[] = {
      {dir / "opaque.png", ".png", 40, "PNG 2"},
      {dir / "opaque.png", ".webp", 40, "WebP VP8L"},
      {dir / "opaque.png", ".PNG", 40, "PNG 2"},
      {dir / "alpha.png", ".png", 40, "PNG 6"},
      {dir / "alpha.png", ".webp", 40, "WebP VP8L"},
      {dir / "lossy.webp", ".webp", 48, "WebP VP8 "},
      {dir / "lossy.webp", ".png", 48, "PNG 2"},
      {dir / "lossless.webp", ".webp", 48, "WebP VP8L"},
      {dir / "lossless.webp", ".WebP", 48, "WebP VP8L"},
      {dir / "lossless.webp", ".png", 48, "PNG 2"},
      {dir / "lossless-alpha.webp", ".webp", 48, "WebP VP8L"},
      {dir / "lossless-alpha.webp", ".png", 48, "PNG 6"},
      {dir / "lossy-alpha.webp", ".webp", 48, "WebP VP8+ALPH"},
      {dir / "lossy-alpha.webp", ".png", 48, "PNG 6"},
      {sample("App.icns"), ".png", 1024, "PNG 6"},
      {sample("App.icns"), ".webp", 1024, "WebP VP8L"},
      {sample("App.ico"), ".png", 256, "PNG 6"},
      {sample("App.ico"), ".webp", 256, "WebP VP8L"},
      {sample("App.svg"), ".png", 1024, "PNG 6"},
      {sample("App.svg"), ".webp", 1024, "WebP VP8L"},
      {dir / "wide.png", ".png", 0, "none"},
      {dir / "wide.png", ".webp", 0, "none"},
      {dir / "wide.webp", ".webp", 0, "none"},
      {dir / "wide.webp", ".png", 0, "none"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.input + " to " + c.suffix);
    const std::string output = dir / ("out" + std::to_string(i) + c.suffix);
    const ProcessResult result = testing_support::badgewright(
        {"--input", c.input, "--output", output, "--label", "3", "--color", "#00FF00"});
    const std::vector<uint8_t> file = testing_support::readBytes(output);
    EXPECT_EQ(formOf(file), c.form);
    if (c.edge == 0) {
      EXPECT_EQ(result.status, 3);
      EXPECT_EQ(result.err, "could not load input: " + c.input + notSquare + "\n");
      EXPECT_FALSE(testing_support::exists(output));
      continue;
    }
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string form = c.form;
    const std::optional<platform::RasterImage> picture =
        form.starts_with("PNG") ? platform::decodePng(file) : platform::decodeWebp(file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), c.edge);
    EXPECT_EQ(picture->height(), c.edge);
    // The disc, above its label: exact but where lossy coding blurs it.
    const testing_support::Rgba disc =
        testing_support::pixelAt(*picture, c.edge * 705 / 1000, c.edge * 52 / 100);
    if (form == "WebP VP8 " || form == "WebP VP8+ALPH") {
      EXPECT_GT(disc.g, 230);
      EXPECT_LT(disc.r, 30);
    } else {
      EXPECT_EQ(disc.g, 255);
      EXPECT_EQ(disc.r, 0);
    }
  }
}

}  // namespace
