/*
 * Drives runDriver end to end through a Pipeline of fakes, setting the global args before each
 * call and reading back the exit status, the message, the global rendered entries and badgeColor.
 * Fakes records every stage call as a line in calls, and its fields choose which stage fails and
 * what the loaders give. Each test scripts a run this way, then checks the order of stages and
 * what each was handed. The one-file outputs see an in-memory file map in place of the disk. The
 * set writer calls the driver's draw closure itself, so rendering shows up inside the write call.
 */
#include "cli/driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <tuple>

#include "cli/formats.h"
#include "ico/ico.h"
#include "platform/codecs/codecs.h"
#include "svg/badge_edit.h"
#include "tests/test_support.h"

namespace cli {

namespace {

using platform::Image;
using platform::RasterImage;

// Records what the driver asked of each stage.
struct Fakes {
  // False makes the base loader fail with an empty IconError, so the run ends with status 3 and
  // the bare path as the load message.
  bool loads = true;
  std::vector<int> renderFails;      // sizes whose render gives nothing
  std::vector<int> renderFailsOnce;  // sizes whose first render gives nothing
  std::optional<IconError> writeError;
  std::optional<std::string> warning;      // what a folder writer that succeeded has to tell
  std::optional<catalog::AppIconSet> set;  // what loadSet gives; nothing: an error
  // One line per stage call with its main arguments, e.g. render 16 7; readFile adds none, so the
  // one-file tests count only replace lines.
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, RasterImage>> drawn;  // what the set writer had drawn
  std::optional<catalog::IconBundle> bundle;          // what loadBundle gives; nothing: an error
  std::optional<RasterImage> badge;                   // what writeBundle was given
  std::map<std::string, std::vector<uint8_t>> files;  // the file system the one-file outputs see
  std::optional<IconError> replaceError;              // what replacing any of them gives

  // What the folder writers give: writeError, or success.
  Result<platform::Written> written() const {
    // Shared by the folder, set and bundle writers, so one writeError fails whichever of them the
    // output path chose; the icns writer checks writeError itself.
    if (writeError) return *writeError;
    return platform::Written{warning};
  }

