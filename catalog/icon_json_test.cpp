#include "catalog/icon_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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

TEST(RebadgeIconJson, InsertsOneFlatGroupFirstAndKeepsEveryOtherByte) {
  // Also after a byte order mark, which stays.
  for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(bom.size());
    const std::string original = bom + kIconJson;
    const auto once = catalog::rebadgeIconJson(original, "badgewright-badge.png");
    ASSERT_TRUE(once.ok()) << once.error().description;
    EXPECT_TRUE(once.value().removedAssets.empty());
    const std::string& text = once.value().text;
    // The text before the list and from its first old group on is the original's.
    const size_t list = original.find("\"groups\" : [") + 12;
    EXPECT_EQ(text.substr(0, list), original.substr(0, list));
    const size_t firstOld = original.find('{', list);
    const std::string rest = original.substr(firstOld);
    ASSERT_GE(text.size(), rest.size());
    EXPECT_EQ(text.substr(text.size() - rest.size()), rest);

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

TEST(RebadgeIconJson, BadgeGroupsAnywhereInTheListAreRemoved) {
  const std::string badge =
      R"({ "name" : "badgewright badge", "layers" : [ { "image-name" : "old.png" }, { "image-name" : "old2.png" } ] })";
  const struct {
    const char* name;
    std::string before, after;  // the groups list's text
    std::vector<std::string> removed;
  } cases[] = {
      {"first of two", "[ " + badge + ", {\"a\":1} ]", "[ {\"a\":1} ]", {"old.png", "old2.png"}},
      {"last of two", "[ {\"a\":1}, " + badge + " ]", "[ {\"a\":1} ]", {"old.png", "old2.png"}},
      {"middle of three",
       "[ {\"a\":1}, " + badge + ",\n {\"b\":2} ]",
       "[ {\"a\":1}, {\"b\":2} ]",
       {"old.png", "old2.png"}},
      {"the only one", "[ " + badge + " ]", "[ ]", {"old.png", "old2.png"}},
      {"two of them",
       "[" + badge + "," + badge + ",{\"a\":1}," + badge + "]",
       "[{\"a\":1}]",
       {"old.png", "old2.png"}},
      {"an empty list", "[ ]", "[ ]", {}},
      {"an empty list, on lines of its own", "[\n  ]", "[\n  ]", {}},
      {"an empty list, no space", "[]", "[]", {}},
      {"none of ours", "[{\"name\":\"badgewright\"}]", "[{\"name\":\"badgewright\"}]", {}},
  };
  for (const auto& c : cases) {
    const auto result = catalog::rebadgeIconJson("{\"x\":[1],\"groups\":" + c.before + "}", "");
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().description;
    EXPECT_EQ(result.value().text, "{\"x\":[1],\"groups\":" + c.after + "}") << c.name;
    EXPECT_EQ(result.value().removedAssets, c.removed) << c.name;
    const auto inserted = catalog::rebadgeIconJson("{\"groups\":" + c.before + "}", "n.png");
    ASSERT_TRUE(inserted.ok()) << c.name;
    const auto parsed = nlohmann::json::parse(inserted.value().text);
    EXPECT_EQ(parsed["groups"][0]["layers"][0]["image-name"], "n.png") << c.name;
    EXPECT_EQ(parsed["groups"].size(), nlohmann::json::parse(c.after).size() + 1) << c.name;
    // Taking the new group out again leaves what removing the old ones alone leaves.
    const auto undone = catalog::rebadgeIconJson(inserted.value().text, "");
    ASSERT_TRUE(undone.ok()) << c.name;
    EXPECT_EQ(undone.value().text, "{\"groups\":" + c.after + "}") << c.name;
  }
}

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
    const auto result = catalog::rebadgeIconJson(c.text, "b.png");
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_EQ(result.error().description, c.says) << c.text;
  }
  // A "groups" key below the root is not the list.
  const auto nested = catalog::rebadgeIconJson("{\"a\":{\"groups\":[]},\"groups\":[]}", "b.png");
  ASSERT_TRUE(nested.ok());
  EXPECT_EQ(nlohmann::json::parse(nested.value().text)["a"]["groups"].size(), 0u);
}

}  // namespace
