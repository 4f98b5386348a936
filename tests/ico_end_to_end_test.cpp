// Windows icons through the built executable: a new icon from a picture, badged copies of
// hand-made icons of every entry kind and of real ones, each output read back by readers written
// elsewhere (tests/ico_readers.py).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "icns/icns.h"
#include "ico/ico.h"
#include "tests/ico_builder.h"
#include "tests/test_support.h"

namespace {

using testing_support::badgewright;
using testing_support::ProcessResult;
using testing_support::sample;
using testing_support::TempDir;

// The badge's colour, which no sample uses.
constexpr uint8_t kBadge[3] = {0x00, 0xFF, 0x00};

std::vector<std::string> job(const std::string& input, const std::string& output,
                             const std::string& label = "3") {
  return {"--input", input, "--output", output, "--label", label, "--color", "#00FF00"};
}

std::vector<ico::Entry> entriesOf(const std::vector<uint8_t>& file) {
  const Result<std::vector<ico::Entry>> entries = ico::parseIco(file);
  EXPECT_TRUE(entries.ok()) << entries.error().description;
  return entries.ok() ? entries.value() : std::vector<ico::Entry>{};
}

// Whether the bottom-right quarter of the picture holds the badge's colour.
bool hasBadge(const platform::RasterImage& picture) {
  const int w = picture.width(), h = picture.height();
  for (int y = h / 2; y < h; ++y)
    for (int x = w / 2; x < w; ++x) {
      const uint8_t* p = picture.rgba().data() + (size_t(y) * w + x) * 4;
      if (p[3] == 255 && std::abs(p[0] - kBadge[0]) < 8 && std::abs(p[1] - kBadge[1]) < 8 &&
          std::abs(p[2] - kBadge[2]) < 8)
        return true;
    }
  return false;
}

// Every entry decodes, carries the badge, and every reader elsewhere sees the same pixels; for a
// copy, every reader that reads its original as Pillow does.
void expectReadersAgree(const std::string& icon, const std::vector<uint8_t>& original = {}) {
  const std::vector<uint8_t> file = testing_support::readBytes(icon);
  TempDir ours;
  const std::vector<ico::Entry> entries = entriesOf(file);
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::optional<platform::RasterImage> picture = ico::decodeEntry(entries[i]);
    ASSERT_TRUE(picture) << icon << " entry " << i;
    // A palette entry, bitmap or PNG, shows the badge in its own palette's colours
    // (ico_windows_test.cpp sees it drawn there).
    if (entries[i].bitDepth > 8 && !platform::decodeIndexedPng(entries[i].data)) {
      EXPECT_TRUE(hasBadge(*picture)) << icon << " entry " << i;
    }
    const std::string name = std::to_string(i) + "-" + std::to_string(picture->width()) + "x" +
                             std::to_string(picture->height()) + ".rgba";
    const auto rgba = picture->rgba();
    testing_support::writeBytes(ours / name, std::vector<uint8_t>(rgba.begin(), rgba.end()));
  }
  std::vector<std::string> argv = {PYTHON3, testing_support::sourceDir() + "/tests/ico_readers.py",
                                   icon, ours.path()};
  if (!original.empty()) {
    testing_support::writeBytes(ours / "original.ico", original);
    argv.push_back(ours / "original.ico");
  }
  const ProcessResult readers = testing_support::run(argv);
  EXPECT_EQ(readers.status, 0) << icon << "\n" << readers.out << readers.err;
  EXPECT_EQ(readers.out, "") << icon;
  if (original.empty()) return;
  // And the original as we read it: every entry as Pillow reads it (and every other reader that
  // reads it as Pillow does).
  TempDir input;
  const std::vector<ico::Entry> originals = entriesOf(original);
  for (size_t i = 0; i < originals.size(); ++i) {
    const std::optional<platform::RasterImage> picture = ico::decodeEntry(originals[i]);
    ASSERT_TRUE(picture) << "original entry " << i;
    const auto rgba = picture->rgba();
    testing_support::writeBytes(
        input / (std::to_string(i) + "-" + std::to_string(picture->width()) + "x" +
                 std::to_string(picture->height()) + ".rgba"),
        std::vector<uint8_t>(rgba.begin(), rgba.end()));
  }
  const ProcessResult read =
      testing_support::run({PYTHON3, testing_support::sourceDir() + "/tests/ico_readers.py",
                            ours / "original.ico", input.path(), ours / "original.ico"});
  EXPECT_EQ(read.status, 0) << "the original\n" << read.out << read.err;
}

