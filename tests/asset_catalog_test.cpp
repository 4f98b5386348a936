// The built executables on Xcode icon sets: reading one as the base, badging one, in place or
// not, and failures that must leave the set as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "input/load_base.h"
#include "platform/codecs/codecs.h"
#include "render/color.h"
#include "render/render_icon.h"
#include "tests/test_support.h"

namespace {

using testing_support::badgewright;
using testing_support::ProcessResult;
using testing_support::RunOptions;
using testing_support::sample;
using testing_support::TempDir;

std::vector<std::string> job(const std::string& input, const std::string& output) {
  return {"--input", input, "--output", output, "--label", "3", "--color", "#2563EB"};
}

// Every item under a folder by relative path: a file's bytes, "->target" for a link, "/" for a
// folder.
std::map<std::string, std::string> tree(const std::string& root) {
  std::map<std::string, std::string> items;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
    const std::string name = std::filesystem::relative(e.path(), root).string();
    if (e.is_symlink())
      items[name] = "->" + std::filesystem::read_symlink(e.path()).string();
    else if (e.is_directory())
      items[name] = "/";
    else {
      const auto bytes = testing_support::readBytes(e.path().string());
      items[name] = std::string(bytes.begin(), bytes.end());
    }
  }
  return items;
}

// The permission bits of every item under a folder, and of the folder as "", by relative path.
std::map<std::string, mode_t> modes(const std::string& root) {
  std::map<std::string, mode_t> items;
  struct stat st;
  if (::lstat(root.c_str(), &st) == 0) items[""] = st.st_mode & 0777;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec))
    if (!e.is_symlink() && ::lstat(e.path().c_str(), &st) == 0)
      items[std::filesystem::relative(e.path(), root).string()] = st.st_mode & 0777;
  return items;
}

// Contents.json as Xcode writes it, with the entries given as JSON objects.
std::string contents(const std::vector<std::string>& entries) {
  std::string text = "{\n  \"images\" : [\n";
  for (size_t i = 0; i < entries.size(); ++i)
    text += "    " + entries[i] + (i + 1 < entries.size() ? ",\n" : "\n");
  return text + "  ],\n  \"info\" : {\n    \"author\" : \"xcode\",\n    \"version\" : 1\n  }\n}\n";
}

// A macOS set of the ten pictures of samples/App.icns, as our converter unpacks them, after the
// entries given.
std::string macSet(const std::string& path, std::vector<std::string> entries = {}) {
  const auto unpacked = testing_support::run(
      {testing_support::iconutilBinary(), "-c", "iconset", "-o", path, sample("App.icns")});
  EXPECT_EQ(unpacked.status, 0) << unpacked.err;
  for (int points : {16, 32, 128, 256, 512})
    for (int scale : {1, 2}) {
      const std::string p = std::to_string(points) + "x" + std::to_string(points);
      entries.push_back("{ \"filename\" : \"icon_" + p + (scale == 2 ? "@2x" : "") +
                        ".png\", \"idiom\" : \"mac\", \"scale\" : \"" + std::to_string(scale) +
                        "x\", \"size\" : \"" + p + "\" }");
    }
  testing_support::writeText(path + "/Contents.json", contents(entries));
  return path;
}

// A PNG of the picture, with an alpha channel where `alpha`, grey where `grey`.
std::vector<uint8_t> pngOf(const platform::RasterImage& picture, bool alpha = false,
                           bool grey = false);

std::string text(const std::string& path) {
  const auto bytes = testing_support::readBytes(path);
  return {bytes.begin(), bytes.end()};
}

