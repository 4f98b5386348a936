// Windows' own view of badged icons, through Wine: the entry it picks for each size and colour
// depth (LookupIconIdFromDirectoryEx) and how it draws that entry (DrawIconEx), by the program
// in tests/windows/ico_pick.c, for an icon and its badged copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "ico/ico.h"
#include "render/badge_geometry.h"
#include "tests/ico_builder.h"
#include "tests/test_support.h"

namespace {

using testing_support::ProcessResult;
using testing_support::TempDir;

// Why Wine cannot be used here, or empty when it can. The build finds Wine and the MinGW
// compiler that builds the program where scripts/setup installs them.
std::string wineMissing() {
  if (std::string(WINE_LOADER).empty() || std::string(ICO_PICK_EXE).empty())
    return "the build found no Wine or no MinGW compiler (x86_64-w64-mingw32-gcc)";
  return "";
}

// Skips where Debian's packages are not to be had (macOS); on Linux, where scripts/setup installs
// them, their absence is a failure.
#ifdef __APPLE__
#define REQUIRE_WINE() \
  if (const std::string why = wineMissing(); !why.empty()) GTEST_SKIP() << why
#else
#define REQUIRE_WINE()                                     \
  if (const std::string why = wineMissing(); !why.empty()) \
  FAIL() << why << ": run scripts/setup, then configure the build again"
#endif

// Wine, offline and without a display, in one prefix of this user's: made once under the build
// folder and kept for later runs, or where this user cannot write there (a run as another user),
// made in a scratch folder for this process. Making one takes seconds; using it, well under one.
class Wine {
 public:
  static Wine& instance() {
    static Wine wine;
    return wine;
  }
  // Why the prefix could not be made, or empty.
  const std::string& failure() const { return failure_; }

  ProcessResult run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {WINE_LOADER};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    testing_support::RunOptions options;
    // No Mono or Gecko installer, no menu entries written to the user's home, no display.
    options.env = {
        "WINEPREFIX=" + prefix_, "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d",
        "WINEDEBUG=-all",        "DISPLAY=",
        "WAYLAND_DISPLAY=",      "HOME=" + std::filesystem::path(prefix_).parent_path().string()};
    options.wallSeconds = 240;
    return testing_support::run(argv, options);
  }

