/*
 * Tests rebadgeIconJson, isBadgeAssetName and badgeAssetName, comparing output byte for byte
 * wherever untouched text must stay as it was. kIconJson is a realistic multi-group document.
 * ourGroup produces a badge group spaced and ordered unlike the one badgeGroup writes, as a resave
 * might leave it. The tests insert, reinsert and remove groups, and check that removal after
 * insertion gives back the exact text. They also check that only groups matching every written
 * property count as ours, and that malformed documents fail with their exact description.
 */
#include "catalog/icon_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "catalog/icon_bundle.h"
#include "tests/badge_group.h"

namespace {

// An icon.json as Icon Composer lays it out: two groups, specialisations, numbers in several
// spellings and keys of its future.
const std::string kIconJson = R"({
  "color-space-for-untagged-svg-colors" : "display-p3",
  "fill-specializations" : [
    {
      "value" : {
        "solid" : "srgb:0.10000,0.20000,0.30000,1.00000"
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
          "image-name" : "front.svg",
          "name" : "front",
          "position" : {
            "scale" : 0.59999999999999998,
            "translation-in-points" : [
              -12.5,
              1E2
            ]
          }
        }
      ],
      "shadow" : {
        "kind" : "neutral",
        "opacity" : 0.5
      }
    },
    {
      "blur-material" : null,
      "layers" : [
        {
          "image-name" : "back.png",
          "name" : "back",
          "opacity-specializations" : [ { "appearance" : "tinted", "value" : 0.25 } ]
        }
      ],
      "name" : "Back",
      "future-key" : { "groups" : [ 1 ] }
    }
  ],
  "supported-platforms" : {
    "circles" : [
      "watchOS"
    ],
    "squares" : "shared"
  }
}
)";

// Runs once bare and once after a UTF-8 byte order mark; SCOPED_TRACE reports the mark's length, 0
// or 3, on a failure.
TEST(RebadgeIconJson, InsertsOneFlatGroupFirstAndKeepsEveryOtherByte) {
  // Also after a byte order mark, which stays.
  for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(bom.size());
    const std::string original = bom + kIconJson;
    // The original holds no group of ours, so nothing is removed.
    const auto once = catalog::rebadgeIconJson(original, "badgewright-badge.png");
    ASSERT_TRUE(once.ok()) << once.error().description;
    EXPECT_TRUE(once.value().removedAssets.empty());
    const std::string& text = once.value().text;
    // The text before the list and from its first old group on is the original's.
    const size_t list = original.find("\"groups\" : [") + 12;
    EXPECT_EQ(text.substr(0, list), original.substr(0, list));
    // Everything from the first old group's brace to the end must survive, so the new group and
    // its separator lie entirely between list and firstOld.
    const size_t firstOld = original.find('{', list);
    const std::string rest = original.substr(firstOld);
    ASSERT_GE(text.size(), rest.size());
    EXPECT_EQ(text.substr(text.size() - rest.size()), rest);

    // ordered_json keeps the groups in text order: the inserted one first, then front, then Back.
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text);
    ASSERT_EQ(parsed["groups"].size(), 3u);
    testing_support::expectFlatBadgeGroup(parsed["groups"][0]);
    EXPECT_EQ(parsed["groups"][1]["layers"][0]["name"], "front");

    // Again: the old badge group goes, the new one takes its place, and the text is the same.
    const auto twice = catalog::rebadgeIconJson(text, "badgewright-badge.png");
    ASSERT_TRUE(twice.ok());
    EXPECT_EQ(twice.value().text, text);
    EXPECT_EQ(twice.value().removedAssets, std::vector<std::string>{"badgewright-badge.png"});
    // Without a new asset only the removal: the original text.
    const auto removed = catalog::rebadgeIconJson(text, "");
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(removed.value().text, original);
  }
}

// A badge group of ours, as Icon Composer might save it again: other spacing and key order.
std::string ourGroup(const std::string& asset) {
  // The keys come in another order than badgeGroup writes, with spaces instead of newlines, so
  // matching must not depend on layout.
  return R"({ "specular" : false, "layers" : [ { "image-name" : ")" + asset +
         R"(", "glass" : false } ], "translucency" : { "value" : 0.5, "enabled" : false }, )"
         R"("name" : "badgewright badge", "shadow" : { "opacity" : 0.5, "kind" : "none" } })";
}

