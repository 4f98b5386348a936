/*
 * Checks parseContents against Contents.json texts passed in as bytes, and isTinted against
 * appearance keys. The first test compares whole Reference lists, so order, deduplication, the
 * appearance string and the mac flag must all match. The last test requires each refused text to
 * fail with its exact error description. macEntries and the expected mac list are built by the
 * same two loops, so the ten macOS entries line up one for one.
 */
#include "catalog/contents.h"

#include <gtest/gtest.h>

#include "platform/codecs/limits.h"

namespace {

using catalog::Reference;

// Views the string's bytes in place; text outlives the call, so the span stays valid while
// parseContents reads it.
Result<std::vector<Reference>> parse(const std::string& text) {
  return catalog::parseContents({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

std::string macEntries() {
  std::string images;
  for (int points : {16, 32, 128, 256, 512})
    for (int scale : {1, 2}) {
      const std::string p = std::to_string(points);
      // A comma before every entry but the first keeps the list valid JSON.
      if (!images.empty()) images += ",";
      images += R"({"filename":"icon_)" + p + "x" + p + (scale == 2 ? "@2x" : "") +
                R"(.png","idiom":"mac","scale":")" + std::to_string(scale) + R"(x","size":")" + p +
                "x" + p + R"("})";
    }
  return R"({"images":[)" + images + R"(],"info":{"author":"xcode","version":1}})";
}

TEST(ParseContents, ReferencesInOrderWithTheirAppearance) {
  // What macEntries should give, in the same loop order: an empty appearance and mac true, since
  // every entry's idiom is "mac".
  const std::vector<Reference> mac = [] {
    std::vector<Reference> out;
    for (int points : {16, 32, 128, 256, 512})
      for (int scale : {1, 2}) {
        const std::string p = std::to_string(points);
        out.push_back({"icon_" + p + "x" + p + (scale == 2 ? "@2x" : "") + ".png", "", true});
      }
    return out;
  }();
  // In the iOS case the tinted entry has no filename, so it yields nothing. In the appearances
  // case "value" comes before "appearance" in the object, yet the pair still reads contrast=high.
  // In the macOS case a.png is named first by an iOS entry and still ends up mac, while c.png gets
  // false: its platform "mac" is not "macos" and its idiom "iphone" is not "mac".
  const struct {
    const char* name;
    std::string json;
    std::vector<Reference> references;
  } cases[] = {
      {"a macOS set", macEntries(), mac},
      {"single-size iOS with dark, tinted and an empty slot",
       R"({"images":[
           {"filename":"light.png","idiom":"universal","platform":"ios","size":"1024x1024"},
           {"appearances":[{"appearance":"luminosity","value":"dark"}],"filename":"dark.png",
            "idiom":"universal","platform":"ios","size":"1024x1024"},
           {"appearances":[{"appearance":"luminosity","value":"tinted"}],
            "idiom":"universal","platform":"ios","size":"1024x1024"}],
         "info":{"author":"xcode","version":1}})",
       {{"light.png", ""}, {"dark.png", "luminosity=dark"}}},
      {"unknown keys anywhere, and no info",
       R"({"properties":{"pre-rendered":true},"future":[1,{"x":null}],
           "images":[{"filename":"a.png","idiom":"watch","size":"83.5x83.5","scale":"2x",
                      "role":"x","subtype":"45mm","new-key":{"deep":[1,2]}}]})",
       {{"a.png", ""}}},
      {"a file named by two entries is listed once",
       R"({"images":[{"filename":"a.png","size":"16x16","scale":"2x"},
                     {"filename":"b.png"},{"filename":"a.png","size":"32x32","scale":"1x"}]})",
       {{"a.png", ""}, {"b.png", ""}}},
      {"an empty appearances list is the default; several pairs are kept in order",
       R"({"images":[{"filename":"a.png","appearances":[]},
         {"filename":"b.png","appearances":[{"value":"high","appearance":"contrast"},
                                            {"appearance":"luminosity","value":"dark"}]}]})",
       {{"a.png", ""}, {"b.png", "contrast=high,luminosity=dark"}}},
      {"macOS pictures by idiom or platform, also when another entry names the file first",
       R"({"images":[{"filename":"a.png","idiom":"universal","platform":"ios"},
                     {"filename":"b.png","idiom":"universal","platform":"macos"},
                     {"filename":"a.png","idiom":"mac","size":"512x512","scale":"2x"},
                     {"filename":"c.png","idiom":"iphone","platform":"mac"}]})",
       {{"a.png", "", true}, {"b.png", "", true}, {"c.png", ""}}},
      {"no images at all", R"({"info":{"version":1}})", {}},
      {"names with spaces and non-ASCII letters",
       R"({"images":[{"filename":"Ic\u00f4ne 1.png"}]})",
       {{"Ic\xC3\xB4ne 1.png", ""}}},
  };
  // ASSERT_TRUE returns from the test on a failed parse, so value() is read only from a result
  // that is ok.
  for (const auto& c : cases) {
    const auto result = parse(c.json);
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().description;
    EXPECT_EQ(result.value(), c.references) << c.name;
  }
}

