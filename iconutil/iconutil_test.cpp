/*
 * Tests runIconutil in both directions on iconsets built from generated patterned PNGs. It checks
 * the container's chunk types and order. Small 1x entries must be stored as ARGB pixels and the
 * rest as unchanged PNG bytes. It also checks a round trip back to an iconset. Refusals and
 * command-line errors must give one line of message and leave an existing output as it was.
 */
#include "iconutil/iconutil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "icns/icns.h"
#include "icns/size_table.h"
#include "platform/codecs/codecs.h"
#include "tests/test_support.h"

namespace {

using testing_support::TempDir;

platform::RasterImage patterned(int edge, int seed) {
  static int s;
  // The lambda reads the seed from a static and captures nothing, so each picture must be made
  // before patterned is called again.
  s = seed;
  return testing_support::makePicture(edge, edge, [](int x, int y, int, int) {
    // For seed 1 at x=2, y=3 the pixel is 0x070F2805: (2*3+1)%256=7, (3*5)%256=15, 1*40=40 and
    // (2+3)%256=5.
    return uint32_t((x * 3 + s) % 256) << 24 | uint32_t((y * 5) % 256) << 16 |
           uint32_t(s * 40) << 8 | uint32_t((x + y) % 256);
  });
}

std::vector<uint8_t> pngOf(const platform::RasterImage& image) {
  return *platform::encodePng(image, image.width(), image.height());
}

// An icon set holding every entry, each a different picture.
std::string makeIconset(const TempDir& dir, const std::string& name = "App.iconset") {
  const std::string path = dir / name;
  ::mkdir(path.c_str(), 0755);
  // Each entry gets its own seed, so the files hold different pictures.
  int seed = 0;
  for (const icns::SizeTableEntry& entry : icns::kSizeTable)
    testing_support::writeBytes(path + "/" + entry.fileName(),
                                pngOf(patterned(entry.size, ++seed)));
  return path;
}

std::vector<std::string> typesOf(const std::vector<uint8_t>& file) {
  const auto parsed = icns::parse(file);
  std::vector<std::string> types;
  if (!parsed.ok()) return types;
  for (const auto& c : parsed.value()) {
    // Unpacks the four-character type from its 32-bit value, high byte first, such as ic12.
    const char t[4] = {char(c.type >> 24), char(c.type >> 16), char(c.type >> 8), char(c.type)};
    types.emplace_back(t, 4);
  }
  return types;
}

TEST(Iconutil, IcnsInAppleOrderWithArgbForSmallOneX) {
  TempDir dir;
  const std::string iconset = makeIconset(dir);
  const platform::Exit outcome = iconutil::runIconutil({"-c", "icns", iconset});
  EXPECT_EQ(outcome.status, 0) << outcome.message;
  EXPECT_EQ(outcome.message, "");
  const std::vector<uint8_t> file = testing_support::readBytes(dir / "App.icns");
  // The order follows the size table's chunkOrder, not the edge sizes.
  EXPECT_EQ(typesOf(file), (std::vector<std::string>{"ic12", "ic07", "ic13", "ic08", "ic04", "ic14",
                                                     "ic09", "ic05", "ic10", "ic11"}));
  const auto parsed = icns::parse(file);
  ASSERT_TRUE(parsed.ok());
  const auto& chunks = parsed.value();
  for (const auto& chunk : chunks) {
    const icns::TypeInfo* info = icns::typeInfo(chunk.type);
    ASSERT_TRUE(info);
    std::string name;
    // Finds the file behind each chunk: the table entry of that edge whose scale is 2 exactly when
    // the type is one of ic10 to ic14.
    for (auto [size, scale, type, order] : icns::kSizeTable)
      if (size == info->edge &&
          (scale == 2) ==
              (chunk.type == icns::fourcc("ic11") || chunk.type == icns::fourcc("ic12") ||
               chunk.type == icns::fourcc("ic13") || chunk.type == icns::fourcc("ic14") ||
               chunk.type == icns::fourcc("ic10")))
        name = icns::iconsetFileName(size, scale);
    const std::vector<uint8_t> png = testing_support::readBytes(iconset + "/" + name);
    // ic04 and ic05 hold pixels: the payload starts with ARGB and must decode to the source PNG's
    // RGBA pixels. Every other chunk must equal the file's bytes.
    if (chunk.type == icns::fourcc("ic04") || chunk.type == icns::fourcc("ic05")) {
      const auto decoded = platform::decodePng(png);
      std::vector<uint8_t> argb(decoded->rgba().size());
      ASSERT_EQ(std::string(chunk.data.begin(), chunk.data.begin() + 4), "ARGB");
      ASSERT_TRUE(icns::decodeArgb(chunk.data.subspan(4), info->edge, argb.data()));
      EXPECT_TRUE(std::equal(argb.begin(), argb.end(), decoded->rgba().begin())) << name;
    } else {
      EXPECT_TRUE(std::equal(png.begin(), png.end(), chunk.data.begin(), chunk.data.end())) << name;
    }
  }
}

TEST(Iconutil, RoundTripBackToAnIconset) {
  TempDir dir;
  const std::string iconset = makeIconset(dir);
  ASSERT_EQ(iconutil::runIconutil({"-c", "icns", "-o", dir / "x.icns", iconset}).status, 0);
  // A known umask makes a new folder's mode 0755; the old mask is restored right after the call.
  const mode_t umask = ::umask(022);
  const platform::Exit back = iconutil::runIconutil({"-c", "iconset", dir / "x.icns"});
  ::umask(umask);
  ASSERT_EQ(back.status, 0) << back.message;
  // Built privately, the folder is a new folder like any other once in place.
  struct stat st;
  ASSERT_EQ(::stat((dir / "x.iconset").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  const std::vector<std::string> names = testing_support::listDirectory(dir / "x.iconset");
  // Same names as the source; the pixels are compared rather than the bytes, as the PNGs are
  // encoded afresh.
  EXPECT_EQ(names, testing_support::listDirectory(iconset));
  for (const std::string& name : names) {
    const auto a = platform::decodePng(testing_support::readBytes(iconset + "/" + name));
    const auto b = platform::decodePng(testing_support::readBytes(dir / "x.iconset/" + name));
    ASSERT_TRUE(a && b) << name;
    EXPECT_TRUE(std::equal(a->rgba().begin(), a->rgba().end(), b->rgba().begin(), b->rgba().end()))
        << name;
  }
  // Nothing but the two results and the source.
  EXPECT_EQ(testing_support::listDirectory(dir.path()),
            (std::vector<std::string>{"App.iconset", "x.icns", "x.iconset"}));
}

TEST(Iconutil, RefusalsLeaveTheOutputUntouched) {
  const struct {
    const char* name;
    void (*spoil)(const std::string& iconset);
    const char* says;
  } cases[] = {
      {"wrong size",
       [](const std::string& s) {
         // A 16-pixel picture under the 32x32 name fails the size check.
         testing_support::writeBytes(s + "/icon_32x32.png", pngOf(patterned(16, 1)));
       },
       "icon_32x32.png: is 16x16 pixels, expected 32x32"},
      {"not a PNG",
       [](const std::string& s) { testing_support::writeText(s + "/icon_128x128.png", "text"); },
       "icon_128x128.png: not a valid PNG file"},
      {"a PNG cut short",
       [](const std::string& s) {
         auto png = pngOf(patterned(256, 1));
         // Cut to two thirds of its bytes, the file must still be refused as not a valid PNG.
         png.resize(png.size() * 2 / 3);
         testing_support::writeBytes(s + "/icon_256x256.png", png);
       },
       "icon_256x256.png: not a valid PNG file"},
      {"a damaged copy of an entry checked before it",
       [](const std::string& s) {
         auto png = pngOf(patterned(512, 1));
         // ic14 (icon_256x256@2x) comes before ic09 (icon_512x512) in chunk order. The damaged
         // 512x512 file differs in one byte, so it is not taken as a copy and is checked, and
         // refused, on its own.
         testing_support::writeBytes(s + "/icon_256x256@2x.png", png);
         png[png.size() / 2] ^= 0x10;
         testing_support::writeBytes(s + "/icon_512x512.png", png);
       },
       "icon_512x512.png: not a valid PNG file"},
      {"no images",
       [](const std::string& s) {
         for (const icns::SizeTableEntry& entry : icns::kSizeTable)
           ::unlink((s + "/" + entry.fileName()).c_str());
         // icon_20x20.png has no size-table entry, so it is never read and the set counts as
         // empty.
         testing_support::writeBytes(s + "/icon_20x20.png", pngOf(patterned(20, 1)));
       },
       "contains no image resources"},
      {"only a symbolic link",
       [](const std::string& s) {
         ::rename((s + "/icon_16x16.png").c_str(), (s + "/../elsewhere.png").c_str());
         // After the removals only a symbolic link to a PNG outside the set remains; links are
         // skipped, so no images are found.
         for (const icns::SizeTableEntry& entry : icns::kSizeTable)
           ::unlink((s + "/" + entry.fileName()).c_str());
         ::symlink("../elsewhere.png", (s + "/icon_16x16.png").c_str());
       },
       "contains no image resources"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string iconset = makeIconset(dir);
    c.spoil(iconset);
    // The existing output that every refusal must leave as it was.
    testing_support::writeText(dir / "out.icns", "precious");
    const platform::Exit outcome =
        iconutil::runIconutil({"-c", "icns", "-o", dir / "out.icns", iconset});
    EXPECT_NE(outcome.status, 0) << c.name;
    EXPECT_NE(outcome.message.find(c.says), std::string::npos) << c.name << ": " << outcome.message;
    // The message is exactly one line.
    EXPECT_EQ(std::count(outcome.message.begin(), outcome.message.end(), '\n'), 1) << c.name;
    const auto kept = testing_support::readBytes(dir / "out.icns");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious") << c.name;
    // No scratch folder built beside the output may remain.
    for (const std::string& name : testing_support::listDirectory(dir.path()))
      EXPECT_FALSE(name.starts_with(".badgewright-scratch-")) << c.name;
  }
}

// The container is written while the pictures are checked, but a picture's fault is what the
// user hears of, whatever becomes of the output.
TEST(Iconutil, AFaultyPictureIsReportedBeforeAnOutputThatCannotBeWritten) {
  TempDir dir;
  const std::string iconset = makeIconset(dir);
  testing_support::writeText(iconset + "/icon_512x512@2x.png", "text");
  // The directory missing/ does not exist, so replacing the output would fail as well.
  const platform::Exit outcome =
      iconutil::runIconutil({"-c", "icns", "-o", dir / "missing/out.icns", iconset});
  EXPECT_NE(outcome.status, 0);
  EXPECT_NE(outcome.message.find("icon_512x512@2x.png: not a valid PNG file"), std::string::npos)
      << outcome.message;
}

TEST(Iconutil, CommandLineAndInputErrors) {
  TempDir dir;
  // A file that icns::parse refuses; no bad.iconset may appear for it.
  testing_support::writeText(dir / "bad.icns", "icns\0\0\0\x07");
  // Each call fails: no arguments, -c with no value, an unknown conversion, a missing or
  // non-.iconset input, a missing or unparsable container, and an output in a directory that does
  // not exist.
  const std::vector<std::vector<std::string>> calls = {
      {},
      {"-c"},
      {"-c", "png", dir / "a.iconset"},
      {"-c", "icns", dir / "missing.iconset"},
      {"-c", "icns", dir.path()},
      {"-c", "iconset", dir / "missing.icns"},
      {"-c", "iconset", dir / "bad.icns"},
      {"-c", "icns", "-o", dir / "no/dir/out.icns", makeIconset(dir)},
  };
  for (const auto& call : calls) {
    const platform::Exit outcome = iconutil::runIconutil(call);
    EXPECT_NE(outcome.status, 0);
    EXPECT_FALSE(outcome.message.empty());
    EXPECT_EQ(outcome.message.back(), '\n');
  }
  EXPECT_FALSE(testing_support::exists(dir / "bad.iconset"));
  // An existing icon-set directory is not overwritten.
  ASSERT_EQ(
      iconutil::runIconutil({"-c", "icns", "-o", dir / "ok.icns", dir / "App.iconset"}).status, 0);
  ::mkdir((dir / "taken.iconset").c_str(), 0755);
  testing_support::writeText(dir / "taken.iconset/keep", "x");
  // The output folder already exists, so the conversion is refused and the folder keeps only its
  // own file.
  EXPECT_NE(
      iconutil::runIconutil({"-c", "iconset", "-o", dir / "taken.iconset", dir / "ok.icns"}).status,
      0);
  EXPECT_EQ(testing_support::listDirectory(dir / "taken.iconset"),
            std::vector<std::string>{"keep"});
}

}  // namespace