// Each removed group takes the separator after it, as in first of two and middle of three, or the
// separator before it when it is last. With none kept, only the space before the closing bracket
// stays, so "[ B ]" becomes "[ ]". Repeated pictures are reported once, in order of first
// appearance.
TEST(RebadgeIconJson, BadgeGroupsAnywhereInTheListAreRemoved) {
  const std::string badge = ourGroup("badgewright-badge-2.png");
  const std::string other = ourGroup("badgewright-badge.png");
  const struct {
    const char* name;
    std::string before, after;  // the groups list's text
    std::vector<std::string> removed;
  } cases[] = {
      {"first of two",
       "[ " + badge + ", {\"a\":1} ]",
       "[ {\"a\":1} ]",
       {"badgewright-badge-2.png"}},
      {"last of two", "[ {\"a\":1}, " + badge + " ]", "[ {\"a\":1} ]", {"badgewright-badge-2.png"}},
      {"middle of three",
       "[ {\"a\":1}, " + badge + ",\n {\"b\":2} ]",
       "[ {\"a\":1}, {\"b\":2} ]",
       {"badgewright-badge-2.png"}},
      {"the only one", "[ " + badge + " ]", "[ ]", {"badgewright-badge-2.png"}},
      {"three of them, two showing one picture",
       "[" + badge + "," + other + ",{\"a\":1}," + badge + "]",
       "[{\"a\":1}]",
       {"badgewright-badge-2.png", "badgewright-badge.png"}},
      {"an empty list", "[ ]", "[ ]", {}},
      {"an empty list, on lines of its own", "[\n  ]", "[\n  ]", {}},
      {"an empty list, no space", "[]", "[]", {}},
      {"none of ours", "[{\"name\":\"badgewright\"}]", "[{\"name\":\"badgewright\"}]", {}},
  };
  for (const auto& c : cases) {
    // The leading "x":[1] puts another root-level list before "groups", which must not be mistaken
    // for it.
    const auto result = catalog::rebadgeIconJson("{\"x\":[1],\"groups\":" + c.before + "}", "");
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().description;
    EXPECT_EQ(result.value().text, "{\"x\":[1],\"groups\":" + c.after + "}") << c.name;
    EXPECT_EQ(result.value().removedAssets, c.removed) << c.name;
    const auto inserted =
        catalog::rebadgeIconJson("{\"groups\":" + c.before + "}", "badgewright-badge-7.png");
    ASSERT_TRUE(inserted.ok()) << c.name;
    const auto parsed = nlohmann::json::parse(inserted.value().text);
    EXPECT_EQ(parsed["groups"][0]["layers"][0]["image-name"], "badgewright-badge-7.png") << c.name;
    // One more group than the after list holds: every old badge group went and exactly one new
    // group came.
    EXPECT_EQ(parsed["groups"].size(), nlohmann::json::parse(c.after).size() + 1) << c.name;
    // Taking the new group out again leaves what removing the old ones alone leaves.
    const auto undone = catalog::rebadgeIconJson(inserted.value().text, "");
    ASSERT_TRUE(undone.ok()) << c.name;
    // Removing the inserted group gives exactly the after text, so removal takes back exactly the
    // spacing that insertion added.
    EXPECT_EQ(undone.value().text, "{\"groups\":" + c.after + "}") << c.name;
  }
}