// Tinted only when one comma-separated pair is exactly "luminosity=tinted", in any position. A
// longer value or a longer key does not count, and the empty default is not tinted.
TEST(ParseContents, TintedIsOneAppearancePairAmongAny) {
  for (const auto& [key, tinted] : std::initializer_list<std::pair<const char*, bool>>{
           {"luminosity=tinted", true},
           {"contrast=high,luminosity=tinted", true},
           {"luminosity=tinted,contrast=high", true},
           {"", false},
           {"luminosity=dark", false},
           {"luminosity=tinted2", false},
           {"xluminosity=tinted", false}})
    EXPECT_EQ(catalog::isTinted(key), tinted) << key;
}

TEST(ParseContents, RefusesWhatIsNoIconSet) {
  std::string many = R"({"images":[)";
  // i runs from 0 to the limit inclusive, so there are maxCatalogFiles + 1 distinct files (f0.png,
  // f1.png, and so on), one more than allowed.
  for (size_t i = 0; i <= platform::kLimits.maxCatalogFiles; ++i)
    many += (i ? "," : "") + std::string(R"({"filename":"f)") + std::to_string(i) + R"(.png"})";
  many += "]}";
  const struct {
    const char* name;
    std::string json;
    std::string says;
  } cases[] = {
      {"not JSON", "{\"images\": [", "not valid JSON"},
      {"empty", "", "not valid JSON"},
      {"not UTF-8", "{\"images\":[{\"filename\":\"a\xFF.png\"}]}", "not valid JSON"},
      {"a list at the root", "[]", "not a JSON object"},
      {"images not a list", R"({"images":{"filename":"a.png"}})", "\"images\" is not a list"},
      {"an entry not an object", R"({"images":["a.png"]})", "an image entry is not an object"},
      {"a file name that is a number", R"({"images":[{"filename":7}]})",
       "a file name is not a plain file name"},
      {"a file name outside the folder", R"({"images":[{"filename":"../a.png"}]})",
       "a file name is not a plain file name"},
      {"a file name with a folder", R"({"images":[{"filename":"sub/a.png"}]})",
       "a file name is not a plain file name"},
      {"a file name with NUL", R"({"images":[{"filename":"a\u0000.png"}]})",
       "a file name is not a plain file name"},
      {"an empty file name", R"({"images":[{"filename":""}]})",
       "a file name is not a plain file name"},
      {"a dot", R"({"images":[{"filename":"."}]})", "a file name is not a plain file name"},
      {"appearances not a list", R"({"images":[{"filename":"a.png","appearances":"dark"}]})",
       "\"appearances\" is not a list of objects"},
      {"more files than a set holds", many, "more files than an icon set holds"},
      {"deeply nested", std::string(100000, '[') + std::string(100000, ']'), "not a JSON object"},
      {"appearances nested deeply",
       R"({"images":[{"filename":"a.png","appearances":)" + std::string(200000, '[') +
           std::string(200000, ']') + "}]}",
       "\"appearances\" is not a list of objects"},
  };
  // Only the description is compared; the error's other fields are not checked.
  for (const auto& c : cases) {
    const auto result = parse(c.json);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().description, c.says) << c.name;
  }
}

}  // namespace
