// The built executables on Icon Composer bundles: the badge added as a group of its own, in
// place and again, and failures that must leave the bundle as it was.
#include "catalog/icon_bundle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "icns/icns.h"
#include "platform/codecs/codecs.h"
#include "tests/badge_group.h"
#include "tests/test_support.h"

namespace {

using testing_support::badgewright;
using testing_support::ProcessResult;
using testing_support::RunOptions;
using testing_support::TempDir;

// Arguments for one run with a fixed colour; the label defaults to "3", and an empty label asks
// the run to take an earlier badge away again.
std::vector<std::string> job(const std::string& input, const std::string& output,
                             const std::string& label = "3") {
  return {"--input", input, "--output", output, "--label", label, "--color", "#2563EB"};
}

// Every item under a folder by relative path: a file's bytes, "/" for a folder.
std::map<std::string, std::string> tree(const std::string& root) {
  std::map<std::string, std::string> items;
  std::error_code ec;
  // With the error code, a root that cannot be opened gives an empty map instead of an exception;
  // maps compare by both names and contents, so one equality checks the whole tree.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
    const std::string name = std::filesystem::relative(e.path(), root).string();
    if (e.is_directory()) {
      items[name] = "/";
    } else {
      const auto bytes = testing_support::readBytes(e.path().string());
      items[name] = std::string(bytes.begin(), bytes.end());
    }
  }
  return items;
}

std::string text(const std::string& path) {
  const auto bytes = testing_support::readBytes(path);
  return {bytes.begin(), bytes.end()};
}

// Two groups, an SVG and a PNG layer, specialisations, numbers in several spellings and keys
// Icon Composer may add later.
const char kIconJson[] = R"({
  "fill-specializations" : [
    {
      "value" : {
        "linear-gradient" : [
          "srgb:0.10000,0.20000,0.90000,1.00000",
          "srgb:0.00000,0.00000,0.30000,1.00000"
        ]
      }
    },
    {
      "appearance" : "dark",
      "value" : "automatic"
    }
  ],
  "groups" : [
    {
      "layers" : [
        {
          "glass" : true,
          "image-name" : "mark.svg",
          "name" : "mark",
          "position" : {
            "scale" : 0.59999999999999998,
            "translation-in-points" : [ -12.5, 1E1 ]
          }
        }
      ],
      "shadow" : { "kind" : "layer-color", "opacity" : 0.5 },
      "specular" : true
    },
    {
      "hidden-specializations" : [ { "appearance" : "tinted", "value" : true } ],
      "layers" : [
        {
          "image-name" : "back.png",
          "name" : "back",
          "opacity" : 1.0
        }
      ],
      "future" : { "groups" : [ ] }
    }
  ],
  "supported-platforms" : {
    "circles" : [ "watchOS" ],
    "squares" : "shared"
  }
}
)";

// Writes a bundle of five items: icon.json, the Assets folder holding the SVG and PNG its two
// layers name, and notes.txt, which nothing references. Returns the path so callers can use it
// inline.
std::string makeBundle(const std::string& path) {
  std::filesystem::create_directories(path + "/Assets");
  testing_support::writeText(path + "/icon.json", kIconJson);
  testing_support::writeText(path + "/Assets/mark.svg",
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" "
                             "height=\"100\"><circle cx=\"50\" cy=\"50\" r=\"40\"/></svg>\n");
  const auto png =
      platform::encodePng(testing_support::solidPicture(32, 32, 10, 200, 90, 255), 32, 32);
  testing_support::writeBytes(path + "/Assets/back.png", *png);
  testing_support::writeText(path + "/notes.txt", "kept");
  return path;
}

// The 1024 px picture of an .icns badgewright makes from a transparent base.
std::vector<uint8_t> badgeOfTheIcns(const TempDir& dir) {
  // A fully transparent base, so the badged .icns entry shows the badge alone; the bundle's badge
  // picture is compared with that entry byte for byte. It leaves clear.png and clear.icns in dir.
  const auto clear =
      platform::encodePng(testing_support::solidPicture(1024, 1024, 0, 0, 0, 0), 1024, 1024);
  testing_support::writeBytes(dir / "clear.png", *clear);
  EXPECT_EQ(badgewright(job(dir / "clear.png", dir / "clear.icns")).status, 0);
  const auto file = testing_support::readBytes(dir / "clear.icns");
  const auto parsed = icns::parse(file);
  // "ic10" is the type of the 1024 px entry; its bytes are copied out and returned.
  for (const auto& chunk : parsed.value())
    if (chunk.type == icns::fourcc("ic10")) return {chunk.data.begin(), chunk.data.end()};
  ADD_FAILURE() << "no 1024 px picture";
  return {};
}