TEST(AssetCatalog, AMacSetGivesTheIcnsOfTheSameTenPictures) {
  TempDir dir;
  const std::string set = macSet(dir / "AppIcon.appiconset");
  // The same ten pictures packed into a container by our converter.
  ASSERT_EQ(testing_support::run({testing_support::iconutilBinary(), "-c", "iconset", "-o",
                                  dir / "Same.iconset", sample("App.icns")})
                .status,
            0);
  ASSERT_EQ(testing_support::run({testing_support::iconutilBinary(), "-c", "icns", "-o",
                                  dir / "Same.icns", dir / "Same.iconset"})
                .status,
            0);
  ASSERT_EQ(badgewright(job(dir / "Same.icns", dir / "FromIcns.icns")).status, 0);
  const auto fromSet = badgewright(job(set, dir / "FromSet.icns"));
  ASSERT_EQ(fromSet.status, 0) << fromSet.err;
  EXPECT_EQ(fromSet.err, "");
  EXPECT_EQ(testing_support::readBytes(dir / "FromSet.icns"),
            testing_support::readBytes(dir / "FromIcns.icns"));
  // Named through its catalog, with another set beside it, the same.
  ::mkdir((dir / "Assets.xcassets").c_str(), 0755);
  ::mkdir((dir / "Assets.xcassets/Other.appiconset").c_str(), 0755);
  ASSERT_EQ(::rename(set.c_str(), (dir / "Assets.xcassets/AppIcon.appiconset").c_str()), 0);
  ASSERT_EQ(badgewright(job(dir / "Assets.xcassets", dir / "FromCatalog.icns")).status, 0);
  EXPECT_EQ(testing_support::readBytes(dir / "FromCatalog.icns"),
            testing_support::readBytes(dir / "FromIcns.icns"));
  // An .iconset output holds the pictures the container holds, unconverted.
  ASSERT_EQ(badgewright(job(dir / "Assets.xcassets", dir / "Out.iconset")).status, 0);
  ASSERT_EQ(testing_support::run({testing_support::iconutilBinary(), "-c", "icns", "-o",
                                  dir / "Repacked.icns", dir / "Out.iconset"})
                .status,
            0);
  EXPECT_EQ(testing_support::readBytes(dir / "Repacked.icns"),
            testing_support::readBytes(dir / "FromIcns.icns"));
  EXPECT_EQ(testing_support::listDirectory(dir / "Out.iconset").size(), 10u);

  // A set for iOS and macOS gives the Mac's pictures, never iOS's full-bleed squares of the
  // same sizes, wherever its entries stand.
  const std::string both = macSet(
      dir / "Both.appiconset",
      {R"({ "filename" : "ios.png", "idiom" : "universal", "platform" : "ios", "size" : "1024x1024" })",
       R"({ "filename" : "ios64.png", "idiom" : "iphone", "scale" : "2x", "size" : "32x32" })"});
  testing_support::writeBytes(both + "/ios.png",
                              pngOf(testing_support::solidPicture(1024, 1024, 250, 40, 40, 255)));
  testing_support::writeBytes(both + "/ios64.png",
                              pngOf(testing_support::solidPicture(64, 64, 250, 40, 40, 255)));
  const auto fromBoth = badgewright(job(both, dir / "FromBoth.icns"));
  ASSERT_EQ(fromBoth.status, 0) << fromBoth.err;
  EXPECT_EQ(testing_support::readBytes(dir / "FromBoth.icns"),
            testing_support::readBytes(dir / "FromIcns.icns"));
}

TEST(AssetCatalog, BadgedInPlaceWithNothingElseChanged) {
  TempDir dir;
  const std::string set = macSet(dir / "AppIcon.appiconset");
  testing_support::writeText(set + "/notes.txt", "not referenced");
  testing_support::writeBytes(set + "/old.png",
                              testing_support::readBytes(set + "/icon_16x16.png"));
  ::mkdir((set + "/extra").c_str(), 0755);
  ::symlink("notes.txt", (set + "/link").c_str());
  // Modes a new item would not get: each item keeps its own.
  ::chmod(set.c_str(), 0750);
  ::chmod((set + "/icon_16x16.png").c_str(), 0600);
  ::chmod((set + "/Contents.json").c_str(), 0640);
  ::chmod((set + "/notes.txt").c_str(), 0604);
  ::chmod((set + "/extra").c_str(), 0711);
  const auto before = tree(set);
  const auto modesBefore = modes(set);
  // What each picture must become: the icon-set folder badgewright writes from the same set.
  ASSERT_EQ(badgewright(job(set, dir / "Expected.iconset")).status, 0);
  const auto expected = tree(dir / "Expected.iconset");

  const auto copy = badgewright(job(set, dir / "Copy.appiconset/"));
  ASSERT_EQ(copy.status, 0) << copy.err;
  EXPECT_EQ(tree(set), before) << "the source changed";
  EXPECT_EQ(modes(dir / "Copy.appiconset"), modesBefore);
  const auto inPlace = badgewright(job(set, set));
  ASSERT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_EQ(inPlace.err, "");
  EXPECT_EQ(modes(set), modesBefore);
  const auto after = tree(set);
  EXPECT_EQ(tree(dir / "Copy.appiconset"), after);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [name, bytes] : after) {
    ASSERT_TRUE(before.count(name)) << name;
    if (expected.count(name))
      EXPECT_EQ(bytes, expected.at(name)) << name << " is not the badged picture";
    else
      EXPECT_EQ(bytes, before.at(name)) << name << " changed";
  }
  EXPECT_EQ(
      testing_support::listDirectory(dir.path()),
      (std::vector<std::string>{"AppIcon.appiconset", "Copy.appiconset", "Expected.iconset"}));
}