  // Every lambda captures this, so the Fakes must outlive the Pipeline and every runDriver call
  // made with it.
  Pipeline pipeline() {
    return Pipeline{
        [this](const std::string& path) -> Result<Image> {
          calls.push_back("load " + path);
          if (!loads) return IconError{};
          return Image::fromPicture(testing_support::solidPicture(4, 4, 0, 0, 0, 255));
        },
        [this](const Image&, int size, const std::string& label, const platform::Color&,
               const render::BadgeStyle&) -> std::optional<RasterImage> {
          calls.push_back("render " + std::to_string(size) + " " + label);
          // renderFails is checked first, so a size listed in both always fails and its one-time
          // failure is never used up.
          for (int f : renderFails)
            if (f == size) return std::nullopt;
          const auto once = std::find(renderFailsOnce.begin(), renderFailsOnce.end(), size);
          if (once != renderFailsOnce.end()) {
            // Erasing the match lets the next render of that size succeed; a size listed twice
            // would fail twice.
            renderFailsOnce.erase(once);
            return std::nullopt;
          }
          // The picture's edge equals the requested size, which the tests read back as widths.
          return testing_support::solidPicture(size, size, 1, 2, 3, 255);
        },
        [this](const std::vector<iconset::RenderedEntry>& entries, const std::string& out) {
          calls.push_back("write " + std::to_string(entries.size()) + " " + out);
          // Records the entry count and path, e.g. write 10 out, and writes nothing.
          return writeError ? Result<void>(*writeError) : Result<void>();
        },
        [this](const std::vector<iconset::RenderedEntry>& entries, const std::string& out) {
          calls.push_back("folder " + std::to_string(entries.size()) + " " + out);
          return written();
        },
        [this](const std::string& path) -> Result<catalog::AppIconSet> {
          calls.push_back("load set " + path);
          // The description bad reaches the message as the path followed by : bad.
          if (!set) return IconError{"catalog", 1, "bad"};
          return *set;
        },
        [this](const catalog::AppIconSet& source, const catalog::DrawPicture& draw,
               const std::string& out) -> Result<platform::Written> {
          calls.push_back("write set " + out);
          // Draws in file order and stops at the first failed draw, giving its error as the
          // writer's; draw is the driver's closure, so the render lines land after write set in
          // calls.
          for (const catalog::SetFile& file : source.files) {
            Result<RasterImage> image = draw(file);
            if (!image.ok()) return image.error();
            drawn.emplace_back(file.name, std::move(image.value()));
          }
          return written();
        },
        [this](const std::string& path) -> Result<catalog::IconBundle> {
          calls.push_back("load bundle " + path);
          if (!bundle) return IconError{"catalog", 1, "bad"};
          return *bundle;
        },
        [this](const catalog::IconBundle&, const std::optional<RasterImage>& given,
               const std::string& out) {
          calls.push_back("write bundle " + out);
          // Kept so a test can tell whether a badge layer was handed over.
          badge = given;
          return written();
        },
        [this](const std::string& path, uint64_t) -> Result<platform::MappedFile> {
          const auto file = files.find(path);
          // A path missing from the map fails with ENOENT; maxBytes is not checked.
          if (file == files.end()) return IconError{"posix", ENOENT, "no file " + path};
          return platform::MappedFile::holding(file->second);
        },
        [this](const std::string& path, std::span<const uint8_t> bytes) -> Result<void> {
          calls.push_back("replace " + path);
          if (replaceError) return *replaceError;
          // The same map readFile reads, so a test finds the output under its path there.
          files[path] = {bytes.begin(), bytes.end()};
          return {};
        }};
  }
};

TEST(Driver, MissingPathPrintsUsageBeforeTouchingInput) {
  for (Args a : {Args(std::nullopt, "o.icns"), Args("missing.icns", std::nullopt),
                 Args(std::nullopt, std::nullopt, "3", "#FF0000")}) {
    args = a;
    Fakes fakes;
    const platform::Exit outcome = runDriver(fakes.pipeline());
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.message,
              "usage: badgewright --input <base.icns> --output <out.icns> --label <text> --color "
              "<#RRGGBB>\n");
    // Nothing was called: the missing path is caught before the base loader or any writer.
    EXPECT_TRUE(fakes.calls.empty());
  }
}

TEST(Driver, UnloadableInputIsStatus3WithThePathUnchanged) {
  for (const char* path : {"", "rel/../x.png", "/abs/x.icns"}) {
    // An empty output chooses the icns writer; the paths include an empty one and one with .., and
    // the message must repeat each byte for byte.
    args = Args(path, "");
    Fakes fakes;
    fakes.loads = false;
    const platform::Exit outcome = runDriver(fakes.pipeline());
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.message, std::string("could not load input: ") + path + "\n");
    // Only the load was attempted; its failure ends the run before rendering.
    EXPECT_EQ(fakes.calls.size(), 1u);
  }
}

TEST(Driver, RendersEachPixelSizeOnceAndHandsTheTenEntriesToTheWriter) {
  // bogus is no #RRGGBB colour, so the run falls back to blue, still exits 0 and gives the
  // fallback as its only message.
  args = Args("in.icns", "", "12", "bogus");
  Fakes fakes;
  const platform::Exit outcome = runDriver(fakes.pipeline());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.message, "--color is no #RRGGBB colour, so the badge is blue: bogus\n");
  // The largest first, so that its encoding overlaps the drawing of the others.
  const std::vector<std::string> expected = {"load in.icns",  "render 1024 12", "render 512 12",
                                             "render 256 12", "render 128 12",  "render 64 12",
                                             "render 32 12",  "render 16 12",   "write 10 "};
  // Seven renders serve ten entries, since three pixel sizes each fill two entries of the table.
  EXPECT_EQ(fakes.calls, expected);
  EXPECT_EQ(badgeColor, (platform::Color{0.15, 0.39, 0.92, 1}));
  ASSERT_EQ(rendered.size(), 10u);
  for (size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(rendered[i].size, sizes[i].size);
    EXPECT_EQ(rendered[i].scale, sizes[i].scale);
    EXPECT_EQ(rendered[i].image.width(), sizes[i].size);
  }
  // The entries of one pixel size hold the one picture made for it.
  EXPECT_TRUE(rendered[1].image.sharesPixelsWith(rendered[2].image));
  EXPECT_FALSE(rendered[0].image.sharesPixelsWith(rendered[1].image));
}