 private:
  Wine() {
    const std::string own = std::string(WINE_PREFIXES_DIR) + "/" + std::to_string(::getuid());
    std::error_code ec;
    std::filesystem::create_directories(own, ec);
    const int lock = ec || ::access(own.c_str(), W_OK) != 0
                         ? -1
                         : ::open((own + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
      scratch_ = std::make_unique<TempDir>();
      prefix_ = *scratch_ / "prefix";
      boot();
      return;
    }
    // Test processes run side by side: one makes the prefix while the others wait for it.
    ::flock(lock, LOCK_EX);
    prefix_ = own + "/prefix";
    // A prefix whose making was cut short is made again.
    if (!testing_support::exists(own + "/made")) {
      std::filesystem::remove_all(prefix_, ec);
      if (boot()) testing_support::writeText(own + "/made", "");
    }
    ::close(lock);
  }

  bool boot() {
    const ProcessResult made = run({"wineboot", "--init"});
    if (made.status != 0)
      failure_ = "wineboot failed (" + std::to_string(made.status) + "): " + made.err;
    return made.status == 0;
  }

  std::unique_ptr<TempDir> scratch_;
  std::string prefix_, failure_;
};

// What Windows makes of one icon file.
struct WindowsView {
  // "directory|file <size> colour|mono": the entry picked from the directory, or the entries
  // that draw as the one loaded from the file does; -1 for none
  std::map<std::string, std::set<int>> picks;
  struct Drawing {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // BGRA rows over black, then over white
  };
  std::map<int, Drawing> drawn;  // by the entry's index
};

// Windows' view of each icon, in one run of the program for them all.
std::vector<WindowsView> windowsViews(const std::vector<std::string>& icons) {
  TempDir out;
  // Wine reaches the Unix file system through drive Z:.
  std::vector<std::string> argv = {ICO_PICK_EXE, "Z:" + out.path()};
  for (const std::string& icon : icons) argv.push_back("Z:" + icon);
  const ProcessResult result = Wine::instance().run(argv);
  EXPECT_EQ(result.status, 0) << result.err;
  std::vector<WindowsView> views(icons.size());
  std::istringstream lines(result.out);
  std::string kind;
  while (lines >> kind) {
    size_t n = 0;
    if (kind == "pick") {
      int size = 0;
      std::string from, depth, entries;
      lines >> n >> from >> size >> depth >> entries;
      std::set<int> picked;
      std::istringstream list(entries);
      for (std::string entry; std::getline(list, entry, ',');) picked.insert(std::stoi(entry));
      if (n < views.size())
        views[n].picks[from + " " + std::to_string(size) + " " + depth] = std::move(picked);
    } else if (kind == "drawn") {
      int entry = 0;
      WindowsView::Drawing drawing;
      lines >> n >> entry >> drawing.width >> drawing.height;
      drawing.pixels = testing_support::readBytes(
          out / (std::to_string(n) + "-" + std::to_string(entry) + ".bgra"));
      EXPECT_EQ(drawing.pixels.size(), size_t(drawing.width) * drawing.height * 8);
      if (n < views.size()) views[n].drawn[entry] = std::move(drawing);
    } else {
      ADD_FAILURE() << "unexpected output: " << kind;
      break;
    }
  }
  for (size_t n = 0; n < views.size(); ++n)
    EXPECT_EQ(views[n].picks.size(), 40u) << "no picks for " << icons[n] << "\n" << result.out;
  return views;
}

// Windows picks the same entry of the copy as of the original for every size and depth, and
// draws each the same but for the badge: different pixels inside the circle of the badge's ring
// (a pixel wider for anti-aliasing) and nowhere else.
void expectOnlyTheBadgeDiffers(const WindowsView& before, const WindowsView& after) {
  ASSERT_EQ(after.picks.size(), before.picks.size());
  for (const auto& [key, was] : before.picks) {
    const std::set<int>& now = after.picks.at(key);
    if (key.starts_with("directory")) {
      EXPECT_EQ(now, was) << key;
      continue;
    }
    // Entries that drew alike may differ once badged (a palette one takes the badge in its own
    // colours), so the entry loaded from the copy is known more closely than the original's:
    // it must be among those.
    EXPECT_TRUE(now == was || (!now.contains(-1) &&
                               std::includes(was.begin(), was.end(), now.begin(), now.end())))
        << key << ": " << testing::PrintToString(now) << " loaded from the copy, "
        << testing::PrintToString(was) << " from the original";
  }
  for (const auto& [entry, original] : before.drawn) {
    SCOPED_TRACE("entry " + std::to_string(entry));
    const auto copy = after.drawn.find(entry);
    ASSERT_TRUE(copy != after.drawn.end()) << "not drawn from the copy";
    const int w = original.width, h = original.height;
    ASSERT_EQ(copy->second.width, w);
    ASSERT_EQ(copy->second.height, h);
    ASSERT_EQ(copy->second.pixels.size(), original.pixels.size());
    const platform::Rect ring = render::badgeGeometry(w).ring;
    // The ring's rectangle is in canvas coordinates, origin bottom-left.
    const double cx = ring.x + ring.width / 2, cy = h - (ring.y + ring.height / 2);
    const double radius = ring.width / 2 + 1;
    int inside = 0, outside = 0;
    for (size_t i = 0; i < original.pixels.size(); i += 4) {
      if (std::equal(original.pixels.begin() + i, original.pixels.begin() + i + 4,
                     copy->second.pixels.begin() + i))
        continue;
      const int x = int(i / 4 % w), y = int(i / 4 / w % h);
      const bool inBadge = std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius;
      if (!inBadge && outside++ < 3) ADD_FAILURE() << "drawn differently at " << x << "," << y;
      inside += inBadge;
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 0) << "no badge drawn";
  }
}

// Badges each icon into a copy beside it and compares Windows' view of the two.
void expectWindowsSeesTheSameIconsBadged(const std::vector<std::string>& icons) {
  std::vector<std::string> both = icons;
  for (const std::string& icon : icons) {
    const ProcessResult result = testing_support::badgewright(
        {"--input", icon, "--output", icon + ".badged.ico", "--label", "3", "--color", "#00FF00"});
    ASSERT_EQ(result.status, 0) << icon << ": " << result.err;
    both.push_back(icon + ".badged.ico");
  }
  const std::vector<WindowsView> views = windowsViews(both);
  for (size_t i = 0; i < icons.size(); ++i) {
    SCOPED_TRACE(icons[i]);
    expectOnlyTheBadgeDiffers(views[i], views[icons.size() + i]);
  }
}

// Pictures for hand-made entries: a pattern that uses many palette entries, hidden along the top
// and left edges and in holes over the badge's corner, with colours under the mask that Windows
// shows XORed onto the screen.
// The kinds of entry beside bitmaps of 1 to 32 bits: PNGs in RGBA and with a palette.
constexpr int kPng = 0, kPalettePng = -8, kPalettePng4 = -4;

bool holes(int x, int y) { return x < 2 || y < 2 || (x > 8 && y > 8 && (x * 3 + y) % 11 == 0); }
uint32_t stripes(int x, int y) { return uint32_t((x / 3 + y / 3) % 2); }
uint32_t sixteen(int x, int y) { return uint32_t((x + 2 * y) % 16); }
uint32_t manyOf256(int x, int y) { return uint32_t((x * 7 + y * 3) % 256); }
uint32_t trueColour(int x, int y) {
  return uint32_t((x * 4) & 0xFF) << 16 | uint32_t((y * 4) & 0xFF) << 8 | 0x40;
}
uint32_t withAlpha(int x, int y) {
  return (x < 2 ? 0u : 0xFF000000u) | uint32_t((y * 4) & 0xFF) << 16 | uint32_t((x * 4) & 0xFF);
}
uint32_t rgba(int x, int y, int w, int h) {
  return uint32_t(x * 255 / w) << 24 | uint32_t(y * 255 / h) << 16 | 0x80FF;
}

// A palette PNG of 8 or 4 bits, its first colour transparent (as tRNS says) along the edges.
std::vector<uint8_t> palettePng(int edge, int bits) {
  testing_support::LibpngOptions options;
  options.depth = bits;
  options.colorType = PNG_COLOR_TYPE_PALETTE;
  for (int i = 0; i < (1 << bits); ++i)
    options.palette.push_back({uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 5)});
  options.trns = {0};
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < edge; ++y) {
    std::vector<uint8_t> row((edge * bits + 7) / 8);
    for (int x = 0; x < edge; ++x) {
      const int index = holes(x, y) ? 0 : 1 + (x / 2 + y) % ((1 << bits) - 1);
      row[x * bits / 8] |= uint8_t(index << (8 - bits - x * bits % 8));
    }
    rows.push_back(row);
  }
  return testing_support::libpngWrite(edge, edge, rows, options);
}

