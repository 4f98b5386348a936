/*
 * Tests readAppIconSet on sets built in temporary folders. A two-file set is read back with its
 * sizes, alpha and appearance keys; the tests also cover the choice of set inside a catalog and
 * the refusal of broken sets. png writes real PNGs with libpng, and makeSet builds the fixture
 * each test starts from.
 */
#include "catalog/app_icon_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/test_support.h"

namespace {

using testing_support::TempDir;

// A square PNG of edge × edge pixels with every channel 200. It is RGBA when alpha is asked for
// and RGB otherwise, so alpha detection sees both kinds.
std::vector<uint8_t> png(int edge, bool alpha) {
  std::vector<std::vector<uint8_t>> rows(edge, std::vector<uint8_t>(edge * (alpha ? 4 : 3), 200));
  testing_support::LibpngOptions options;
  options.colorType = alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
  return testing_support::libpngWrite(edge, edge, rows, options);
}

// A set folder with Contents.json naming a.png (16 px, alpha) and b.png (8 px, opaque).
void makeSet(const std::string& path) {
  ::mkdir(path.c_str(), 0755);
  // a.png has no appearances, which gives the empty key; b.png's single appearance gives the key
  // "luminosity=dark".
  testing_support::writeText(path + "/Contents.json",
                             R"({"images":[{"filename":"a.png","idiom":"mac"},)"
                             R"({"filename":"b.png","idiom":"mac","appearances":)"
                             R"([{"appearance":"luminosity","value":"dark"}]}]})");
  testing_support::writeBytes(path + "/a.png", png(16, true));
  testing_support::writeBytes(path + "/b.png", png(8, false));
}

TEST(ReadAppIconSet, ReadsEveryReferencedFileWithItsSizeAndAlpha) {
  TempDir dir;
  makeSet(dir / "AppIcon.appiconset");
  // c.jpg sits in the folder but is not referenced, so only two files may come back.
  testing_support::writeBytes(dir / "AppIcon.appiconset/c.jpg", {0xFF, 0xD8, 0xFF});
  // The trailing slash must be dropped from the directory the set reports.
  const auto set = catalog::readAppIconSet(dir / "AppIcon.appiconset/");
  ASSERT_TRUE(set.ok()) << set.error().description;
  EXPECT_EQ(set.value().directory, dir / "AppIcon.appiconset");
  EXPECT_EQ(set.value().contents,
            testing_support::readBytes(dir / "AppIcon.appiconset/Contents.json"));
  ASSERT_EQ(set.value().files.size(), 2u);
  const catalog::SetFile& a = set.value().files[0];
  const catalog::SetFile& b = set.value().files[1];
  EXPECT_EQ(a.name, "a.png");
  EXPECT_EQ(a.appearance, "");
  EXPECT_EQ(*a.bytes, testing_support::readBytes(dir / "AppIcon.appiconset/a.png"));
  EXPECT_EQ(a.size, (platform::PixelSize{16, 16}));
  EXPECT_TRUE(a.alpha);
  EXPECT_EQ(b.appearance, "luminosity=dark");
  EXPECT_EQ(b.size, (platform::PixelSize{8, 8}));
  EXPECT_FALSE(b.alpha);
}

TEST(ReadAppIconSet, FindsTheSetOfACatalog) {
  const struct {
    const char* name;
    std::vector<std::string> sets;  // set folders made inside Assets.xcassets
    std::string found;              // empty: none is chosen
  } cases[] = {
      {"the only set", {"Icon.appiconset"}, "Icon.appiconset"},
      {"the only set, in a group", {"Group", "Group/Beta.appiconset"}, "Group/Beta.appiconset"},
      {"AppIcon among others", {"AppIcon.appiconset", "Other.appiconset"}, "AppIcon.appiconset"},
      {"two sets, neither AppIcon", {"One.appiconset", "Two.appiconset"}, ""},
      {"no set", {"Image.imageset"}, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // The catalog suffix is written in capitals to show that .xcassets matches in any case.
    const std::string catalogPath = dir / "Assets.XCASSETS";
    ::mkdir(catalogPath.c_str(), 0755);
    // Entries without the set suffix, such as Group or Image.imageset, are made as plain folders.
    // The walk enters them, finding Group/Beta.appiconset in one and nothing in the other.
    for (const std::string& set : c.sets)
      if (set.ends_with(".appiconset"))
        makeSet(catalogPath + "/" + set);
      else
        ::mkdir((catalogPath + "/" + set).c_str(), 0755);
    const auto set = catalog::readAppIconSet(catalogPath);
    if (c.found.empty()) {
      ASSERT_FALSE(set.ok()) << c.name;
      // An empty catalog and an ambiguous one give the same description, naming the catalog path
      // as it was passed.
      EXPECT_EQ(set.error().description, "no single icon set in " + catalogPath) << c.name;
    } else {
      ASSERT_TRUE(set.ok()) << c.name << ": " << set.error().description;
      EXPECT_EQ(set.value().directory, catalogPath + "/" + c.found) << c.name;
    }
  }
}

TEST(ReadAppIconSet, RefusesMissingFilesAndOversizedContents) {
  const struct {
    const char* name;
    // Each case spoils a fresh copy of the fixture set, and says holds the start of the expected
    // error description.
    void (*spoil)(const std::string& set);
    std::string says;  // the start of the description
  } cases[] = {
      {"a referenced file missing",
       [](const std::string& set) { ::unlink((set + "/b.png").c_str()); }, "could not open "},
      {"a referenced file that is a folder",
       [](const std::string& set) {
         ::unlink((set + "/b.png").c_str());
         ::mkdir((set + "/b.png").c_str(), 0755);
       },
       "not a regular file: "},
      {"no Contents.json",
       [](const std::string& set) { ::unlink((set + "/Contents.json").c_str()); },
       "could not open "},
      {"Contents.json too large",
       [](const std::string& set) {
         // The text is valid JSON padded with spaces past the limit, so the size check and not the
         // parser refuses it.
         testing_support::writeText(
             set + "/Contents.json",
             "{\"images\":[]}" + std::string(platform::kLimits.maxCatalogContentsBytes, ' '));
       },
       "too large: "},
      {"Contents.json not JSON",
       [](const std::string& set) { testing_support::writeText(set + "/Contents.json", "{"); },
       "not valid JSON"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    makeSet(dir / "S.appiconset");
    c.spoil(dir / "S.appiconset");
    const auto set = catalog::readAppIconSet(dir / "S.appiconset");
    ASSERT_FALSE(set.ok()) << c.name;
    // rfind from position 0 can match only at the start, so a result of 0 means the description
    // begins with says.
    EXPECT_EQ(set.error().description.rfind(c.says, 0), 0u)
        << c.name << ": " << set.error().description;
  }
  // A path that does not exist is refused before anything is read.
  EXPECT_FALSE(catalog::readAppIconSet("/nonexistent/S.appiconset").ok());
}

}  // namespace
