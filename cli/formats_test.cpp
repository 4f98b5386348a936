/*
 * Checks the format table's folder-walk answers: a file's run by its bytes, and a folder's
 * plainness and run by its name. It also checks that a plain folder input sorts output endings
 * into single-file and folder outputs. Each case table pairs an item with what the lookups should
 * give, and every check names its case so a failure says which one.
 */
#include "cli/formats.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/codecs/codecs.h"
#include "tests/test_support.h"

namespace cli {

namespace {

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// The byte strings are bare headers, which is all runForFile reads. The square PNG gets runPng but
// the 32 by 16 one gets none. The cursor header differs from the .ico one only in its type word
// and gets no run, so text that merely starts like a format gets none either.
TEST(Formats, AFolderWalkPicksEachFilesRunByItsContent) {
  const auto png = [](int w, int h) {
    return *platform::encodePng(testing_support::solidPicture(w, h, 1, 2, 3, 255), w, h);
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    cli::Run run;
  } cases[] = {
      {"an .icns", bytesOf(std::string("icns\0\0\0\x08", 8)), runIcns},
      {"an .ico", bytesOf(std::string("\0\0\1\0\1\0", 6)), runIco},
      {"an SVG", bytesOf("<?xml version=\"1.0\"?><svg/>"), runSvg},
      {"a square PNG", png(16, 16), runPng},
      {"a banner", png(32, 16), nullptr},
      {"a cursor", bytesOf(std::string("\0\0\2\0\1\0", 6)), nullptr},
      {"text", bytesOf("icon"), nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(runForFile(c.bytes), c.run) << c.what;
}

// "Assets.XCASSETS" shows that the ending's ASCII case is ignored. "App.icons" shows that a name
// must match an own-folder ending exactly, so a longer ending leaves a plain folder.
TEST(Formats, FoldersOfAFormatsOwnAreNoPlainFolders) {
  testing_support::TempDir dir;
  const struct {
    const char* name;
    bool plain;
    cli::Run walkRun;  // what a walk does with it: badges it whole, or walks it (null)
  } cases[] = {
      {"icons", true, nullptr},
      {"AppIcon.appiconset", false, runAppIconSet},
      {"Assets.XCASSETS", false, nullptr},
      {"App.icon", false, runIconBundle},
      {"App.iconset", false, nullptr},
      {"App.icons", true, nullptr},
  };
  // Each name is made as a real folder because isPlainFolder looks at the item on disk. The same
  // path with a trailing slash must give the same answer.
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    // ASSERT stops the test when a folder cannot be made, since the checks after it would then
    // test a missing item.
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    EXPECT_EQ(isPlainFolder(path), c.plain) << c.name;
    EXPECT_EQ(isPlainFolder(path + "/"), c.plain) << c.name;
    EXPECT_EQ(runForFolder(path), c.walkRun) << c.name;
  }
  // A file is no folder at all.
  testing_support::writeText(dir / "file", "x");
  // A plain folder must be a folder, so an existing file is not one.
  EXPECT_FALSE(isPlainFolder(dir / "file"));
  // A plain folder's own output is a folder; single files are refused for it.
  EXPECT_EQ(outputFormatFor("out", true).name, OutputName::kFolder);
  // With a plain folder input, these single-file endings still pick their own formats, which the
  // driver can then refuse. The folder endings pick formats whose output is no single file.
  for (const char* single : {"a.ico", "a.svg", "a.png", "a.webp"})
    EXPECT_TRUE(outputFormatFor(single, true).singleFile) << single;
  for (const char* folder : {"a.icns", "a.iconset", "a.appiconset", "a.icon"})
    EXPECT_FALSE(outputFormatFor(folder, true).singleFile) << folder;
}

}  // namespace

}  // namespace cli