// A group is ours, to be replaced and its picture deleted, only with everything we write; a
// user's group of the same name is kept whole, and none of its pictures is named for deletion.
TEST(RebadgeIconJson, OnlyAGroupWithAllWeWriteIsOurs) {
  using Json = nlohmann::ordered_json;
  // Extra keys, zeroed opacities and a renamed layer still match, because those are not checked. A
  // missing, mistyped or different value in any checked field, or a layer count other than one,
  // makes the group not ours.
  const struct {
    const char* name;
    void (*change)(Json& group);  // made to ourGroup("badgewright-badge.png")
    bool ours;
  } cases[] = {
      {"as saved again", [](Json&) {}, true},
      {"with keys we do not write and other opacities",
       [](Json& g) {
         g["lighting"] = "combined";
         g["blur-material"] = nullptr;
         g["shadow"]["opacity"] = 0;
         g["translucency"]["value"] = 0;
         g["layers"][0]["hidden"] = false;
         g["layers"][0]["blend-mode"] = "normal";
         g["layers"][0]["name"] = "renamed";
       },
       true},
      {"a numbered picture",
       [](Json& g) { g["layers"][0]["image-name"] = "badgewright-badge-12.png"; }, true},
      {"a user's group of that name",
       [](Json& g) {
         g = Json::parse(R"({"name":"badgewright badge","layers":[{"image-name":"logo.png"}]})");
       },
       false},
      {"flat and named so, showing another picture",
       [](Json& g) { g["layers"][0]["image-name"] = "logo.png"; }, false},
      {"another name", [](Json& g) { g["name"] = "Badgewright badge"; }, false},
      {"no name", [](Json& g) { g.erase("name"); }, false},
      {"a second layer",
       [](Json& g) { g["layers"].push_back(Json::parse(R"({"image-name":"logo.png"})")); }, false},
      {"two layers of our pictures",
       [](Json& g) {
         g["layers"].push_back(
             Json::parse(R"({"image-name":"badgewright-badge-2.png","glass":false})"));
       },
       false},
      {"no layers", [](Json& g) { g["layers"] = Json::array(); }, false},
      {"layers not a list", [](Json& g) { g["layers"] = g["layers"][0]; }, false},
      {"a layer not an object", [](Json& g) { g["layers"][0] = "badgewright-badge.png"; }, false},
      {"picture -1", [](Json& g) { g["layers"][0]["image-name"] = "badgewright-badge-1.png"; },
       false},
      {"picture -02", [](Json& g) { g["layers"][0]["image-name"] = "badgewright-badge-02.png"; },
       false},
      {"picture in other case",
       [](Json& g) { g["layers"][0]["image-name"] = "BadgeWright-Badge.png"; }, false},
      {"picture in a folder",
       [](Json& g) { g["layers"][0]["image-name"] = "sub/badgewright-badge.png"; }, false},
      {"picture not a string", [](Json& g) { g["layers"][0]["image-name"] = 1; }, false},
      {"no picture", [](Json& g) { g["layers"][0].erase("image-name"); }, false},
      {"glass", [](Json& g) { g["layers"][0]["glass"] = true; }, false},
      {"glass not said", [](Json& g) { g["layers"][0].erase("glass"); }, false},
      {"a shadow", [](Json& g) { g["shadow"]["kind"] = "neutral"; }, false},
      {"shadow not said", [](Json& g) { g.erase("shadow"); }, false},
      {"shadow a string", [](Json& g) { g["shadow"] = "none"; }, false},
      {"specular", [](Json& g) { g["specular"] = true; }, false},
      {"specular not said", [](Json& g) { g.erase("specular"); }, false},
      {"specular a string", [](Json& g) { g["specular"] = "false"; }, false},
      {"translucency", [](Json& g) { g["translucency"]["enabled"] = true; }, false},
      {"translucency not said", [](Json& g) { g.erase("translucency"); }, false},
      {"translucency without enabled", [](Json& g) { g["translucency"].erase("enabled"); }, false},
  };
  const std::string back = R"({"name":"Back","layers":[{"image-name":"back.png"}]})";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsed as ordered_json so that dump(2) keeps ourGroup's key order; a user's group, Back,
    // follows it in the list.
    Json group = Json::parse(ourGroup("badgewright-badge.png"));
    c.change(group);
    // Spacing and key order other than ours.
    const std::string groupText = group.dump(2);
    const std::string text = "{\"groups\":[ " + groupText + ", " + back + " ]}";
    std::vector<std::string> asset;
    // Only a group of ours names its picture for deletion.
    if (c.ours) asset.push_back(group["layers"][0]["image-name"].get<std::string>());

    const auto removed = catalog::rebadgeIconJson(text, "");
    ASSERT_TRUE(removed.ok()) << removed.error().description;
    // If ours, the group and the separator after it go, leaving Back alone. If not, the text is
    // returned untouched, since nothing was removed or inserted.
    EXPECT_EQ(removed.value().text, c.ours ? "{\"groups\":[ " + back + " ]}" : text);
    EXPECT_EQ(removed.value().removedAssets, asset);

    const auto replaced = catalog::rebadgeIconJson(text, "badgewright-badge-3.png");
    ASSERT_TRUE(replaced.ok());
    // A kept group survives replacement byte for byte and is found as its own dump in the result;
    // removedAssets does not depend on the new name.
    EXPECT_EQ(replaced.value().text.find(groupText) != std::string::npos, !c.ours);
    EXPECT_EQ(replaced.value().removedAssets, removed.value().removedAssets);
    const Json parsed = Json::parse(replaced.value().text);
    EXPECT_EQ(parsed["groups"].size(), c.ours ? 2u : 3u);
    // The new group comes first whether or not the old group stayed.
    testing_support::expectFlatBadgeGroup(parsed["groups"][0], "badgewright-badge-3.png");
  }
}

