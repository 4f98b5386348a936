// The badge's style options on the built executable: every output takes them, the picture changes
// only where the chosen corner's badge goes, and the options' own messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

using testing_support::badgewright;
using testing_support::readBytes;
using testing_support::sample;
using testing_support::TempDir;

// Builds a run's arguments with a fixed label "1.4.2" and colour "#DC2626", then appends `more`
// after them, so each test adds only its style, position or other options.
std::vector<std::string> job(const std::string& input, const std::string& output,
                             std::vector<std::string> more = {}) {
  std::vector<std::string> arguments = {"--input", input,   "--output", output,
                                        "--label", "1.4.2", "--color",  "#DC2626"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// How many pixels differ between two RGBA pictures of one size inside a quarter of the edge from
// the top-left (x, y from the top) corner of the region.
int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int edge, int left,
              int top) {
  // Counts pixels in a square whose side is edge / 4 (256 for edge 1024), starting at column
  // `left` and row `top`; callers keep both at most edge - edge / 4 so the square stays inside the
  // picture.
  int count = 0;
  for (int y = top; y < top + edge / 4; ++y)
    for (int x = left; x < left + edge / 4; ++x) {
      // Row-major RGBA offset: for edge 1024, x 2 and y 1 it is (1024 + 2) * 4 = 4104.
      const size_t at = (size_t(y) * edge + x) * 4;
      for (int c = 0; c < 4; ++c)
        if (a[at + c] != b[at + c]) {
          ++count;
          // Stops at the first differing channel, so a pixel counts once however many of its four
          // channels changed.
          break;
        }
    }
  return count;
}

// For each kind of output, a default round run is the reference, and every other style placed
// top-left must change at least one byte or file of it.
TEST(Styles, EachOutputTakesEveryStyle) {
  TempDir dir;
  const struct {
    std::string input, suffix;
  } outputs[] = {{"App.icns", ".icns"},
                 {"App.png", ".png"},
                 {"App.png", ".webp"},
                 {"App.ico", ".ico"},
                 {"App.svg", ".svg"},
                 {"App.png", ".iconset"},
                 {"AppIcon.appiconset", ".appiconset"},
                 {"App.icon", ".icon"}};
  for (const auto& o : outputs) {
    // The name carries both input and suffix, so outputs of different kinds written into one
    // temporary folder never overwrite each other.
    const std::string round = dir / ("round-" + o.input + o.suffix);
    const testing_support::ProcessResult plain = badgewright(job(sample(o.input), round));
    ASSERT_EQ(plain.status, 0) << o.input << o.suffix << plain.err;
    const auto roundTree = testing_support::treeContents(dir.path());
    for (const char* style : {"pill", "ribbon", "banner"}) {
      SCOPED_TRACE(o.input + " into " + o.suffix + " as " + style);
      const std::string out = dir / (std::string(style) + "-" + o.input + o.suffix);
      const testing_support::ProcessResult styled =
          badgewright(job(sample(o.input), out, {"--style", style, "--position", "top-left"}));
      // A styled run must succeed and also stay silent on stderr: a warning would fail the test.
      ASSERT_EQ(styled.status, 0) << styled.err;
      EXPECT_EQ(styled.err, "");
      // A folder output is compared file by file, a file output as it is.
      std::map<std::string, std::vector<uint8_t>> a, b;
      // Only a directory can be entered through "/.", so this tells folder outputs such as
      // .iconset from single files.
      if (testing_support::exists(out + "/.")) {
        a = testing_support::treeContents(round);
        b = testing_support::treeContents(out);
        // Equal counts alone; a name missing from b still shows up below, since b[name] then
        // inserts an empty vector, which differs from any non-empty file.
        ASSERT_EQ(a.size(), b.size());
      } else {
        a[""] = readBytes(round);
        b[""] = readBytes(out);
      }
      bool someDiffer = false;
      for (const auto& [name, bytes] : a) someDiffer |= b[name] != bytes;
      // One changed file or byte is enough; where the change lies is checked by the next test.
      EXPECT_TRUE(someDiffer);
    }
  }
}

// On a picture, a badge at the top-left corner changes that corner and leaves the bottom-right
// one as a run without a badge draws it; the default round badge does the opposite.
TEST(Styles, TheBadgeGoesToTheCornerAsked) {
  TempDir dir;
  // The picture as a run without a badge draws it.
  const std::string bare = dir / "bare.png";
  // An empty label gives the picture without a badge, the reference every case below is compared
  // with.
  ASSERT_EQ(badgewright({"--input", sample("App.png"), "--output", bare, "--label", ""}).status, 0);
  const std::vector<uint8_t> original = testing_support::libpngReadRgba(readBytes(bare));
  ASSERT_FALSE(original.empty());
  const int edge = 1024;
  // The sample must decode to 1024 x 1024 RGBA, 4194304 bytes, or the quarter offsets below would
  // be wrong.
  ASSERT_EQ(original.size(), size_t(edge) * edge * 4);
  const struct {
    std::vector<std::string> options;
    bool topLeft, bottomRight;  // whether each corner's quarter changes
  } cases[] = {{{}, false, true},
               {{"--style", "pill", "--position", "top-left"}, true, false},
               {{"--style", "ribbon", "--position", "top-left"}, true, false},
               {{"--style", "round", "--position", "top-left"}, true, false},
               {{"--style", "banner", "--position", "bottom-right"}, false, true}};
  for (const auto& c : cases) {
    // Every case writes the same path; each run replaces the previous output before it is read.
    const std::string out = dir / "out.png";
    const testing_support::ProcessResult run = badgewright(job(sample("App.png"), out, c.options));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> badged = testing_support::libpngReadRgba(readBytes(out));
    ASSERT_EQ(badged.size(), original.size());
    // With edge 1024, far is 768, so the second square covers columns and rows 768 to 1023, the
    // bottom-right quarter.
    const int far = edge - edge / 4;
    EXPECT_EQ(differing(original, badged, edge, 0, 0) > 0, c.topLeft) << c.options.size();
    EXPECT_EQ(differing(original, badged, edge, far, far) > 0, c.bottomRight) << c.options.size();
  }
}

// Each case fixes the exit status, the start of stdout and the whole of stderr; status 2 is for
// refused options, while unknown arguments and a bad --color only warn and still exit 0.
TEST(Styles, HelpVersionAndTheOptionsOwnMessages) {
  TempDir dir;
  const std::string out = dir / "out.png";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string outStarts, err;
  } cases[] = {
      {{"--help"}, 0, "usage: badgewright --input", ""},
      {{"-h", "--input", "x"}, 0, "usage: badgewright --input", ""},
      {{"--version"}, 0, "badgewright ", ""},
      {{},
       2,
       "",
       "usage: badgewright --input <base.icns> --output <out.icns> --label <text> --color "
       "<#RRGGBB>\n"},
      {job(sample("App.png"), out, {"--style", "blob"}), 2, "",
       "--style must be round, pill, ribbon or banner, not \"blob\"\n"},
      {job(sample("App.png"), out, {"--position", "middle"}), 2, "",
       "--position must be bottom-right, bottom-left, top-right or top-left, not \"middle\"\n"},
      {job(sample("App.png"), out, {"--anchor", "box"}), 2, "",
       "--anchor must be canvas or body, not \"box\"\n"},
      {job(sample("App.png"), out, {"--text-color", "red"}), 2, "",
       "--text-color must be #RRGGBB or auto, not \"red\"\n"},
      {{"--input", sample("App.png"), "--output", out, "--style", "pill", "--label",
        std::string(200, 'W')},
       2,
       "",
       "label too long to read on a pill badge: " + std::string(200, 'W') + "\n"},
      {{"--input", sample("App.png"), "--output", out, "--lable", "1234"},
       0,
       "",
       "skipped unknown argument: --lable\nskipped unknown argument: 1234\n"},
      {{"--input", sample("App.png"), "--output", out, "--label", "3", "--color", "red"},
       0,
       "",
       "--color is no #RRGGBB colour, so the badge is blue: red\n"},
  };
  for (const auto& c : cases) {
    const testing_support::ProcessResult run = badgewright(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    // With an empty outStarts both sides are empty strings, so those cases put no condition on
    // stdout.
    EXPECT_EQ(run.out.substr(0, c.outStarts.size()), c.outStarts);
    // stderr is compared whole, trailing newline included, so any extra warning fails the case.
    EXPECT_EQ(run.err, c.err);
  }
  // --help names every option and the exit statuses.
  const std::string help = badgewright({"--help"}).out;
  // Only presence is checked: each option, output suffix and the exit-status section must appear
  // somewhere in --help, in any order.
  for (const char* part :
       {"--input", "--output", "--label", "--color", "--style", "--position", "--anchor",
        "--text-color", "--version", ".appiconset", ".ico", ".svg", ".webp", "Exit status"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}

}  // namespace