std::vector<uint8_t> pngOf(const platform::RasterImage& picture, bool alpha, bool grey) {
  const double edge = picture.width();
  const auto png = grey    ? platform::encodePngGrey(picture, edge, edge, alpha)
                   : alpha ? platform::encodePng(picture, edge, edge)
                           : platform::encodePngOpaque(picture, edge, edge);
  return *png;
}

struct PictureFile {
  const char* name;
  platform::RasterImage picture;
  bool alpha;
  bool grey = false;  // stored as a grey PNG
};

// Every file must come out as the badge drawn on its own picture: each has its own colour, so a
// picture drawn from another file's shows.
TEST(AssetCatalog, EachFileIsRedrawnFromItsOwnPicture) {
  using testing_support::solidPicture;
  const std::vector<PictureFile> singleSize = {
      // Files smaller than their entries say: each keeps its own size.
      {"light.png", solidPicture(64, 64, 250, 40, 40, 255), true},
      {"dark.png", solidPicture(64, 64, 20, 20, 30, 255), true},
      {"tinted.png", solidPicture(40, 40, 128, 128, 128, 200), true},
      {"tinted-grey.png", solidPicture(56, 56, 90, 90, 90, 255), false, true},
      {"tinted-grey-alpha.png", solidPicture(36, 36, 200, 200, 200, 160), true, true},
      {"store.png", solidPicture(48, 48, 40, 200, 40, 255), false},
  };
  const std::vector<std::string> singleSizeEntries = {
      R"({ "filename" : "light.png", "idiom" : "universal", "platform" : "ios", "size" : "1024x1024" })",
      R"({ "appearances" : [ { "appearance" : "luminosity", "value" : "dark" } ], "filename" : "dark.png", "idiom" : "universal", "platform" : "ios", "size" : "1024x1024" })",
      R"({ "appearances" : [ { "appearance" : "luminosity", "value" : "tinted" } ], "filename" : "tinted.png", "idiom" : "universal", "platform" : "ios", "size" : "1024x1024", "new-key" : { "x" : [ 1 ] } })",
      R"({ "appearances" : [ { "appearance" : "luminosity", "value" : "dark" } ], "idiom" : "universal", "platform" : "ios", "size" : "83.5x83.5", "scale" : "2x" })",
      R"({ "appearances" : [ { "appearance" : "luminosity", "value" : "tinted" } ], "filename" : "tinted-grey.png", "idiom" : "universal", "platform" : "macos", "size" : "16x16", "scale" : "2x" })",
      R"({ "appearances" : [ { "appearance" : "contrast", "value" : "high" }, { "appearance" : "luminosity", "value" : "tinted" } ], "filename" : "tinted-grey-alpha.png", "idiom" : "universal", "platform" : "ios", "size" : "20x20", "scale" : "2x" })",
      R"({ "filename" : "store.png", "idiom" : "ios-marketing", "scale" : "1x", "size" : "1024x1024" })"};
  // Mac and iOS artwork at the same pixel size, and two Mac pictures of one pixel size.
  const std::vector<PictureFile> mixed = {
      {"mac1024.png", solidPicture(1024, 1024, 20, 60, 200, 255), true},
      {"mac16@2x.png", solidPicture(32, 32, 40, 200, 40, 255), true},
      {"mac32.png", solidPicture(32, 32, 230, 220, 30, 255), true},
      {"ios1024.png", solidPicture(1024, 1024, 250, 40, 40, 255), false},
  };
  const std::vector<std::string> macEntries = {
      R"({ "filename" : "mac1024.png", "idiom" : "mac", "scale" : "2x", "size" : "512x512" })",
      R"({ "filename" : "mac16@2x.png", "idiom" : "mac", "scale" : "2x", "size" : "16x16" })",
      R"({ "filename" : "mac32.png", "idiom" : "mac", "scale" : "1x", "size" : "32x32" })"};
  const std::string iosEntry =
      R"({ "filename" : "ios1024.png", "idiom" : "universal", "platform" : "ios", "size" : "1024x1024" })";
  std::vector<std::string> iosFirst = {iosEntry}, iosLast = macEntries;
  iosFirst.insert(iosFirst.end(), macEntries.begin(), macEntries.end());
  iosLast.push_back(iosEntry);

  const struct {
    const char* name;
    const std::vector<PictureFile>& files;
    std::vector<std::string> entries;
  } cases[] = {
      {"one size, appearances and an opaque marketing image", singleSize, singleSizeEntries},
      {"platforms mixed, iOS listed first", mixed, iosFirst},
      {"platforms mixed, iOS listed last", mixed, iosLast},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string set = dir / "AppIcon.appiconset";
    ::mkdir(set.c_str(), 0755);
    std::vector<std::string> names = {"Contents.json"};
    for (const auto& f : c.files) {
      testing_support::writeBytes(set + "/" + f.name, pngOf(f.picture, f.alpha, f.grey));
      names.push_back(f.name);
    }
    std::sort(names.begin(), names.end());
    testing_support::writeText(set + "/Contents.json", contents(c.entries));
    const std::string json = text(set + "/Contents.json");

    const auto result = badgewright(job(set, set));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(text(set + "/Contents.json"), json);
    EXPECT_EQ(testing_support::listDirectory(set), names);
    for (const auto& f : c.files) {
      SCOPED_TRACE(f.name);
      const auto written = testing_support::readBytes(set + "/" + f.name);
      EXPECT_EQ(platform::hasAlphaChannel(written), f.alpha);
      // A grey tinted picture keeps its colour type.
      ASSERT_GT(written.size(), 26u);
      EXPECT_EQ(written[25], (f.grey ? 0 : 2) | (f.alpha ? 4 : 0)) << "PNG colour type";
      const auto picture = platform::decodePng(written);
      ASSERT_TRUE(picture);
      ASSERT_EQ(picture->width(), f.picture.width());
      ASSERT_EQ(picture->height(), f.picture.height());
      // The badge drawn on this file's own picture, in grey levels on a tinted one (which the
      // system colours by luminance); an opaque file keeps only the colours.
      const bool tinted = std::string_view(f.name).starts_with("tinted");
      const platform::Color blue = render::colorFromHex("#2563EB");
      const auto expected =
          render::renderIcon(platform::Image::fromPicture(f.picture), f.picture.width(), "3",
                             tinted ? render::greyOf(blue) : blue);
      ASSERT_TRUE(expected);
      const auto got = picture->rgba(), want = expected->rgba();
      size_t differing = 0;
      for (size_t i = 0; i < got.size(); ++i)
        differing += got[i] != (f.alpha || i % 4 != 3 ? want[i] : 255);
      EXPECT_EQ(differing, 0u);
      if (tinted) {
        size_t coloured = 0;
        for (size_t i = 0; i < got.size(); i += 4)
          coloured += got[i] != got[i + 1] || got[i] != got[i + 2];
        EXPECT_EQ(coloured, 0u) << "a tinted picture's badge is grey";
      }
      EXPECT_NE(picture->rgba()[0], testing_support::pixelAt(*expected, 50 * f.picture.width() / 64,
                                                             12 * f.picture.width() / 64)
                                        .r)
          << "no badge";
    }
  }
}