// The copy's entries are the original's, in its order, each at its size, in its encoding and
// depth, with its directory line's depth fields; gives the copy's.
std::vector<ico::Entry> expectEntryForEntry(const std::vector<uint8_t>& original,
                                            const std::string& copy) {
  const std::vector<ico::Entry> before = entriesOf(original);
  std::vector<ico::Entry> after = entriesOf(testing_support::readBytes(copy));
  EXPECT_EQ(after.size(), before.size());
  for (size_t i = 0; i < std::min(after.size(), before.size()); ++i) {
    EXPECT_EQ(after[i].width, before[i].width) << i;
    EXPECT_EQ(after[i].encoding, before[i].encoding) << i;
    EXPECT_EQ(after[i].bitDepth, before[i].bitDepth) << i;
    EXPECT_TRUE(after[i].line == before[i].line) << i;
  }
  return after;
}

TEST(IcoOutput, ANewIconHoldsTheSizesWindowsAsksForAndReadsEverywhere) {
  TempDir dir;
  const ProcessResult result = badgewright(job(sample("App.png"), dir / "App.ico"));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::vector<ico::Entry> entries = entriesOf(testing_support::readBytes(dir / "App.ico"));
  ASSERT_EQ(entries.size(), std::size(ico::kApplicationIcon));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].width, ico::kApplicationIcon[i].edge) << i;
    EXPECT_EQ(entries[i].encoding, ico::kApplicationIcon[i].encoding) << i;
    EXPECT_EQ(entries[i].bitDepth, 32) << i;
  }
  expectReadersAgree(dir / "App.ico");
  // And as a base: the .icns from it has its ten pictures.
  EXPECT_EQ(badgewright(job(dir / "App.ico", dir / "App.icns")).status, 0);
  const auto icns = icns::parse(testing_support::readBytes(dir / "App.icns"));
  ASSERT_TRUE(icns.ok());
  EXPECT_EQ(icns.value().size(), 10u);
}

TEST(IcoOutput, ACopyKeepsEveryEntryInItsPlaceSizeAndEncoding) {
  // One entry of each kind a Windows icon holds, in no particular order of size.
  const auto png = [](int edge) {
    return *platform::encodePng(testing_support::solidPicture(edge, edge, 200, 40, 40, 255), edge,
                                edge);
  };
  std::vector<uint32_t> palette16, palette256;
  for (uint32_t i = 0; i < 16; ++i) palette16.push_back(i * 0x00110F0D);
  for (uint32_t i = 0; i < 256; ++i) palette256.push_back(i * 0x00010101);
  const auto none = [](int, int) { return false; };
  const auto ring = [](int x, int y) { return x < 2 || y < 2; };
  // A palette PNG of 8 bits, its first colour transparent along the top.
  testing_support::LibpngOptions indexed;
  indexed.colorType = PNG_COLOR_TYPE_PALETTE;
  for (int i = 0; i < 256; ++i)
    indexed.palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
  indexed.trns = {0};
  std::vector<std::vector<uint8_t>> rows(40, std::vector<uint8_t>(40));
  for (int y = 2; y < 40; ++y)
    for (int x = 0; x < 40; ++x) rows[y][x] = uint8_t(1 + (x * 5 + y) % 255);
  const std::vector<std::pair<int, std::vector<uint8_t>>> kinds = {
      {40, testing_support::libpngWrite(40, 40, rows, indexed)},
      {256, png(256)},
      {16, testing_support::bitmap(
               16, 1, {0, 0x00FFFFFF}, [](int x, int) { return uint32_t(x % 2); }, ring)},
      {24, testing_support::bitmap(
               24, 4, palette16, [](int x, int y) { return uint32_t((x + y) % 16); }, ring)},
      {32, testing_support::bitmap(
               32, 8, palette256, [](int x, int) { return uint32_t(x * 8); }, none)},
      {48, testing_support::bitmap(
               48, 24, {}, [](int x, int y) { return uint32_t(x << 16 | y << 8); }, ring)},
      {64, testing_support::bitmap(
               64, 32, {}, [](int x, int) { return 0x80000000u | uint32_t(x); }, none)},
      {0, png(512)},
  };
  TempDir dir;
  const std::vector<uint8_t> original = testing_support::container(kinds);
  testing_support::writeBytes(dir / "app.ico", original);
  const ProcessResult result = badgewright(job(dir / "app.ico", dir / "app.ico"));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(testing_support::listDirectory(dir.path()), std::vector<std::string>{"app.ico"});
  expectEntryForEntry(original, dir / "app.ico");
  expectReadersAgree(dir / "app.ico", original);
  // Every kind of entry serves as a base too.
  EXPECT_EQ(badgewright(job(dir / "app.ico", dir / "app.icns")).status, 0);
  // GdkPixbuf misreads that icon; it reads one of palette bitmaps alone, taking the deepest.
  const std::vector<uint8_t> palettes = testing_support::container(
      {{24, testing_support::bitmap(
                24, 4, palette16, [](int x, int y) { return uint32_t((x + y) % 16); }, ring)},
       {48, testing_support::bitmap(
                48, 8, palette256, [](int x, int y) { return uint32_t(x * 5 + y); }, ring)}});
  testing_support::writeBytes(dir / "palettes.ico", palettes);
  ASSERT_EQ(badgewright(job(dir / "palettes.ico", dir / "palettes.ico")).status, 0);
  expectEntryForEntry(palettes, dir / "palettes.ico");
  expectReadersAgree(dir / "palettes.ico", palettes);
}

