// Icon folders (Tauri, Electron, Linux hicolor) badged in one run: every icon in its own format
// and size, every other item as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "ico/ico.h"
#include "platform/codecs/codecs.h"
#include "tests/test_support.h"

namespace {

using testing_support::badgewright;
using testing_support::ProcessResult;
using testing_support::sample;
using testing_support::TempDir;
namespace fs = std::filesystem;

std::vector<std::string> job(const std::string& input, const std::string& output,
                             const std::string& label = "3") {
  return {"--input", input, "--output", output, "--label", label, "--color", "#00FF00"};
}

// The tree helper gives a map from each item's path relative to the folder (for example
// "hicolor/48x48/apps/app.png") to its bytes, so two trees compare by name and content.
const auto put = testing_support::putFile;
const auto contents = testing_support::treeContents;

// Solid RGBA (40, 60, 200, 255) fails hasBadge's green test, so a badge found afterwards comes
// from the run. The encoder's result is dereferenced unchecked.
std::vector<uint8_t> png(int w, int h) {
  return *platform::encodePng(testing_support::solidPicture(w, h, 40, 60, 200, 255), w, h);
}

// A folder shaped as `tauri icon` and electron-builder leave them, and a hicolor tree: icons of
// every format we write, and what is no icon (a banner, a DMG background, JSON, a link, and
// square pictures named as tray, status-bar, template or installer icons).
void makeAppFolder(const std::string& root) {
  // Each edge gives a square file named "<edge>x<edge>.png", for example 30 becomes "30x30.png",
  // at that pixel size.
  for (int edge : {32, 128, 30, 310})
    put(root + "/" + std::to_string(edge) + "x" + std::to_string(edge) + ".png", png(edge, edge));
  put(root + "/icon.png", png(512, 512));
  put(root + "/icon.icns", testing_support::readBytes(sample("App.icns")));
  put(root + "/icon.ico", testing_support::readBytes(sample("App.ico")));
  put(root + "/icon.webp",
      *platform::encodeWebp(testing_support::solidPicture(64, 64, 40, 60, 200, 255),
                            {true, false}));
  put(root + "/hicolor/48x48/apps/app.png", png(48, 48));
  put(root + "/hicolor/scalable/apps/app.svg", testing_support::readBytes(sample("App.svg")));
  put(root + "/background.png", png(540, 380));
  put(root + "/notes/README.txt", {'h', 'i', '\n'});
  put(root + "/icon.json", {'{', '}'});
  // The link's target is relative. The test later checks that link.png is still a symlink in the
  // output rather than a copied file.
  fs::create_symlink("icon.png", root + "/link.png");
  // These last four items are square icons by shape and format, yet they are absent from the
  // test's badged set, so they must come out byte for byte unchanged.
  put(root + "/tray.png", png(32, 32));
  put(root + "/iconTemplate@2x.png", png(44, 44));
  put(root + "/installerIcon.ico", testing_support::readBytes(sample("App.ico")));
  put(root + "/hicolor/scalable/status/app-StatusBar.svg",
      testing_support::readBytes(sample("App.svg")));
}

// Samples one pixel and treats the picture as square, using the width for both coordinates. At 32
// px that is (32*705/1000, 32*52/100) = (22, 16). The pixel counts as badge only if near pure
// green, matching the "#00FF00" that job passes.
bool hasBadge(const platform::RasterImage& picture) {
  const int e = picture.width();
  const testing_support::Rgba disc =
      testing_support::pixelAt(picture, e * 705 / 1000, e * 52 / 100);
  return disc.g > 230 && disc.r < 30 && disc.b < 30;
}

TEST(FolderOutput, EveryIconIsBadgedInItsFormatAndEverythingElseKept) {
  // Both runs start from a fresh temporary folder, so the in-place run cannot affect the other.
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "to another folder");
    TempDir dir;
    makeAppFolder(dir / "icons");
    const auto before = contents(dir / "icons");
    const std::string output = inPlace ? dir / "icons" : dir / "badged";
    const ProcessResult result = badgewright(job(dir / "icons", output));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto after = contents(output);
    // Equal counts, together with the per-name check below, mean nothing was added or dropped,
    // including leftovers from the run.
    ASSERT_EQ(after.size(), before.size());
    const std::set<std::string> badged = {"32x32.png",
                                          "128x128.png",
                                          "30x30.png",
                                          "310x310.png",
                                          "icon.png",
                                          "icon.icns",
                                          "icon.ico",
                                          "icon.webp",
                                          "hicolor/48x48/apps/app.png",
                                          "hicolor/scalable/apps/app.svg"};
    for (const auto& [name, bytes] : before) {
      ASSERT_TRUE(after.count(name)) << name;
      // An item's bytes must differ exactly when it is listed in badged: an icon left unchanged
      // fails, and so does any other item that was touched.
      EXPECT_EQ(after.at(name) != bytes, badged.count(name) == 1) << name;
    }
    EXPECT_TRUE(fs::is_symlink(output + "/link.png"));
    // Each picture at its own size, in its own encoding, with the badge.
    for (const char* name : {"32x32.png", "310x310.png", "hicolor/48x48/apps/app.png"}) {
      const std::optional<platform::RasterImage> picture = platform::decodePng(after.at(name));
      ASSERT_TRUE(picture) << name;
      // The badged copy keeps the source PNG's pixel width.
      EXPECT_EQ(picture->width(), platform::decodePng(before.at(name))->width()) << name;
      EXPECT_TRUE(hasBadge(*picture)) << name;
    }
    // The WebP keeps its lossless kind, and it must still decode after badging.
    EXPECT_EQ(platform::webpKind(after.at("icon.webp"))->lossless, true);
    EXPECT_TRUE(hasBadge(*platform::decodeWebp(after.at("icon.webp"))));
    // The copy holds as many entries as App.ico, so each entry is redrawn and none is merged or
    // dropped.
    const auto entries = ico::parseIco(after.at("icon.ico"));
    ASSERT_TRUE(entries.ok());
    EXPECT_EQ(entries.value().size(), ico::parseIco(before.at("icon.ico")).value().size());
    const std::string svg(after.at("hicolor/scalable/apps/app.svg").begin(),
                          after.at("hicolor/scalable/apps/app.svg").end());
    EXPECT_NE(svg.find("id=\"badgewright-badge\""), std::string::npos);
    if (!inPlace) {
      // Writing to another folder leaves the source tree exactly as it was.
      EXPECT_EQ(contents(dir / "icons"), before);
    }
  }
}

