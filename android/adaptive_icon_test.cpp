#include "android/adaptive_icon.h"

#include <gtest/gtest.h>

#include "android/resources.h"

namespace {

TEST(AdaptiveIcon, LayersAreReadFromTheRootsChildrenByTheirAndroidDrawable) {
  struct Case {
    const char* name;
    const char* document;
    const char* foreground;  // nullptr: no element; "": an element with no reference
    const char* monochrome;
  };
  const Case cases[] = {
      {"studio's own", R"(<?xml version="1.0" encoding="utf-8"?>
<adaptive-icon xmlns:android="http://schemas.android.com/apk/res/android">
    <background android:drawable="@color/bg"/>
    <foreground android:drawable="@mipmap/ic_launcher_foreground"/>
    <monochrome android:drawable="@drawable/mono"/>
</adaptive-icon>)",
       "@mipmap/ic_launcher_foreground", "@drawable/mono"},
      {"another prefix, single quotes, comments",
       "<!-- <foreground a:drawable='@drawable/no'/> -->\n<adaptive-icon "
       "xmlns:a='http://schemas.android.com/apk/res/android'><foreground a:drawable='@drawable/fg' "
       "/></adaptive-icon>",
       "@drawable/fg", nullptr},
      {"a drawable drawn inline",
       R"(<adaptive-icon xmlns:android="http://schemas.android.com/apk/res/android">
  <foreground><inset android:drawable="@drawable/deep" android:inset="16dp"/></foreground>
</adaptive-icon>)",
       "", nullptr},
      {"an attribute in no namespace is not the drawable",
       R"(<adaptive-icon xmlns:android="http://schemas.android.com/apk/res/android">
  <foreground drawable="@drawable/plain"/></adaptive-icon>)",
       "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<android::AdaptiveIcon> icon = android::readAdaptiveIcon(c.document);
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->foreground.has_value(), c.foreground != nullptr);
    if (c.foreground) {
      EXPECT_EQ(icon->foreground->reference, c.foreground);
    }
    ASSERT_EQ(icon->monochrome.has_value(), c.monochrome != nullptr);
    if (c.monochrome) {
      EXPECT_EQ(icon->monochrome->reference, c.monochrome);
    }
  }
  for (const char* other :
       {"<layer-list><item android:drawable=\"@drawable/x\"/></layer-list>",
        "<vector xmlns:android=\"http://schemas.android.com/apk/res/android\"/>", "",
        "<adaptive-icon xmlns:android=\"x\"><foreground android:drawable=\"@drawable/x",
        "<!-- <adaptive-icon> -->"})
    EXPECT_FALSE(android::readAdaptiveIcon(other)) << other;
}

TEST(AdaptiveIcon, AnEditChangesOnlyTheReference) {
  const std::string document =
      "<?xml version=\"1.0\"?>\r\n<adaptive-icon "
      "xmlns:android=\"http://schemas.android.com/apk/res/android\">\r\n\t<foreground "
      "android:drawable = \"@mipmap/fg\" />\r\n\t<monochrome android:drawable=\"@mipmap/m\"/>"
      "<!-- kept -->\r\n</adaptive-icon>\r\n";
  const std::optional<android::AdaptiveIcon> icon = android::readAdaptiveIcon(document);
  ASSERT_TRUE(icon && icon->foreground && icon->monochrome);
  std::string edited = android::withReference(document, *icon->monochrome, "@drawable/ours_m");
  edited = android::withReference(edited, *icon->foreground, "@drawable/ours");
  std::string expected = document;
  expected.replace(expected.find("@mipmap/m\""), 9, "@drawable/ours_m");
  expected.replace(expected.find("@mipmap/fg"), 10, "@drawable/ours");
  EXPECT_EQ(edited, expected);
  EXPECT_EQ(android::readAdaptiveIcon(edited)->foreground->reference, "@drawable/ours");
}

