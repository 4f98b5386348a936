/*
 * Checks writeBadgedSet against folders made in a temporary directory: which files the draw
 * callback is asked for, what ends up in the output folder, and that a failed drawing leaves an
 * existing output untouched. Each test builds an AppIconSet by hand and backs it with a real
 * source folder, since the writer lists that folder and reads its permission bits.
 */
#include "catalog/write_set.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

using testing_support::TempDir;

// Builds a square SetFile whose stored name is the referenced name unless one is given; the third
// member is left empty and the bytes are held in a shared pointer.
catalog::SetFile setFile(const std::string& name, const std::vector<uint8_t>& bytes, int edge,
                         bool alpha, const std::string& storedName = "") {
  return {name,
          storedName.empty() ? name : storedName,
          "",
          std::make_shared<const std::vector<uint8_t>>(bytes),
          platform::PixelSize{edge, edge},
          alpha};
}

TEST(WriteSet, DrawsEachDistinctFileOnceAndKeepsAlphaOnlyWhereTheSourceHasIt) {
  TempDir dir;
  const auto red = *platform::encodePng(testing_support::solidPicture(8, 8, 255, 0, 0, 255), 8, 8);
  const auto blue = *platform::encodePng(testing_support::solidPicture(8, 8, 0, 0, 255, 255), 8, 8);
  // The set starts with no files; its Contents.json text is "{}", matching the file written at the
  // next lines.
  catalog::AppIconSet source{dir / "In.appiconset", {'{', '}'}, {}};
  source.files = {setFile("a.png", red, 8, true), setFile("b.png", blue, 8, false),
                  setFile("c.png", red, 8, true)};
  ::mkdir(source.directory.c_str(), 0755);
  // Contents.json must exist in the source folder; the listing that follows skips it, so it is not
  // copied over the one just written.
  testing_support::writeText(source.directory + "/Contents.json", "{}");
  std::vector<std::string> drawn;
  // Every drawing is half-transparent green, so whether a written PNG has alpha depends only on
  // the file's alpha flag: b.png is encoded opaque.
  const auto draw = [&](const catalog::SetFile& file) -> Result<platform::RasterImage> {
    drawn.push_back(file.name);
    return testing_support::solidPicture(8, 8, 0, 200, 0, 128);
  };
  ASSERT_TRUE(catalog::writeBadgedSet(source, draw, dir / "Out.appiconset").ok());
  // c.png holds a.png's bytes, so it gets a.png's picture without a drawing of its own.
  EXPECT_EQ(drawn, (std::vector<std::string>{"a.png", "b.png"}));
  const auto a = testing_support::readBytes(dir / "Out.appiconset/a.png");
  // Equal bytes follow from build reading a.png's written PNG back instead of encoding a second
  // time.
  EXPECT_EQ(testing_support::readBytes(dir / "Out.appiconset/c.png"), a);
  EXPECT_TRUE(platform::hasAlphaChannel(a));
  EXPECT_FALSE(platform::hasAlphaChannel(testing_support::readBytes(dir / "Out.appiconset/b.png")));
}

TEST(WriteSet, PicturesKeepTheNamesTheirFolderHoldsThemBy) {
  // On a file system that ignores case, Contents.json's "Icon.png" and "ICON.PNG" are the
  // folder's icon.png: it is redrawn once, under its own name, and not copied besides.
  TempDir dir;
  const auto red = *platform::encodePng(testing_support::solidPicture(8, 8, 255, 0, 0, 255), 8, 8);
  catalog::AppIconSet source{dir / "In.appiconset", {'{', '}'}, {}};
  source.files = {setFile("Icon.png", red, 8, true, "icon.png"),
                  setFile("ICON.PNG", red, 8, true, "icon.png")};
  ::mkdir(source.directory.c_str(), 0755);
  testing_support::writeText(source.directory + "/Contents.json", "{}");
  // The folder's icon.png matches a stored name, so the listing counts it as redrawn and does not
  // copy it.
  testing_support::writeBytes(source.directory + "/icon.png", red);
  int drawings = 0;
  const auto draw = [&](const catalog::SetFile&) -> Result<platform::RasterImage> {
    ++drawings;
    return testing_support::solidPicture(8, 8, 0, 200, 0, 255);
  };
  ASSERT_TRUE(catalog::writeBadgedSet(source, draw, dir / "Out.appiconset").ok());
  // ICON.PNG is skipped because an earlier entry already has the stored name icon.png, before any
  // byte comparison.
  EXPECT_EQ(drawings, 1);
  EXPECT_EQ(testing_support::listDirectory(dir / "Out.appiconset"),
            (std::vector<std::string>{"Contents.json", "icon.png"}));
  // The green drawing differs from the red source, which shows the file was redrawn, not copied.
  EXPECT_NE(testing_support::readBytes(dir / "Out.appiconset/icon.png"), red);
}

TEST(WriteSet, AFailedDrawingStopsTheWritingAndLeavesTheOutputAsItWas) {
  TempDir dir;
  const auto red = *platform::encodePng(testing_support::solidPicture(8, 8, 255, 0, 0, 255), 8, 8);
  catalog::AppIconSet source{dir / "In.appiconset", {'{', '}'}, {setFile("a.png", red, 8, true)}};
  ::mkdir(source.directory.c_str(), 0755);
  ::mkdir((dir / "Out.appiconset").c_str(), 0755);
  testing_support::writeText(dir / "Out.appiconset/old.txt", "old");
  const IconError failure{"test", 7, "a.png"};
  const auto draw = [&](const catalog::SetFile&) -> Result<platform::RasterImage> {
    return failure;
  };
  const auto failed = catalog::writeBadgedSet(source, draw, dir / "Out.appiconset");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), failure);
  // Nothing built is left beside the output in the temporary directory.
  EXPECT_EQ(testing_support::listDirectory(dir.path()),
            (std::vector<std::string>{"In.appiconset", "Out.appiconset"}));
  EXPECT_EQ(testing_support::listDirectory(dir / "Out.appiconset"),
            std::vector<std::string>{"old.txt"});
}

}  // namespace