TEST(IconBundle, TheBadgeIsOneFlatGroupFirstAndStaysOneWhenRunAgain) {
  TempDir dir;
  const std::string bundle = makeBundle(dir / "App.icon");
  // Modes a new item would not get: each keeps its own.
  ::chmod(bundle.c_str(), 0750);
  ::chmod((bundle + "/icon.json").c_str(), 0600);
  // Taken after the chmod calls, so a later equality also covers the icon.json bytes put back by
  // the final run.
  const auto original = tree(bundle);
  const auto first = badgewright(job(bundle, bundle));
  ASSERT_EQ(first.status, 0) << first.err;
  // A successful run prints nothing on standard error.
  EXPECT_EQ(first.err, "");
  struct stat st;
  ASSERT_EQ(::stat(bundle.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  ASSERT_EQ(::stat((bundle + "/icon.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto once = tree(bundle);
  // The same folder spelled with a trailing slash; the second run must leave the tree byte for
  // byte as the first left it, so the badge group is replaced rather than added again.
  const auto second = badgewright(job(bundle, bundle + "/"));
  ASSERT_EQ(second.status, 0) << second.err;
  const auto twice = tree(bundle);
  EXPECT_EQ(twice, once);

  // Everything but icon.json and the badge's picture is as it was.
  ASSERT_EQ(twice.size(), original.size() + 1);
  // One item more than before (the badge PNG); every other item but icon.json keeps its bytes.
  for (const auto& [name, bytes] : original)
    if (name != "icon.json") {
      EXPECT_EQ(twice.at(name), bytes) << name;
    }
  ASSERT_TRUE(twice.count("Assets/badgewright-badge.png"));
  const auto badge = badgeOfTheIcns(dir);
  EXPECT_TRUE(twice.at("Assets/badgewright-badge.png") == std::string(badge.begin(), badge.end()))
      << "the badge is not the 1024 px entry's";

  // icon.json: the original text with one group inserted at the front of the list.
  const std::string json = twice.at("icon.json");
  const std::string before(kIconJson);
  // 12 is the length of "\"groups\" : [", so `list` indexes the character just past the opening
  // bracket.
  const size_t list = before.find("\"groups\" : [") + 12;
  const std::string tail = before.substr(list);
  // The text up to the bracket and the text after it are both unchanged, so the new group is
  // purely inserted there and the rest of the file keeps its original spelling, such as 1E1 and
  // 0.59999999999999998.
  EXPECT_EQ(json.substr(0, list), before.substr(0, list));
  ASSERT_GT(json.size(), before.size());
  EXPECT_EQ(json.substr(json.size() - tail.size()), tail);
  // ordered_json keeps keys in file order, so the two old groups must come back exactly as
  // written, now shifted to indexes 1 and 2.
  const auto parsed = nlohmann::ordered_json::parse(json);
  const auto expected = nlohmann::ordered_json::parse(before);
  ASSERT_EQ(parsed["groups"].size(), 3u);
  EXPECT_EQ(parsed["groups"][1], expected["groups"][0]);
  EXPECT_EQ(parsed["groups"][2], expected["groups"][1]);
  testing_support::expectFlatBadgeGroup(parsed["groups"][0]);

  // An empty label takes the badge away again: the bundle as it was.
  ASSERT_EQ(badgewright(job(bundle, bundle, "")).status, 0);
  // Removing the badge restores the exact original tree, icon.json bytes included.
  EXPECT_EQ(tree(bundle), original);
  // Only the bundle and the two files badgeOfTheIcns made are left: no scratch remains beside the
  // bundle.
  EXPECT_EQ(testing_support::listDirectory(dir.path()),
            (std::vector<std::string>{"App.icon", "clear.icns", "clear.png"}));
}

TEST(IconBundle, ABadgeNameInUseIsNotTaken) {
  TempDir dir;
  const std::string bundle = makeBundle(dir / "App.icon");
  // A file already using the badge's usual name, not made by a run.
  testing_support::writeText(bundle + "/Assets/badgewright-badge.png", "someone else's");
  const auto before = tree(bundle);
  ASSERT_EQ(badgewright(job(bundle, dir / "Out.icon")).status, 0);
  // The other file is copied into the output untouched, and the badge takes the next free name.
  EXPECT_EQ(text(dir / "Out.icon/Assets/badgewright-badge.png"), "someone else's");
  const auto parsed = nlohmann::json::parse(text(dir / "Out.icon/icon.json"));
  EXPECT_EQ(parsed["groups"][0]["layers"][0]["image-name"], "badgewright-badge-2.png");
  EXPECT_TRUE(testing_support::exists(dir / "Out.icon/Assets/badgewright-badge-2.png"));
  // The output is a separate bundle, so the source must stay exactly as it was.
  EXPECT_EQ(tree(bundle), before) << "the source changed";
}

// Output paths inside the bundle spelled with "./", a doubled slash and a trailing slash; each
// must be recognised as inside the input.
TEST(IconBundle, AnOutputInsideTheBundleIsNeverCopiedIntoItself) {
  const struct {
    const char* output;
    const char* inBundle;  // the output's path inside the bundle
  } cases[] = {{"./App.icon/Sub.icon", "Sub.icon"},
               {"App.icon//Assets/Sub.icon/", "Assets/Sub.icon"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    TempDir dir;
    const std::string bundle = makeBundle(dir / "App.icon");
    const auto before = tree(bundle);
    RunOptions inDir;
    // The relative paths in the cases resolve from the folder that holds App.icon.
    inDir.workingDirectory = dir.path();
    const auto result = badgewright(job("App.icon", c.output), inDir);
    ASSERT_EQ(result.status, 0) << result.err;
    // The bundle gained the output and nothing else; the output holds the bundle's items and
    // the badge only.
    const std::string inBundle = c.inBundle;
    auto after = tree(bundle);
    // Removing the output's subtree must leave exactly what the bundle held before.
    std::erase_if(after, [&](const auto& item) {
      return item.first == inBundle || item.first.starts_with(inBundle + "/");
    });
    EXPECT_EQ(after, before);
    // Expected: every original item plus the badge PNG, and no nested copy of the output itself.
    // tree() returns a sorted map, so the expected names are sorted to match.
    std::vector<std::string> names, expectedNames = {"Assets/badgewright-badge.png"};
    for (const auto& item : tree(bundle + "/" + inBundle)) names.push_back(item.first);
    for (const auto& item : before) expectedNames.push_back(item.first);
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(names, expectedNames);
  }
}

// Names compare without regard to case and only as whole names: "badgewright-badge.png.bak" and
// "xbadgewright-badge.png" block nothing. Suffixes count up from -2; with "BADGEWRIGHT-BADGE.PNG"
// and "Badgewright-Badge-2.png" taken, the result is -3.
TEST(IconBundle, TheBadgeNameIsNoAssetsNameInAnyCase) {
  const struct {
    std::vector<std::string> taken;
    const char* name;
  } cases[] = {
      {{}, "badgewright-badge.png"},
      {{"badgewright-badge.png.bak", "xbadgewright-badge.png"}, "badgewright-badge.png"},
      {{"badgewright-badge.png"}, "badgewright-badge-2.png"},
      {{"BadgeWright-Badge.png"}, "badgewright-badge-2.png"},
      {{"BADGEWRIGHT-BADGE.PNG", "Badgewright-Badge-2.png"}, "badgewright-badge-3.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(catalog::badgeAssetName(c.taken), c.name) << c.name;
}

// Each case spoils the bundle, may cap the file size (-1 leaves it uncapped), and names the
// expected exit status and the start of the message.
TEST(IconBundle, FailuresLeaveTheBundleAsItWas) {
  const struct {
    const char* name;
    void (*spoil)(const std::string& bundle);
    long fileSizeLimit;
    int status;
    std::string says;
  } cases[] = {
      {"icon.json not JSON",
       [](const std::string& b) {
         // A list left unclosed, so the JSON cannot be parsed.
         testing_support::writeText(b + "/icon.json", "{ \"groups\" : [ ");
       },
       -1, 3, "could not load input: "},
      {"no icon.json", [](const std::string& b) { ::unlink((b + "/icon.json").c_str()); }, -1, 3,
       "could not load input: "},
      {"the file-size limit while writing", [](const std::string&) {}, 4'000, 5,
       "icon bundle write failed: could not write "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string bundle = makeBundle(dir / "App.icon");
    c.spoil(bundle);
    const auto before = tree(bundle);
    RunOptions options;
    options.fileSizeLimit = c.fileSizeLimit;
    const auto result = badgewright(job(bundle, bundle), options);
    EXPECT_EQ(result.status, c.status);
    // rfind at position 0 returning 0 means the message begins with the expected text.
    EXPECT_EQ(result.err.rfind(c.says, 0), 0u) << result.err;
    EXPECT_EQ(tree(bundle), before);
    // Nothing is left beside the bundle, whether the run failed while loading or while writing.
    EXPECT_EQ(testing_support::listDirectory(dir.path()), std::vector<std::string>{"App.icon"});
  }
}

// A refusal found while loading exits with 3, one found while writing with 5. Neither touches the
// bundle or leaves anything beside it.
TEST(IconBundle, OtherOutputsAndInputsAreRefused) {
  TempDir dir;
  const std::string bundle = makeBundle(dir / "App.icon");
  const auto before = tree(bundle);
  const auto toIcns = badgewright(job(bundle, dir / "out.icns"));
  EXPECT_EQ(toIcns.status, 3);
  EXPECT_EQ(toIcns.err, "could not load input: " + bundle +
                            ": an .icon bundle is badged only into an .icon output\n");
  const auto fromIcns = badgewright(job(testing_support::sample("App.icns"), bundle));
  EXPECT_EQ(fromIcns.status, 5);
  EXPECT_EQ(fromIcns.err, "icon bundle write failed: the input is not an .icon bundle: " +
                              testing_support::sample("App.icns") + "\n");
  EXPECT_EQ(tree(bundle), before);
  EXPECT_EQ(testing_support::listDirectory(dir.path()), std::vector<std::string>{"App.icon"});
}

}  // namespace

namespace {

// A group carrying the badge's name but showing the user's own picture and a shadow must be
// neither taken away nor rewritten.
TEST(IconBundle, AUsersGroupOfOurNameAndItsPictureAreKept) {
  TempDir dir;
  const std::string bundle = makeBundle(dir / "App.icon");
  // Named as ours by a person, but showing their own picture with a shadow.
  std::string json = kIconJson;
  // The 12 characters of "\"groups\" : [" are replaced by themselves followed by the user's group,
  // which then comes first in the list.
  json.replace(json.find("\"groups\" : ["), 12,
               R"("groups" : [
    {
      "layers" : [ { "glass" : false, "image-name" : "logo.png", "name" : "logo" } ],
      "name" : "badgewright badge",
      "shadow" : { "kind" : "neutral", "opacity" : 0.5 }
    },)");
  testing_support::writeText(bundle + "/icon.json", json);
  testing_support::writeBytes(bundle + "/Assets/logo.png",
                              testing_support::readBytes(bundle + "/Assets/back.png"));
  // Badges and then removes the badge; after each run, the user's picture must still exist and
  // icon.json must still name it.
  for (const char* label : {"3", ""}) {
    const auto result = badgewright(job(bundle, bundle, label));
    EXPECT_EQ(result.status, 0) << label << ": " << result.err;
    EXPECT_TRUE(testing_support::exists(bundle + "/Assets/logo.png")) << label;
    EXPECT_NE(text(bundle + "/icon.json").find("\"logo.png\""), std::string::npos) << label;
  }
  // The empty label took our group away again and left theirs: the file is as it was.
  EXPECT_EQ(text(bundle + "/icon.json"), json);
  EXPECT_FALSE(testing_support::exists(bundle + "/Assets/badgewright-badge.png"));
}

}  // namespace