// Pictures of other formats, some under a .png name as real sets hold them, come back as PNGs
// with an alpha channel only where a pixel of theirs is transparent.
TEST(AssetCatalog, AnotherFormatKeepsAlphaOnlyWhereItsPixelsHaveTransparency) {
  const struct {
    const char* name;     // in the set
    const char* fixture;  // of tests/make_fixtures.py, 32 x 32 px
    const char* appearance;
    bool alpha;
  } files[] = {
      {"icon-1024.png", "webp-lossy-opaque.webp", nullptr, false},
      {"dark-1024.png", "webp-lossless-transparent.webp", "dark", true},
      {"tinted-1024.png", "tiff-rgba-opaque.tif", "tinted", false},
      {"store.png", "gif-opaque.gif", nullptr, false},
  };
  TempDir dir;
  const std::string set = dir / "AppIcon.appiconset";
  ::mkdir(set.c_str(), 0755);
  std::vector<std::string> entries;
  for (const auto& f : files) {
    testing_support::writeBytes(
        set + "/" + f.name,
        testing_support::readBytes(std::string(FIXTURES_DIR) + "/alpha/" + f.fixture));
    std::string entry = "{ ";
    if (f.appearance)
      entry += R"("appearances" : [ { "appearance" : "luminosity", "value" : ")" +
               std::string(f.appearance) + "\" } ], ";
    entry += R"("filename" : ")" + std::string(f.name) + "\", ";
    entry += std::string(f.name) == "store.png" ? R"("idiom" : "ios-marketing", "scale" : "1x")"
                                                : R"("idiom" : "universal", "platform" : "ios")";
    entries.push_back(entry + R"(, "size" : "1024x1024" })");
  }
  testing_support::writeText(set + "/Contents.json", contents(entries));

  const auto result = badgewright(job(set, set));
  ASSERT_EQ(result.status, 0) << result.err;
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const auto written = testing_support::readBytes(set + "/" + f.name);
    ASSERT_GT(written.size(), 26u);
    EXPECT_EQ(written[25], f.alpha ? 6 : 2) << "PNG colour type";
    EXPECT_EQ(platform::hasAlphaChannel(written), f.alpha);
    const auto picture = platform::decodePng(written);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 32);
    // The transparent picture's clear top-left corner stays clear; the others are opaque.
    EXPECT_EQ(testing_support::pixelAt(*picture, 0, 31).a, f.alpha ? 0 : 255);
  }
}