TEST(FolderOutput, AFailureLeavesTheTargetAsItWasAndSingleFilesAreRefused) {
  TempDir dir;
  makeAppFolder(dir / "icons");
  // An .ico whose one entry lies outside the file.
  std::vector<uint8_t> broken = testing_support::readBytes(sample("App.ico"));
  // Cutting the sample to 400 bytes leaves its directory pointing past the end. The file goes in a
  // subfolder among otherwise valid icons.
  broken.resize(400);
  put(dir / "icons/z/broken.ico", broken);
  const auto before = contents(dir / "icons");
  const ProcessResult result = badgewright(job(dir / "icons", dir / "icons"));
  // Exit status 3, and the message must begin with the broken file's path; rfind at position 0 is
  // a prefix test.
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err.rfind("could not load input: " + dir / "icons/z/broken.ico", 0), 0u)
      << result.err;
  // The whole tree is unchanged even though the other icons could be badged, so no file is written
  // before every input loads.
  EXPECT_EQ(contents(dir / "icons"), before);
  // The temporary folder holds only "icons", so no staging copy is left beside it after the
  // failure.
  EXPECT_EQ(testing_support::listDirectory(dir.path()), std::vector<std::string>{"icons"});
  // Whatever single-file extension the output has, a folder input is refused with the same message
  // and status.
  for (const char* output : {"out.ico", "out.svg", "out.png"}) {
    const ProcessResult single = badgewright(job(dir / "icons", dir / output));
    EXPECT_EQ(single.status, 3) << output;
    EXPECT_EQ(single.err, "could not load input: " + dir / "icons" +
                              ": a folder is badged into a folder, not into a single file\n");
  }
}

// "." names the folder itself: the copy is built beside it, not inside it.
TEST(FolderOutput, AFolderNamedAsDotIsBadgedInPlace) {
  TempDir dir;
  makeAppFolder(dir / "icons");
  const auto before = contents(dir / "icons");
  testing_support::RunOptions inIcons;
  inIcons.workingDirectory = dir / "icons";
  // Input and output are both ".", resolved against the working directory set to the icons folder
  // itself.
  const ProcessResult result = badgewright(job(".", "."), inIcons);
  ASSERT_EQ(result.status, 0) << result.err;
  const auto after = contents(dir / "icons");
  ASSERT_EQ(after.size(), before.size());
  // icon.png changing shows the folder was badged in place. The listing below shows that no
  // sibling folder is left.
  EXPECT_NE(after.at("icon.png"), before.at("icon.png"));
  EXPECT_EQ(testing_support::listDirectory(dir.path()), std::vector<std::string>{"icons"});
}