TEST(Driver, FailedRendersAreSkippedAndAllFailedIsStatus4) {
  args = Args("in", "out");
  Fakes some;
  // 32 and 512 each fill two entries, so four of ten drop out and six remain; 32 is tried again
  // for its second entry, hence two render calls.
  some.renderFails = {32, 512};
  EXPECT_EQ(runDriver(some.pipeline()).status, 0);
  ASSERT_EQ(rendered.size(), 6u);
  EXPECT_EQ(std::count(some.calls.begin(), some.calls.end(), "render 32 "), 2);
  EXPECT_EQ(rendered[1].size, 64);
  EXPECT_EQ(some.calls.back(), "write 6 out");

  Fakes all;
  all.renderFails = {16, 32, 64, 128, 256, 512, 1024};
  const platform::Exit outcome = runDriver(all.pipeline());
  EXPECT_EQ(outcome.status, 4);
  EXPECT_EQ(outcome.message, "no sizes rendered\n");
  // Every size is tried down to the last, 16, and the writer is never reached.
  EXPECT_EQ(all.calls.back(), "render 16 ");
}

// Each entry stands for one draw: when the first draw of a shared size fails and the retry for
// the next entry of that size works, only the first entry is left out.
TEST(Driver, AnEntryWhoseDrawFailedIsLeftOutWhenTheNextOfItsSizeIsDrawn) {
  for (const int edge : {32, 256, 512}) {
    args = Args("in", "out");
    Fakes fakes;
    fakes.renderFailsOnce = {edge};
    // Each run replaces the global rendered, so it is checked right after its own run.
    EXPECT_EQ(runDriver(fakes.pipeline()).status, 0) << edge;
    std::vector<SizeEntry> expected(sizes.begin(), sizes.end());
    // find_if removes only the first entry of that edge, the one whose draw failed; its second
    // entry is drawn by the retry.
    expected.erase(std::find_if(expected.begin(), expected.end(),
                                [&](const SizeEntry& e) { return e.size == edge; }));
    ASSERT_EQ(rendered.size(), expected.size()) << edge;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(rendered[i].size, expected[i].size) << edge << ", entry " << i;
      EXPECT_EQ(rendered[i].scale, expected[i].scale) << edge << ", entry " << i;
    }
    EXPECT_EQ(
        std::count(fakes.calls.begin(), fakes.calls.end(), "render " + std::to_string(edge) + " "),
        2)
        << edge;
  }
}

TEST(Driver, WriterErrorIsStatus5WithItsDescriptionUntrimmed) {
  args = Args("in", "out");
  Fakes fakes;
  fakes.writeError = IconError{"icns", 1, "iconutil failed: bad\n"};
  const platform::Exit outcome = runDriver(fakes.pipeline());
  EXPECT_EQ(outcome.status, 5);
  // The description's own newline is kept, so the message ends in two.
  EXPECT_EQ(outcome.message, "icns write failed: iconutil failed: bad\n\n");
  EXPECT_EQ(fakes.calls.back(), "write 10 out");
}