TEST(AssetCatalog, AnOutputInsideTheSourceIsNeverCopiedIntoItself) {
  for (const std::string output :
       {"./AppIcon.appiconset/Sub.appiconset", "AppIcon.appiconset//extra/Sub.appiconset/"}) {
    SCOPED_TRACE(output);
    TempDir dir;
    const std::string set = macSet(dir / "AppIcon.appiconset");
    ::mkdir((set + "/extra").c_str(), 0755);
    testing_support::writeText(set + "/extra/notes.txt", "kept");
    const auto before = tree(set);
    RunOptions inDir;
    inDir.workingDirectory = dir.path();
    const auto result = badgewright(job("AppIcon.appiconset", output), inDir);
    ASSERT_EQ(result.status, 0) << result.err;
    // The source gained the output and nothing else; the output holds the source's items only.
    std::string out = std::filesystem::path(output).lexically_normal().string();
    if (out.ends_with('/')) out.pop_back();
    const std::string inSource = out.substr(std::string("AppIcon.appiconset/").size());
    auto after = tree(set);
    std::erase_if(after, [&](const auto& item) {
      return item.first == inSource || item.first.starts_with(inSource + "/");
    });
    EXPECT_EQ(after, before);
    std::vector<std::string> names, expectedNames;
    for (const auto& item : tree(dir / out)) names.push_back(item.first);
    for (const auto& item : before) expectedNames.push_back(item.first);
    EXPECT_EQ(names, expectedNames);
  }
}

// A set its user may not change but owns is written as its owner could. Root may change
// anything, so a run as root drops to user 65534, who then owns the set.
TEST(AssetCatalog, AReadOnlySetOfItsUserIsReplacedWithNothingLeftBehind) {
  const bool root = ::geteuid() == 0;
  const testing_support::UnprivilegedStage stage;
  if (const std::string reason = stage.unreachableReason(); root && !reason.empty())
    GTEST_SKIP() << reason;
  const struct {
    const char* name;
    bool foreignFolder;  // a folder in the set of another user, which no one else may empty
  } cases[] = {{"all of it its user's", false}, {"a folder of another user", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.foreignFolder && !root) continue;  // only root makes another user's folder
    TempDir open;
    ::chmod(open.path().c_str(), 0755);
    const std::string parent = open / "Assets.xcassets";
    ::mkdir(parent.c_str(), 0755);
    const std::string set = macSet(parent + "/U.appiconset");
    ::mkdir((set + "/extra").c_str(), 0755);
    testing_support::writeText(set + "/extra/notes.txt", "kept");
    if (root)
      for (const auto& e : std::filesystem::recursive_directory_iterator(parent))
        ::lchown(e.path().c_str(), 65534, 65534);
    if (root) ::chown(parent.c_str(), 65534, 65534);
    if (c.foreignFolder) {
      ::mkdir((set + "/theirs").c_str(), 0755);
      testing_support::writeText(set + "/theirs/file", "theirs");
      ::chmod((set + "/theirs").c_str(), 0555);
    }
    ::chmod((set + "/extra").c_str(), 0555);
    ::chmod(set.c_str(), 0555);
    RunOptions unprivileged;
    unprivileged.asNobody = true;
    const auto result =
        badgewright(job(set, set), unprivileged,
                    root ? stage.badgewright() : testing_support::badgewrightBinary());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(modes(set)[""], 0555u);
    // Only the pictures change: nothing is swapped out, so nothing is left behind, and another
    // user's folder stays where it is.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(testing_support::listDirectory(parent), std::vector<std::string>{"U.appiconset"});
    if (c.foreignFolder) {
      const std::vector<uint8_t> theirs = testing_support::readBytes(set + "/theirs/file");
      EXPECT_EQ(std::string(theirs.begin(), theirs.end()), "theirs");
    }
    ::chmod(set.c_str(), 0755);
  }
}