// Names are exact: the lowercase stem and ".png", with either no suffix or "-" and a number from 2
// upward without a leading zero. Other case, a folder, extra text, -1 and -0 all fail.
TEST(RebadgeIconJson, TakesOnlyOurNamesForTheBadgesPicture) {
  const struct {
    const char* name;
    bool ours;
  } cases[] = {
      {"badgewright-badge.png", true},
      {"badgewright-badge-2.png", true},
      {"badgewright-badge-10.png", true},
      {"badgewright-badge-1.png", false},
      {"badgewright-badge-0.png", false},
      {"badgewright-badge-02.png", false},
      {"badgewright-badge-.png", false},
      {"badgewright-badge-2x.png", false},
      {"badgewright-badge2.png", false},
      {"badgewright-badge.PNG", false},
      {"Badgewright-badge.png", false},
      {"badgewright-badge.png.png", false},
      {"xbadgewright-badge.png", false},
      {"../badgewright-badge.png", false},
      {"b.png", false},
      {"badgewright-badge", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(catalog::isBadgeAssetName(c.name), c.ours);
    // A group inserted with a name not ours would not be found again: refused.
    const auto inserted = catalog::rebadgeIconJson(kIconJson, c.name);
    EXPECT_EQ(inserted.ok(), c.ours);
    // The description carries the refused name as given.
    if (!inserted.ok()) {
      EXPECT_EQ(inserted.error().description,
                std::string("not a name for the badge's picture: ") + c.name);
    }
  }
  // Every name the bundle writer gives the picture is ours.
  std::vector<std::string> taken;
  // Twelve rounds, each name added to taken: first badgewright-badge.png, then -2 through -12, and
  // each one is accepted by isBadgeAssetName.
  for (int i = 0; i < 12; ++i) {
    const std::string name = catalog::badgeAssetName(taken);
    EXPECT_TRUE(catalog::isBadgeAssetName(name)) << name;
    taken.push_back(name);
  }
  EXPECT_EQ(taken.back(), "badgewright-badge-12.png");
}

// Each malformed text fails with its own description even though a valid asset name is given, so
// the document is checked before anything is inserted. In "[[]]" the inner list fails as a group
// that is not an object. A repeated root "groups" key is refused rather than one of the two being
// edited.
TEST(RebadgeIconJson, RefusesWhatIsNoIconDocument) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"", "not valid JSON"},
      {"{\"groups\":[", "not valid JSON"},
      {"[]", "not a JSON object"},
      {"\"groups\"", "not a JSON object"},
      {"{\"fill\":\"automatic\"}", "no \"groups\" list"},
      {"{\"groups\":{}}", "\"groups\" is not a list"},
      {"{\"groups\":7}", "\"groups\" is not a list"},
      {"{\"groups\":[1]}", "a group is not an object"},
      {"{\"groups\":[[]]}", "a group is not an object"},
      {"{\"groups\":[],\"groups\":[]}", "\"groups\" appears twice"},
  };
  for (const auto& c : cases) {
    const auto result = catalog::rebadgeIconJson(c.text, "badgewright-badge.png");
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_EQ(result.error().description, c.says) << c.text;
  }
  // A "groups" key below the root is not the list.
  const auto nested =
      catalog::rebadgeIconJson("{\"a\":{\"groups\":[]},\"groups\":[]}", "badgewright-badge.png");
  ASSERT_TRUE(nested.ok());
  // The nested list stays empty, because the new group went into the root's list.
  EXPECT_EQ(nlohmann::json::parse(nested.value().text)["a"]["groups"].size(), 0u);
}

}  // namespace