TEST(AndroidResources, ReferencesFoldersAndOurLayerList) {
  struct Reference {
    const char* text;
    const char* name;  // nullptr: no resource of the app's own
    bool plain;
  };
  for (const Reference& r : std::initializer_list<Reference>{
           {"@mipmap/ic_launcher_foreground", "ic_launcher_foreground", true},
           {"@+drawable/fg", "fg", true},
           {"@android:color/black", nullptr, true},
           {"?attr/colorPrimary", nullptr, true},
           {"@drawable/", nullptr, true},
           {"#ff0000", nullptr, false},
           {"@drawable/a\"b", nullptr, false},
           {"", nullptr, false}}) {
    SCOPED_TRACE(r.text);
    const std::optional<std::string_view> name = android::referencedName(r.text);
    EXPECT_EQ(name.has_value(), r.name != nullptr);
    if (r.name && name) {
      EXPECT_EQ(*name, r.name);
    }
    EXPECT_EQ(android::isPlainReference(r.text), r.plain);
  }
  EXPECT_TRUE(android::isMipmapFolder("mipmap"));
  EXPECT_TRUE(android::isMipmapFolder("mipmap-anydpi-v26"));
  EXPECT_FALSE(android::isMipmapFolder("mipmaps"));
  EXPECT_FALSE(android::isDrawableFolder("mipmap-hdpi"));
  EXPECT_EQ(android::drawableFolderFor("mipmap-anydpi-v26"), "drawable-anydpi-v26");
  EXPECT_EQ(android::drawableFolderFor("mipmap"), "drawable");
  EXPECT_EQ(android::drawableFolderFor("drawable-xxxhdpi"), "drawable-xxxhdpi");
  EXPECT_EQ(android::resourceName("ic_launcher.9.png"), "ic_launcher");
  EXPECT_EQ(android::clearedLayerName("@mipmap/ic_launcher_monochrome"),
            "badgewright_cleared_mipmap_ic_launcher_monochrome");
  EXPECT_EQ(android::layerOfClearedName("badgewright_cleared_mipmap_ic_launcher_monochrome"),
            "@mipmap/ic_launcher_monochrome");
  EXPECT_FALSE(android::clearedLayerName("@android:drawable/x"));
  for (const char* name : {"badgewright_cleared_mipmap", "badgewright_cleared__x", "ic_launcher"})
    EXPECT_FALSE(android::layerOfClearedName(name)) << name;

  // Our names never meet: an icon named "badge" gets a layer-list that is not the badge.
  EXPECT_NE(android::layerListName("badge", "monochrome"), android::kMonochromeBadgeName);
  EXPECT_NE(android::layerListName("cleared_mipmap_x", "foreground"),
            android::clearedLayerName("@mipmap/x_foreground"));
  EXPECT_EQ(android::referencesIn("<inset a:drawable=\"@mipmap/x\" a:inset=\"8dp\"><!-- "
                                  "@drawable/no --><b c='@android:color/black' d='@drawable/y'/>"
                                  "</inset>"),
            (std::vector<std::string_view>{"@mipmap/x", "@drawable/y"}));

  const std::string list = android::layerListXml("@mipmap/fg", "@drawable/badgewright_badge");
  EXPECT_EQ(android::layerOfLayerList(list), "@mipmap/fg");
  EXPECT_FALSE(android::layerOfLayerList("<layer-list><item><bitmap/></item></layer-list>"));
  EXPECT_FALSE(android::layerOfLayerList("<selector><item android:drawable=\"@x/y\"/></selector>"));
}

// An empty label restores an icon from our layer-list, so the list gives back the icon's layer
// exactly as the icon wrote it, also when the badge is stacked on our cleared copy of that layer,
// whose name keeps only the type and name.
TEST(AndroidResources, OurLayerListGivesBackTheIconsLayerAsWritten) {
  const std::string badge = "@drawable/badgewright_badge_monochrome";
  for (const char* own : {"@mipmap/ic_launcher_monochrome", "@+mipmap/ic_launcher_monochrome",
                          "@drawable/mono", "@+drawable/mono", "@android:mipmap/sym_def_app_icon",
                          "@com.example:mipmap/ic_launcher_monochrome", "?attr/appIcon"}) {
    SCOPED_TRACE(own);
    const std::optional<std::string> cleared = android::clearedLayerName(own);
    const std::string below = cleared ? android::drawableReference(*cleared) : "";
    const std::string list = android::layerListXml(own, badge, below);
    EXPECT_EQ(android::layerOfLayerList(list), own) << list;
    // The badge stays on what the list stacks it on.
    EXPECT_LT(list.find("\"" + (below.empty() ? std::string(own) : below) + "\""),
              list.find(badge));
  }
  // A list stacking a cleared copy without the comment, as earlier versions wrote it.
  EXPECT_EQ(android::layerOfLayerList(android::layerListXml(
                "@drawable/badgewright_cleared_mipmap_ic_launcher_monochrome", badge)),
            "@mipmap/ic_launcher_monochrome");
}

}  // namespace