TEST(AssetCatalog, FailuresLeaveTheSetAsItWas) {
  const struct {
    const char* name;
    void (*spoil)(const std::string& set);
    long fileSizeLimit;
    int status;
    std::string says;
  } cases[] = {
      {"a referenced file missing",
       [](const std::string& set) { ::unlink((set + "/icon_32x32.png").c_str()); }, -1, 3,
       "could not load input: "},
      {"Contents.json not JSON",
       [](const std::string& set) {
         testing_support::writeText(set + "/Contents.json", "{ \"images\" : [ ");
       },
       -1, 3, "could not load input: "},
      {"a referenced file that does not decode",
       [](const std::string& set) { testing_support::writeText(set + "/icon_32x32.png", "?"); }, -1,
       3, "could not load input: "},
      {"the file-size limit while writing", [](const std::string&) {}, 100'000, 5,
       "asset catalog write failed: could not write "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string set = macSet(dir / "AppIcon.appiconset");
    c.spoil(set);
    const auto before = tree(set);
    RunOptions options;
    options.fileSizeLimit = c.fileSizeLimit;
    const auto result = badgewright(job(set, set), options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err.rfind(c.says, 0), 0u) << result.err;
    EXPECT_EQ(tree(set), before);
    EXPECT_EQ(testing_support::listDirectory(dir.path()),
              std::vector<std::string>{"AppIcon.appiconset"});
  }
}

TEST(AssetCatalog, AnUnusableTargetIsRefusedAndKept) {
  TempDir dir;
  const std::string set = macSet(dir / "AppIcon.appiconset");
  testing_support::writeText(dir / "File.appiconset", "precious");
  const auto onFile = badgewright(job(set, dir / "File.appiconset"));
  EXPECT_EQ(onFile.status, 5);
  EXPECT_EQ(onFile.err, "asset catalog write failed: will not replace " + dir / "File.appiconset" +
                            ": it is not a folder\n");
  EXPECT_EQ(text(dir / "File.appiconset"), "precious");
  const auto fromIcns = badgewright(job(sample("App.icns"), dir / "AppIcon.appiconset"));
  EXPECT_EQ(fromIcns.status, 5);
  EXPECT_EQ(fromIcns.err, "asset catalog write failed: the input is not an asset catalog: " +
                              sample("App.icns") + "\n");
  EXPECT_EQ(testing_support::listDirectory(dir.path()),
            (std::vector<std::string>{"AppIcon.appiconset", "File.appiconset"}));

  // A folder its user may not write to: root may write anywhere, so the run drops to an
  // unprivileged user.
  const testing_support::UnprivilegedStage stage;
  if (const std::string reason = stage.unreachableReason(); !reason.empty()) GTEST_SKIP() << reason;
  TempDir open;
  ::chmod(open.path().c_str(), 0755);
  const std::string locked = open / "locked";
  ::mkdir(locked.c_str(), 0755);
  const std::string target = macSet(locked + "/AppIcon.appiconset");
  ::chmod(target.c_str(), 0755);
  ::chmod(locked.c_str(), 0555);
  const auto before = tree(target);
  RunOptions unprivileged;
  unprivileged.asNobody = true;
  const auto result = badgewright(job(target, target), unprivileged, stage.badgewright());
  ::chmod(locked.c_str(), 0755);
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.err, "asset catalog write failed: could not create a directory beside " +
                            target + ": Permission denied\n");
  EXPECT_EQ(tree(target), before);
  EXPECT_EQ(testing_support::listDirectory(locked), std::vector<std::string>{"AppIcon.appiconset"});
}

}  // namespace