TEST(Driver, TheOutputPathChoosesTheWriter) {
  const struct {
    const char* path;
    OutputName kind;
  } kinds[] = {{"out.icns", OutputName::kIcns},
               {"out", OutputName::kIcns},
               {"", OutputName::kIcns},
               {"App.iconset.icns", OutputName::kIcns},
               {"App.xcassets", OutputName::kIcns},
               {"App.iconset", OutputName::kIconSet},
               {"b/App.ICONSET//", OutputName::kIconSet},
               {".iconset", OutputName::kIconSet},
               {"AppIcon.appiconset", OutputName::kAssetCatalog},
               {"x/AppIcon.AppIconSet/", OutputName::kAssetCatalog},
               {"App.icon", OutputName::kIconBundle},
               {"App.ICON/", OutputName::kIconBundle},
               {"App.icons", OutputName::kIcns},
               {"icon.ICO", OutputName::kIco},
               {"App.svg", OutputName::kSvg},
               {"App.svgz", OutputName::kIcns},
               {"128x128@2x.png", OutputName::kPng},
               {"ic_launcher.WEBP", OutputName::kWebp},
               {"App.png.icns", OutputName::kIcns}};
  // The table shows the rule: the last extension decides, in any case and after trailing slashes,
  // and App.icons, App.svgz, App.xcassets or no extension fall back to icns.
  for (const auto& k : kinds) EXPECT_EQ(outputNameFor(k.path), k.kind) << k.path;

  args = Args("in.icns", "out/App.iconset/", "3");
  Fakes folder;
  EXPECT_EQ(runDriver(folder.pipeline()).status, 0);
  // The folder writer gets all ten entries and the path as given, trailing slash included.
  EXPECT_EQ(folder.calls.back(), "folder 10 out/App.iconset/");
  folder.writeError = IconError{"posix", 13, "could not create out: Permission denied"};
  // The same Fakes is reused: its lambdas read writeError at call time.
  const platform::Exit failed = runDriver(folder.pipeline());
  EXPECT_EQ(failed.status, 5);
  EXPECT_EQ(failed.message, "icon set write failed: could not create out: Permission denied\n");
  // A warning is no failure: the output is in place, and the user learns where the old one is.
  folder.writeError.reset();
  folder.warning = "could not remove out/.badgewright-scratch-1: Permission denied";
  const platform::Exit warned = runDriver(folder.pipeline());
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.message,
            "icon set written, but the old copy was left behind: could not remove "
            "out/.badgewright-scratch-1: Permission denied\n");
}

// A set whose files are PNGs of the given edges, alpha and appearances.
catalog::AppIconSet fakeSet(
    const std::vector<std::tuple<std::string, int, int, bool, std::string>>& files) {
  catalog::AppIconSet set{"/x/S.appiconset", {'{', '}'}, {}};
  for (const auto& [name, width, height, alpha, appearance] : files) {
    // Real PNG bytes, so the driver's draw closure can decode each file at its recorded size.
    const auto png = platform::encodePng(testing_support::solidPicture(width, height, 9, 9, 9, 255),
                                         width, height);
    set.files.push_back({name, name, appearance, std::make_shared<const std::vector<uint8_t>>(*png),
                         platform::PixelSize{width, height}, alpha});
  }
  return set;
}

TEST(Driver, AnIconSetOutputRedrawsEveryFileAtItsOwnSize) {
  testing_support::TempDir input;
  // The input must be a real folder, since a non-folder is first tried as a picture and then
  // refused as no asset catalog.
  args = Args(input.path(), "Out.appiconset", "7");
  Fakes fakes;
  fakes.set = fakeSet({{"a.png", 16, 16, true, ""},
                       {"b.png", 32, 32, true, ""},
                       {"dark.png", 16, 16, true, "luminosity=dark"},
                       {"store.png", 64, 64, false, ""}});
  const platform::Exit outcome = runDriver(fakes.pipeline());
  EXPECT_EQ(outcome.status, 0) << outcome.message;
  // The writer draws each file as it goes; the set's pictures never reach the base loader.
  const std::vector<std::string> expected = {"load set " + input.path(),
                                             "write set Out.appiconset",
                                             "render 16 7",
                                             "render 32 7",
                                             "render 16 7",
                                             "render 64 7"};
  // dark.png, with a luminosity appearance, is drawn at 16 like a.png; the fake renderer ignores
  // colour, so its grey badge is not checked here.
  EXPECT_EQ(fakes.calls, expected);
  ASSERT_EQ(fakes.drawn.size(), 4u);
  const std::pair<const char*, int> names[] = {
      {"a.png", 16}, {"b.png", 32}, {"dark.png", 16}, {"store.png", 64}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(fakes.drawn[i].first, names[i].first);
    EXPECT_EQ(fakes.drawn[i].second.width(), names[i].second);
  }
}