// Each kind of app icon folder as its tool leaves it: every icon badged, everything else kept, in
// place and to another folder.
TEST(FolderOutput, EachKindOfAppFolder) {
  // One file of a tool's folder: what to write there and whether the run must change it.
  struct Item {
    std::string path;
    // A negative edge writes a 540 by 380 PNG, a non-square picture.
    int edge;  // a square PNG of this edge; 0: by the path's ending (a sample, or text)
    bool badged;
  };
  struct Kind {
    const char* name;
    std::vector<Item> items;
  };
  std::vector<Item> tauri1 = {{"icon.icns", 0, true},     {"icon.ico", 0, true},
                              {"icon.png", 512, true},    {"32x32.png", 32, true},
                              {"128x128.png", 128, true}, {"128x128@2x.png", 256, true},
                              {"StoreLogo.png", 50, true}};
  // Adds square logo PNGs named "Square<edge>x<edge>Logo.png" at each of these edges, all expected
  // badged.
  for (int edge : {30, 44, 71, 89, 107, 142, 150, 284, 310})
    tauri1.push_back(
        {"Square" + std::to_string(edge) + "x" + std::to_string(edge) + "Logo.png", edge, true});
  const Kind kinds[] = {
      {"Tauri 1", tauri1},
      {"Electron build/",
       {{"icon.icns", 0, true},
        {"icon.ico", 0, true},
        {"icon.png", 512, true},
        {"icons/16x16.png", 16, true},
        {"icons/256x256.png", 256, true},
        {"icon.iconset/icon_16x16.png", 16, true},
        {"icon.iconset/icon_16x16@2x.png", 32, true},
        {"background.png", -1, false},  // a DMG background, not square
        {"entitlements.mac.plist", 0, false}}},
      {"hicolor",
       {{"hicolor/16x16/apps/app.png", 16, true},
        {"hicolor/48x48/apps/app.png", 48, true},
        {"hicolor/256x256/apps/app.png", 256, true},
        {"hicolor/scalable/apps/app.svg", 0, true},
        {"hicolor/index.theme", 0, false}}},
  };
  for (const Kind& kind : kinds) {
    for (const bool inPlace : {true, false}) {
      SCOPED_TRACE(std::string(kind.name) + (inPlace ? ", in place" : ", to another folder"));
      TempDir dir;
      for (const Item& item : kind.items) {
        const std::string path = dir / "in/" + item.path, name = item.path;
        // Samples and text are chosen by the path's ending. A path with none of the listed endings
        // gets the five-byte text "kept\n".
        if (item.edge > 0)
          put(path, png(item.edge, item.edge));
        else if (item.edge < 0)
          put(path, png(540, 380));
        else if (name.ends_with(".icns"))
          put(path, testing_support::readBytes(sample("App.icns")));
        else if (name.ends_with(".ico"))
          put(path, testing_support::readBytes(sample("App.ico")));
        else if (name.ends_with(".svg"))
          put(path, testing_support::readBytes(sample("App.svg")));
        else
          put(path, {'k', 'e', 'p', 't', '\n'});
      }
      const auto before = contents(dir / "in");
      const std::string output = inPlace ? dir / "in" : dir / "out";
      const ProcessResult result = badgewright(job(dir / "in", output));
      ASSERT_EQ(result.status, 0) << result.err;
      const auto after = contents(output);
      EXPECT_EQ(after.size(), before.size());
      for (const Item& item : kind.items) {
        ASSERT_TRUE(after.count(item.path)) << item.path;
        // As in the first test, an item changes exactly when it is marked badged.
        EXPECT_EQ(after.at(item.path) != before.at(item.path), item.badged) << item.path;
        // Only generated square PNGs are decoded, since only those have a known edge. Samples and
        // the background are checked by bytes alone.
        if (item.badged && item.edge > 0) {
          const std::optional<platform::RasterImage> picture =
              platform::decodePng(after.at(item.path));
          ASSERT_TRUE(picture) << item.path;
          EXPECT_EQ(picture->width(), item.edge) << item.path;
          EXPECT_TRUE(hasBadge(*picture)) << item.path;
        }
      }
      // Writing to "out" leaves "in" as it was.
      if (!inPlace) {
        EXPECT_EQ(contents(dir / "in"), before);
      }
    }
  }
}

}  // namespace