TEST(IcoOutput, RealIconsAreBadgedEntryForEntry) {
  // Every .ico of the collection: Windows apps' own, and those beside Electron and Tauri apps'
  // .icns.
  const std::string folder = testing_support::sourceDir() + "/../shared/real-icons";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no real icons at " << folder;
  int files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.path().extension() != ".ico") continue;
    ++files;
    SCOPED_TRACE(e.path().string());
    TempDir dir;
    const std::vector<uint8_t> original = testing_support::readBytes(e.path());
    testing_support::writeBytes(dir / "real.ico", original);
    const ProcessResult result = badgewright(job(dir / "real.ico", dir / "real.ico"));
    ASSERT_EQ(result.status, 0) << result.err;
    expectEntryForEntry(original, dir / "real.ico");
    expectReadersAgree(dir / "real.ico", original);
  }
  EXPECT_GT(files, 0);
}

TEST(IcoInput, BrokenIconsAreRefusedForEveryOutput) {
  TempDir dir;
  const auto good = testing_support::bitmap(
      16, 32, {}, [](int, int) { return 0xFF0000FFu; }, [](int, int) { return false; });
  testing_support::writeBytes(dir / "cursor.ico", testing_support::container({{16, good}}, 2));
  std::vector<uint8_t> cut = testing_support::container({{16, good}});
  cut.resize(cut.size() - 100);
  testing_support::writeBytes(dir / "cut.ico", cut);
  // Five 1024 px entries: more than a copy redraws, though an .icns is drawn from them.
  const auto large =
      *platform::encodePng(testing_support::solidPicture(1024, 1024, 9, 9, 9, 255), 1024, 1024);
  testing_support::writeBytes(
      dir / "large.ico",
      testing_support::container({{0, large}, {0, large}, {0, large}, {0, large}, {0, large}}));
  const struct {
    const char* input;
    std::string why;  // for an .ico output; an .icns output gives none
  } cases[] = {{"cursor.ico", "a cursor, not an icon"},
               {"cut.ico", "entry 1 lies outside the file"},
               {"large.ico", "its entries hold more pixels than a copy redraws"}};
  for (const auto& c : cases) {
    const ProcessResult ico = badgewright(job(dir / c.input, dir / "out.ico"));
    EXPECT_EQ(ico.status, 3) << c.input;
    EXPECT_EQ(ico.err, "could not load input: " + dir / c.input + ": " + c.why + "\n");
    EXPECT_FALSE(testing_support::exists(dir / "out.ico"));
    const ProcessResult icns = badgewright(job(dir / c.input, dir / "out.icns"));
    if (c.input == std::string("large.ico")) {
      EXPECT_EQ(icns.status, 0) << icns.err;
      continue;
    }
    EXPECT_EQ(icns.status, 3) << c.input;
    EXPECT_EQ(icns.err, "could not load input: " + dir / c.input + "\n");
    EXPECT_FALSE(testing_support::exists(dir / "out.icns"));
  }
}

}  // namespace