std::vector<uint8_t> entryOf(int edge, int bits) {
  std::vector<uint32_t> two = {0x000000, 0xFFFFFF}, vga, cube;
  for (uint32_t i = 0; i < 16; ++i) vga.push_back(i * 0x00110F0D);
  for (uint32_t i = 0; i < 256; ++i)
    cube.push_back(i < 216 ? (i / 36 * 51) << 16 | (i / 6 % 6 * 51) << 8 | (i % 6 * 51)
                           : (i - 216) * 0x060606);
  switch (bits) {
    case 1:
      return testing_support::bitmap(edge, 1, two, stripes, holes);
    case 4:
      return testing_support::bitmap(edge, 4, vga, sixteen, holes);
    case 8:
      return testing_support::bitmap(edge, 8, cube, manyOf256, holes);
    case 24:
      return testing_support::bitmap(edge, 24, {}, trueColour, holes);
    case 32:
      return testing_support::bitmap(edge, 32, {}, withAlpha, holes);
    case kPalettePng:
      return palettePng(edge, 8);
    case kPalettePng4:
      return palettePng(edge, 4);
    default:
      return *platform::encodePng(testing_support::makePicture(edge, edge, rgba), edge, edge);
  }
}

TEST(IcoWindows, EveryDepthMixedAtOneSizeIsPickedAndDrawnAsBeforeButForTheBadge) {
  REQUIRE_WINE();
  ASSERT_EQ(Wine::instance().failure(), "");
  // Every kind at each size: in rising depth (a 32-bit bitmap before a PNG that ties with it),
  // in falling depth with the PNGs first, and palettes alone, so that every kind is picked for
  // colour or for monochrome. A palette PNG's directory line says 8 bits, as its writers give it.
  const struct {
    const char* name;
    std::vector<int> edges, depths;
  } icons[] = {
      {"rising", {16, 32, 48}, {1, 4, 8, kPalettePng4, 24, 32, kPng}},
      {"falling", {24, 64, 256}, {kPng, kPalettePng, 32, 24, 8, 4, 1}},
      {"palettes", {16, 32}, {4, 8}},
      {"palette PNGs before RGBA ones", {16, 48}, {kPalettePng, kPng}},
      {"24 bits beside 1 bit", {20, 40}, {1, 24}},
  };
  TempDir dir;
  std::vector<std::string> paths;
  for (const auto& icon : icons) {
    std::vector<std::pair<int, std::vector<uint8_t>>> entries;
    for (int edge : icon.edges)
      for (int bits : icon.depths) entries.emplace_back(edge, entryOf(edge, bits));
    std::vector<uint8_t> file = testing_support::container(entries);
    for (size_t i = 0; i < entries.size(); ++i)
      if (icon.depths[i % icon.depths.size()] < 0) file[6 + 16 * i + 6] = 8;
    paths.push_back(dir / (std::string(icon.name) + ".ico"));
    testing_support::writeBytes(paths.back(), file);
  }
  expectWindowsSeesTheSameIconsBadged(paths);
}

TEST(IcoWindows, RealIconsArePickedAndDrawnAsBeforeButForTheBadge) {
  REQUIRE_WINE();
  const std::string folder = testing_support::sourceDir() + "/../shared/real-icons";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no real icons at " << folder;
  ASSERT_EQ(Wine::instance().failure(), "");
  TempDir dir;
  std::vector<std::string> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.path().extension() != ".ico") continue;
    // Copies, as the collection may be read-only.
    paths.push_back(dir / (std::to_string(paths.size()) + "-" + e.path().filename().string()));
    testing_support::writeBytes(paths.back(), testing_support::readBytes(e.path()));
  }
  ASSERT_FALSE(paths.empty());
  expectWindowsSeesTheSameIconsBadged(paths);
}

}  // namespace
