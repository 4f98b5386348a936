#include "android/adaptive_icon.h"

#include <gtest/gtest.h>

#include <tuple>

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

// A layer drawn inline (as Flutter's icon generator writes one) is pointed at our layer-list by
// an attribute added after the element's name and its content taken out; the edit is undone byte
// for byte from the content our list keeps, whatever the prefixes and declarations in force.
TEST(AdaptiveIcon, AnInlineLayerIsPointedAtOursAndPutBackByteForByte) {
  const struct {
    const char* name;
    std::string document;
    const char* prefix;      // in force at the inline layers
    const char* namespaces;  // as a copy of their content needs them
  } cases[] = {
      {"Flutter's generator",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<adaptive-icon "
       "xmlns:android=\"http://schemas.android.com/apk/res/android\">\n  <background "
       "android:drawable=\"@color/ic_launcher_background\"/>\n  <foreground>\n      <inset\n"
       "          android:drawable=\"@drawable/ic_launcher_foreground\"\n"
       "          android:inset=\"16%\" />\n  </foreground>\n</adaptive-icon>\n",
       "android:", " xmlns:android=\"http://schemas.android.com/apk/res/android\""},
      {"another prefix, CRLF, a comment, both layers inline",
       "<adaptive-icon xmlns:a='http://schemas.android.com/apk/res/android' "
       "xmlns:aapt=\"http://schemas.android.com/aapt\">\r\n<foreground><!-- fg --><vector "
       "a:width=\"1dp\"><path/></vector></foreground>\r\n<monochrome\r\n><inset "
       "a:drawable=\"@drawable/m\"/>\r\n</monochrome></adaptive-icon>",
       "a:",
       " xmlns:a='http://schemas.android.com/apk/res/android' "
       "xmlns:aapt=\"http://schemas.android.com/aapt\""},
      {"declared on the layer element",
       "<adaptive-icon><foreground xmlns:android=\"http://schemas.android.com/apk/res/android\" "
       "><inset android:drawable=\"@drawable/x\"/></foreground></adaptive-icon>",
       "android:", " xmlns:android=\"http://schemas.android.com/apk/res/android\""},
      {"declared nowhere", "<adaptive-icon><foreground><inset/></foreground></adaptive-icon>", "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<android::AdaptiveIcon> icon = android::readAdaptiveIcon(c.document);
    ASSERT_TRUE(icon && icon->foreground);
    std::vector<const android::Layer*> layers = {&*icon->foreground};
    if (icon->monochrome) layers.insert(layers.begin(), &*icon->monochrome);  // later first
    std::string edited = c.document;
    for (const android::Layer* layer : layers) {
      EXPECT_TRUE(layer->reference.empty());
      EXPECT_TRUE(layer->holdsElement);
      EXPECT_EQ(layer->prefix, c.prefix);
      EXPECT_EQ(layer->namespaces, c.namespaces);
      // The content is what stands between the element's tags.
      EXPECT_EQ(c.document.substr(layer->contentAt - 1, 1), ">");
      EXPECT_EQ(c.document.substr(layer->contentAt + layer->content.size(), 2), "</");
      edited = android::withInlineReplaced(edited, *layer, "@drawable/badgewright_layers_x");
    }
    const std::optional<android::AdaptiveIcon> ours = android::readAdaptiveIcon(edited);
    ASSERT_TRUE(ours && ours->foreground);
    EXPECT_EQ(ours->foreground->reference, "@drawable/badgewright_layers_x") << edited;
    EXPECT_TRUE(ours->foreground->content.empty());
    if (icon->background) {
      EXPECT_EQ(ours->background->reference, icon->background->reference);
    }
    std::string restored = edited;
    std::vector<std::pair<const android::Layer*, std::string_view>> back = {
        {&*ours->foreground, icon->foreground->content}};
    if (ours->monochrome)
      back.insert(back.begin(), {&*ours->monochrome, icon->monochrome->content});
    for (const auto& [layer, content] : back) {
      std::optional<std::string> put = android::withInlineRestored(restored, *layer, content);
      ASSERT_TRUE(put);
      restored = std::move(*put);
    }
    EXPECT_EQ(restored, c.document);
  }
  // Not what the edit makes: a layer named by its own attribute, and an attribute elsewhere.
  for (const char* other :
       {"<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\"><foreground "
        "android:drawable=\"@drawable/badgewright_layers_x\"/></adaptive-icon>",
        "<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\"><foreground "
        "id=\"1\" android:drawable=\"@drawable/badgewright_layers_x\"></foreground>"
        "</adaptive-icon>"}) {
    const std::optional<android::AdaptiveIcon> icon = android::readAdaptiveIcon(other);
    ASSERT_TRUE(icon && icon->foreground);
    EXPECT_FALSE(android::withInlineRestored(other, *icon->foreground, "<inset/>")) << other;
  }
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
  // Our cleared copies go where Android reads a density among the icon folder's qualifiers.
  for (const auto& [folder, density, expected] :
       std::initializer_list<std::tuple<const char*, const char*, const char*>>{
           {"mipmap-anydpi-v26", "xxhdpi", "drawable-xxhdpi-v26"},
           {"mipmap-night-anydpi-v26", "mdpi", "drawable-night-mdpi-v26"},
           {"mipmap-v26", "hdpi", "drawable-hdpi-v26"},
           {"mipmap-ldrtl", "hdpi", "drawable-ldrtl-hdpi"},
           {"mipmap-notouch-v33", "mdpi", "drawable-mdpi-notouch-v33"},
           {"mipmap", "xxxhdpi", "drawable-xxxhdpi"}})
    EXPECT_EQ(android::drawableFolderAt(folder, density), expected) << folder;
  EXPECT_EQ(android::colorsIn("<?xml version=\"1.0\"?>\n<resources>\n  <color "
                              "name=\"bg\">\n    #80FFFFFF\n  </color><color name='fg'>@color/bg"
                              "</color><dimen name=\"d\">1dp</dimen><color name=\"e\"/>"
                              "</resources>"),
            (std::vector<std::pair<std::string_view, std::string_view>>{{"bg", "#80FFFFFF"},
                                                                        {"fg", "@color/bg"}}));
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
  EXPECT_EQ(android::layerOfLayerList(list)->text, "@mipmap/fg");
  EXPECT_FALSE(android::layerOfLayerList(list)->isInline);
  for (const char* other : {"<layer-list><item android:drawable=\"#ff0000\"/></layer-list>",
                            "<layer-list><item/></layer-list>", "<layer-list/>",
                            "<selector><item android:drawable=\"@x/y\"/></selector>"})
    EXPECT_FALSE(android::layerOfLayerList(other)) << other;
}

// Our layer-list holds an inline layer as its first item, with the declarations it needs, and
// gives it back exactly as it stood between the icon's tags.
TEST(AndroidResources, OurLayerListGivesBackAnInlineLayerAsWritten) {
  const std::string namespaces = " xmlns:a=\"http://schemas.android.com/apk/res/android\"";
  for (const char* content :
       {"\n      <inset\n          a:drawable=\"@drawable/ic_launcher_foreground\"\n"
        "          a:inset=\"16%\" />\n  ",
        "<layer-list><item><bitmap a:src=\"@mipmap/x\"/></item><!-- </item> --></layer-list>",
        "<vector a:width=\"1dp\"><path a:pathData='M0,0h1'/></vector>"}) {
    SCOPED_TRACE(content);
    for (const char* badge : {"@drawable/badgewright_badge", ""}) {
      const std::string list = android::inlineLayerListXml(content, namespaces, badge);
      const std::optional<android::OwnLayer> own = android::layerOfLayerList(list);
      ASSERT_TRUE(own) << list;
      EXPECT_TRUE(own->isInline);
      EXPECT_EQ(own->text, content);
      EXPECT_NE(list.find("<item" + namespaces + ">"), std::string::npos);
      EXPECT_EQ(list.find("badgewright_badge") != std::string::npos, *badge != 0);
    }
  }
}

// Tauri keeps an adaptive icon's layer pictures without the icon: they are known by name, and by
// an edge that is 108 dp next to the 48 dp launcher icons of their folder (or, with none there,
// at the folder's density).
TEST(AndroidResources, LayerPicturesAreKnownByNameAndSize) {
  using android::LayerPicture;
  for (const auto& [file, kind] : std::initializer_list<std::pair<const char*, LayerPicture>>{
           {"ic_launcher_foreground.png", LayerPicture::kForeground},
           {"ic_launcher_foreground.webp", LayerPicture::kForeground},
           {"app_foreground.png", LayerPicture::kForeground},
           {"app_foreground.webp", LayerPicture::kNone},
           {"ic_launcher_background.png", LayerPicture::kBackground},
           {"ic_launcher_foreground.9.png", LayerPicture::kNone},
           {"ic_launcher.png", LayerPicture::kNone},
           {"foreground.png", LayerPicture::kNone}})
    EXPECT_EQ(android::layerPictureByName(file), kind) << file;
  const struct {
    int edge;
    std::vector<int> launchers;
    const char* folder;
    bool layer;
  } sizes[] = {{108, {48}, "mipmap-mdpi", true},     {432, {192}, "mipmap-xxxhdpi", true},
               {431, {192}, "mipmap-xxxhdpi", true}, {192, {192}, "mipmap-xxxhdpi", false},
               {324, {48, 144}, "mipmap-foo", true}, {216, {}, "mipmap-xhdpi", true},
               {162, {}, "mipmap-xhdpi", false},     {108, {}, "mipmap", false}};
  for (const auto& c : sizes)
    EXPECT_EQ(android::hasLayerEdge(c.edge, c.launchers, c.folder), c.layer)
        << c.edge << " in " << c.folder;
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
    EXPECT_EQ(android::layerOfLayerList(list)->text, own) << list;
    // The badge stays on what the list stacks it on.
    EXPECT_LT(list.find("\"" + (below.empty() ? std::string(own) : below) + "\""),
              list.find(badge));
  }
  // A list stacking a cleared copy without the comment, as earlier versions wrote it.
  EXPECT_EQ(android::layerOfLayerList(
                android::layerListXml("@drawable/badgewright_cleared_mipmap_ic_launcher_monochrome",
                                      badge))
                ->text,
            "@mipmap/ic_launcher_monochrome");
}

}  // namespace