TEST(Driver, AnIconSetOutputFailsAsTheStageThatFailed) {
  testing_support::TempDir dir;
  // A plain file, so the driver tries it as a picture; the fake loader succeeds and the run is
  // refused as no asset catalog with status 5.
  testing_support::writeText(dir / "base.icns", "x");
  const auto square = fakeSet({{"a.png", 16, 16, true, ""}});
  const struct {
    const char* name;
    std::string input;
    std::optional<catalog::AppIconSet> set;
    std::vector<int> renderFails;
    std::optional<IconError> writeError;
    platform::Exit outcome;
    // False only for the missing input, whose load must fail to give status 3 with the bare path.
    bool loads = true;  // whether the base loads
  } cases[] = {
      {"a missing input",
       dir / "missing",
       square,
       {},
       {},
       {3, "could not load input: " + dir / "missing" + "\n"},
       false},
      {"a file as input",
       dir / "base.icns",
       square,
       {},
       {},
       {5, "asset catalog write failed: the input is not an asset catalog: " + dir / "base.icns" +
               "\n"}},
      {"a set that does not load",
       dir.path(),
       std::nullopt,
       {},
       {},
       {3, "could not load input: " + dir.path() + ": bad\n"}},
      {"an empty set",
       dir.path(),
       fakeSet({}),
       {},
       {},
       {3, "could not load input: " + dir.path() + "\n"}},
      {"a picture that is not square",
       dir.path(),
       fakeSet({{"a.png", 16, 16, true, ""}, {"b.png", 16, 8, true, ""}}),
       {},
       {},
       {3, "could not load input: " + dir.path() + "\n"}},
      {"a picture that does not render",
       dir.path(),
       square,
       {16},
       {},
       {4, "could not render: a.png\n"}},
      {"the writer",
       dir.path(),
       square,
       {},
       IconError{"posix", 28, "no space"},
       {5, "asset catalog write failed: no space\n"}},
  };
  // Each case names its failing stage by the status: 3 loading, 4 drawing with the file named, 5
  // writing.
  for (const auto& c : cases) {
    args = Args(c.input, "Out.appiconset", "7");
    Fakes fakes;
    fakes.set = c.set;
    fakes.loads = c.loads;
    fakes.renderFails = c.renderFails;
    fakes.writeError = c.writeError;
    const platform::Exit outcome = runDriver(fakes.pipeline());
    EXPECT_EQ(outcome.status, c.outcome.status) << c.name;
    EXPECT_EQ(outcome.message, c.outcome.message) << c.name;
  }
}

TEST(Driver, AnIconBundleOutputGetsTheBadgeAloneOrNoneForAnEmptyLabel) {
  testing_support::TempDir dir;
  ::mkdir((dir / "App.icon").c_str(), 0755);
  // An empty label gives no render call and no badge, while the bundle is still written.
  for (const char* label : {"7", ""}) {
    args = Args(dir / "App.icon", "Out.icon", label);
    Fakes fakes;
    fakes.bundle = catalog::IconBundle{dir / "App.icon", "{}", {}};
    const platform::Exit outcome = runDriver(fakes.pipeline());
    EXPECT_EQ(outcome.status, 0) << outcome.message;
    std::vector<std::string> expected = {"load bundle " + dir / "App.icon", "render 1024 7",
                                         "write bundle Out.icon"};
    if (!*label) expected.erase(expected.begin() + 1);
    EXPECT_EQ(fakes.calls, expected) << label;
    EXPECT_EQ(fakes.badge.has_value(), *label != 0) << label;
  }
  // A bundle is read for no other output; nor is anything else read for a bundle output.
  args = Args(dir / "App.icon/", "out.icns", "7");
  Fakes refused;
  EXPECT_EQ(runDriver(refused.pipeline()).status, 3);
  EXPECT_TRUE(refused.calls.empty());
  // A folder that is not a bundle is refused for an .icon output, also before any stage.
  args = Args(dir.path(), "Out.icon", "7");
  Fakes notBundle;
  const platform::Exit outcome = runDriver(notBundle.pipeline());
  EXPECT_EQ(outcome.status, 5);
  EXPECT_EQ(outcome.message,
            "icon bundle write failed: the input is not an .icon bundle: " + dir.path() + "\n");
  EXPECT_TRUE(notBundle.calls.empty());
}

// The one-file outputs run on files held in memory: each reads its input and puts its output in
// place only through the pipeline, and tells a failure of either as its own stage's.
TEST(Driver, OneFileOutputsReadAndWriteThroughThePipeline) {
  // A 32 px square PNG and a 32 by 16 one, the second to be refused as not square.
  const std::vector<uint8_t> png =
      platform::encodePng(testing_support::solidPicture(32, 32, 9, 9, 9, 255), 32, 32).value();
  const std::vector<uint8_t> wide =
      platform::encodePng(testing_support::solidPicture(32, 16, 9, 9, 9, 255), 32, 16).value();
  const auto sample = [](const char* name) {
    return testing_support::readBytes(testing_support::sourceDir() + "/samples/" + name);
  };
  const IconError full{"posix", ENOSPC, "no space"};
  const struct {
    const char* name;
    std::string input, output;
    std::optional<IconError> replaceError;
    int status;
    std::string message;
    // What the output must hold, when the run succeeds.
    bool (*holds)(std::span<const uint8_t> bytes);
  } cases[] = {
      {"png",
       "in.png",
       "out.png",
       {},
       0,
       "",
       [](std::span<const uint8_t> b) {
         // The output keeps the input's own 32 px size.
         return platform::declaredSize(b) == platform::PixelSize{32, 32};
       }},
      {"webp",
       "in.png",
       "out.webp",
       {},
       0,
       "",
       [](std::span<const uint8_t> b) {
         // The output's bytes sniff as WebP although the input is a PNG.
         return platform::sniffFormat(b) == platform::PictureFormat::kWebp;
       }},
      {"ico",
       "App.ico",
       "out.ico",
       {},
       0,
       "",
       [](std::span<const uint8_t> b) {
         const Result<std::vector<ico::Entry>> entries = ico::parseIco(b);
         return entries.ok() && entries.value().size() == 4;
       }},
      {"svg",
       "App.svg",
       "out.svg",
       {},
       0,
       "",
       [](std::span<const uint8_t> b) {
         // The SVG output carries the badge element's id.
         return std::string(b.begin(), b.end()).find(svg::kBadgeId) != std::string::npos;
       }},
      {"no picture: drawn from the base",
       "none.png",
       "out.png",
       {},
       0,
       "",
       [](std::span<const uint8_t> b) {
         // none.png is not in the file map, so the fake's 4 by 4 base is drawn instead.
         return platform::declaredSize(b) == platform::PixelSize{4, 4};
       }},
      {"not square",
       "wide.png",
       "out.png",
       {},
       3,
       "could not load input: wide.png: a picture is redrawn at its own size, and this one is "
       "not square\n",
       nullptr},
      {"svg from no svg",
       "in.png",
       "out.svg",
       {},
       3,
       "could not load input: in.png: an .svg output is drawn from an SVG input, and this is not "
       "one\n",
       nullptr},
      {"png, disk full", "in.png", "out.png", full, 5, "png write failed: no space\n", nullptr},
      {"webp, disk full", "in.png", "out.webp", full, 5, "webp write failed: no space\n", nullptr},
      {"ico, disk full", "App.ico", "out.ico", full, 5, "ico write failed: no space\n", nullptr},
      {"svg, disk full", "App.svg", "out.svg", full, 5, "svg write failed: no space\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fakes fakes;
    fakes.files = {{"in.png", png},
                   {"wide.png", wide},
                   {"App.ico", sample("App.ico")},
                   {"App.svg", sample("App.svg")}};
    fakes.replaceError = c.replaceError;
    // Outputs live only in the fake's map; the check below confirms nothing by this name reached
    // the disk.
    const std::string output = "memory/" + c.output;
    args = Args(c.input, output, "3", "#FF0000");
    const platform::Exit exit = runDriver(fakes.pipeline());
    EXPECT_EQ(exit, (platform::Exit{c.status, c.message}));
    EXPECT_EQ(testing_support::exists(output), false);
    const auto written = fakes.files.find(output);
    // An output appears in the map exactly when the run succeeds; a failed replace leaves no
    // entry.
    ASSERT_EQ(written != fakes.files.end(), c.status == 0);
    // holds is null for the failing cases, which leave nothing to inspect.
    if (c.holds) {
      EXPECT_TRUE(c.holds(written->second));
    }
    // An output is put in place once, or, when its input fails to load, never.
    EXPECT_EQ(std::count(fakes.calls.begin(), fakes.calls.end(), "replace " + output),
              c.status == 3 ? 0 : 1);
  }
}

}  // namespace

}  // namespace cli
