/*
 * Tests the conversion of Android vector drawables to SVG and the drawing of layers that nest
 * drawables. Small builders write `<vector>` documents and paths, and a fixed colour table stands
 * in for the app's values. Path data is checked as text against the SVG it should become. Drawing
 * cases render the SVG with the platform renderer and probe pixel alphas, or full colours for
 * layers, against what Android draws. Refusal cases check only that the error's description
 * contains the expected reason. Tests that render skip when the renderer cannot parse even a
 * minimal document.
 */
#include "android/vector_drawable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "android/layer_drawing.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/svg.h"
#include "tests/test_support.h"

namespace {

// Both namespace declarations go on every generated `<vector>`, so its `android:` attributes and
// inline `aapt:attr` gradients resolve.
constexpr const char* kNamespaces =
    "xmlns:android=\"http://schemas.android.com/apk/res/android\" "
    "xmlns:aapt=\"http://schemas.android.com/aapt\"";

// A `<vector>` around `body`, with `root` spliced in as extra attributes on the root. The declared
// size is always 108dp, since the viewport is stretched over whatever box it is drawn into.
std::string vector(const std::string& body, const std::string& root = "",
                   const std::string& viewport = "100") {
  // `viewport` is "W" or "WxH": "10x20" gives width "10" and height "20", while "100" has no 'x',
  // so `find` returns npos and the height repeats the width.
  const size_t x = viewport.find('x');
  const std::string w = viewport.substr(0, x),
                    h = x == std::string::npos ? w : viewport.substr(x + 1);
  return std::string("<vector ") + kNamespaces +
         " android:width=\"108dp\" android:height=\"108dp\" android:viewportWidth=\"" + w +
         "\" android:viewportHeight=\"" + h + "\" " + root + ">\n" + body + "\n</vector>\n";
}

// An opaque black filled path, with any further attributes in `more` placed after its data.
std::string square(const std::string& data, const std::string& more = "") {
  return "<path android:fillColor=\"#FF000000\" android:pathData=\"" + data + "\" " + more + "/>";
}

// The document drawn by our SVG renderer, as the run draws a layer; nothing without librsvg.
std::optional<platform::RasterImage> draw(const std::string& svg, int edge) {
  // The bytes are viewed in place as a span of `svg`'s characters for the parser.
  Result<platform::SvgDocument> document =
      platform::SvgDocument::parse({reinterpret_cast<const uint8_t*>(svg.data()), svg.size()});
  // A parse failure is reported as a test failure, with the SVG printed to show what was
  // generated.
  if (!document.ok()) {
    ADD_FAILURE() << document.error().description << "\n" << svg;
    return std::nullopt;
  }
  return document.value().render(edge);
}

// Parsing a one-pixel empty document stands as the probe for the renderer; if even that fails, the
// rendering tests skip instead of failing.
bool haveLibrsvg() {
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>";
  return platform::SvgDocument::parse({reinterpret_cast<const uint8_t*>(svg.data()), svg.size()})
      .ok();
}

// The pixel at (x, y), rows down from the top.
testing_support::Rgba at(const platform::RasterImage& image, int x, int y) {
  // The row is mirrored before `pixelAt`: in an image 100 px high, y 0 becomes row 99.
  return testing_support::pixelAt(image, x, image.height() - 1 - y);
}

// "half" goes through a second name, "half_too", to "#80FFFFFF", so colour references are tested
// as they are followed. "blue" serves the layer-list case. Any other name has no value.
const android::ColorLookup kColors = [](std::string_view name) -> std::optional<std::string> {
  const std::map<std::string_view, std::string> values = {
      {"half", "@color/half_too"}, {"half_too", "#80FFFFFF"}, {"blue", "#FF0000FF"}};
  const auto found = values.find(name);
  if (found == values.end()) return std::nullopt;
  return found->second;
};

// Android reads path data its own way: numbers run together where a sign or a second point
// starts the next, arc flags are numbers, any command may start a path.
TEST(VectorDrawable, PathDataIsReadAsAndroidReadsIt) {
  // "L10,10" gains "M0 0" because any command may start a path. The arc flag "2" becomes "1",
  // since the flag is read as a number and any non-zero value counts as set.
  for (const auto& [android, svg] : std::initializer_list<std::pair<const char*, const char*>>{
           {"M10,10 L20,20z", "M10 10L20 20z"},
           {"M10-5l-3-4", "M10 -5l-3 -4"},
           {"M1.5.5L2.5.5", "M1.5 0.5L2.5 0.5"},
           {"M1e-2-3 1E+1,2", "M0.01 -3 10 2"},
           {"M34,38\n   h6\n   l12,16\n   ", "M34 38h6l12 16"},
           {"M0,0a5,5 0 2,0 10,0", "M0 0a5 5 0 1 0 10 0"},
           {"L10,10", "M0 0L10 10"},
           {"m1,1 2,2 z Z", "m1 1 2 2zZ"}}) {
    EXPECT_EQ(android::svgPathData(android), svg) << android;
  }
  // Refused in turn are a point missing its second number, an unknown command, a command with no
  // numbers, numbers with no command, a non-number, a curve of three numbers out of six, and empty
  // data.
  for (const char* refused : {"M10", "X1 2", "M1 2 L", "1 2", "M1,2 Lfoo", "M1,2 c1,2,3", ""})
    EXPECT_FALSE(android::svgPathData(refused)) << refused;
}

// Each case is drawn at 100 px from a viewport of 100 units unless it says otherwise, and probed
// for the alpha Android draws there.
TEST(VectorDrawable, DrawsWhereAndroidDraws) {
  // Every case here renders, so without the renderer there is nothing to probe.
  if (!haveLibrsvg()) GTEST_SKIP() << "librsvg is not installed";
  struct Probe {
    // `within` is the tolerance in alpha steps, zero unless antialiasing or gradient interpolation
    // needs more.
    int x, y, alpha, within = 0;
  };
  const struct {
    const char* name;
    std::string document;
    std::vector<Probe> probes;
  } cases[] = {
      {"the viewport stretched over the square",
       vector(square("M0,0h10v10h-10z"), "", "10x20"),
       {{50, 25, 255}, {50, 75, 0}}},
      {"a group rotated about its pivot",
       vector("<group android:rotation=\"90\" android:pivotX=\"50\" android:pivotY=\"50\">" +
              square("M0,0h50v50h-50z") + "</group>"),
       {{75, 25, 255}, {25, 25, 0}, {25, 75, 0}}},
      {"a group scaled, then moved",
       vector("<group android:scaleX=\"2\" android:scaleY=\"2\" android:translateX=\"30\" "
              "android:translateY=\"30\">" +
              square("M0,0h10v10h-10z") + "</group>"),
       {{40, 40, 255}, {15, 15, 0}, {65, 65, 0}}},
      {"a group scaled about its pivot",
       vector("<group android:scaleX=\"0.5\" android:scaleY=\"0.5\" android:pivotX=\"100\" "
              "android:pivotY=\"100\">" +
              square("M0,0h100v100h-100z") + "</group>"),
       {{75, 75, 255}, {25, 25, 0}, {75, 25, 0}}},
      {"nested groups",
       vector("<group android:translateX=\"50\"><group android:scaleY=\"0.5\">" +
              square("M0,0h50v100h-50z") + "</group></group>"),
       {{75, 25, 255}, {75, 75, 0}, {25, 25, 0}}},
      {"a clip path clips what follows it in its group, and nothing else",
       vector(square("M0,0h100v10h-100z") + "<group>" + square("M0,20h100v10h-100z") +
              "<clip-path android:pathData=\"M0,0h50v100h-50z\"/>" + square("M0,40h100v10h-100z") +
              "<group>" + square("M0,50h100v5h-100z") + "</group></group>" +
              square("M0,60h100v10h-100z")),
       {{75, 5, 255}, {75, 25, 255}, {25, 45, 255}, {75, 45, 0}, {75, 52, 0}, {75, 65, 255}}},
      {"even-odd leaves a hole",
       vector(square("M10,10h80v80h-80z M30,30h40v40h-40z", "android:fillType=\"evenOdd\"")),
       {{50, 50, 0}, {20, 20, 255}}},
      {"non-zero does not",
       vector(square("M10,10h80v80h-80z M30,30h40v40h-40z", "android:fillType=\"nonZero\"")),
       {{50, 50, 255}, {20, 20, 255}}},
      {"the vector's alpha, the colour's and the path's multiply",
       vector("<path android:fillColor=\"#80000000\" android:fillAlpha=\"0.5\" "
              "android:pathData=\"M0,0h100v100h-100z\"/>",
              "android:alpha=\"0.5\""),
       {{50, 50, 32, 2}}},
      {"a stroke",
       vector("<path android:strokeColor=\"#FF000000\" android:strokeWidth=\"10\" "
              "android:pathData=\"M10,50H90\"/>"),
       {{50, 50, 255}, {50, 47, 255}, {50, 42, 0}, {95, 50, 0}}},
      {"no fill colour, no fill",
       vector("<path android:pathData=\"M0,0h100v100h-100z\" android:strokeWidth=\"0\" "
              "android:strokeColor=\"#FF000000\"/>"),
       {{50, 50, 0}}},
      {"a linear gradient in an aapt:attr",
       vector("<path android:pathData=\"M0,0h100v100h-100z\"><aapt:attr "
              "name=\"android:fillColor\"><gradient android:startX=\"0\" android:startY=\"0\" "
              "android:endX=\"100\" android:endY=\"0\" android:startColor=\"#00000000\" "
              "android:endColor=\"#FF000000\"/></aapt:attr></path>"),
       {{5, 50, 14, 8}, {50, 50, 128, 8}, {95, 50, 242, 8}}},
      {"a radial gradient of items",
       vector("<path android:pathData=\"M0,0h100v100h-100z\"><aapt:attr "
              "name=\"android:fillColor\"><gradient android:type=\"radial\" "
              "android:centerX=\"50\" android:centerY=\"50\" android:gradientRadius=\"50\">"
              "<item android:offset=\"0\" android:color=\"#FF000000\"/><item "
              "android:offset=\"1\" android:color=\"#00000000\"/></gradient></aapt:attr></path>"),
       {{50, 50, 250, 6}, {75, 50, 128, 10}, {2, 2, 0}}},
      {"colours of the app's values, followed; one it has not, opaque",
       vector("<path android:fillColor=\"@color/half\" android:pathData=\"M0,0h50v100h-50z\"/>"
              "<path android:fillColor=\"?attr/colorPrimary\" "
              "android:pathData=\"M50,0h50v100h-50z\"/>"),
       {{25, 50, 128, 2}, {75, 50, 255}}},
      {"a tint scales the alpha",
       vector(square("M0,0h100v100h-100z"), "android:tint=\"#80FFFFFF\""),
       {{50, 50, 128, 2}}},
  };
  // Each case is converted as a whole document and rendered at 100 px. With the default 100-unit
  // viewport, one unit is one pixel, so probe coordinates read as viewport coordinates. In the
  // 10x20 case, the 10x10 square covers only the top half.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The multiply case expects 32 because 0x80/255 ≈ 0.502, times fillAlpha 0.5 and the vector's
    // alpha 0.5, gives ≈ 0.1255 of 255.
    Result<std::string> svg = android::vectorSvgDocument(c.document, kColors);
    ASSERT_TRUE(svg.ok()) << svg.error().description;
    const std::optional<platform::RasterImage> image = draw(svg.value(), 100);
    ASSERT_TRUE(image);
    // In the clip case, bands before the clip or outside its group stay full width. The band after
    // it, and the one in a nested group, keep only x 0..50. So (75,45) and (75,52) are clear,
    // while (75,25) and (75,65) are opaque.
    for (const Probe& p : c.probes)
      EXPECT_NEAR(at(*image, p.x, p.y).a, p.alpha, p.within) << p.x << "," << p.y << "\n"
                                                             << svg.value();
  }
}

// A vector SVG cannot show as Android draws it, or that Android would not draw, is refused with
// the reason; so is one past the limits, without a call for each level of its nesting.
TEST(VectorDrawable, WhatCannotBeDrawnTheSameIsRefusedWithTheReason) {
  // 60000 nested groups go far past the depth limit. The reason must still come back without
  // recursing once per level, which would exhaust the stack.
  std::string deep;
  for (int i = 0; i < 60000; ++i) deep += "<group>";
  for (int i = 0; i < 60000; ++i) deep += "</group>";
  std::string many;
  // 70000 elements exceed kMaxVectorElements (65536).
  for (int i = 0; i < 70000; ++i) many += "<path/>";
  std::string clips;
  // Clip paths in one group count toward nesting as groups do, so 70 of them pass the 64-deep
  // limit.
  for (int i = 0; i < 70; ++i) clips += "<clip-path android:pathData=\"M0,0h1v1z\"/>";
  std::string nested65;
  // 65 groups is one level past kMaxVectorGroupDepth.
  for (int i = 0; i < 65; ++i) nested65 += "<group>";
  for (int i = 0; i < 65; ++i) nested65 += "</group>";
  const struct {
    std::string document, reason;
  } cases[] = {
      {vector("<path android:pathData=\"M0,0h1v1z\"><aapt:attr name=\"android:fillColor\">"
              "<gradient android:type=\"sweep\" android:startColor=\"#000\" "
              "android:endColor=\"#fff\"/></aapt:attr></path>"),
       "a sweep gradient"},
      {vector(square("M0,0h1v1z", "android:trimPathEnd=\"0.5\"")), "trimmed"},
      {vector(square("M0,0h1v1z"), "android:tint=\"#fff\" android:tintMode=\"screen\""),
       "tint mode screen"},
      {"<shape xmlns:android=\"http://schemas.android.com/apk/res/android\"/>", "it is a <shape>"},
      {"<vector xmlns:android=\"http://schemas.android.com/apk/res/android\"><path/></vector>",
       "viewport"},
      {vector(square("M0,0 Q1")), "does not parse"},
      {vector("<group android:scaleX=\"@dimen/s\"/>"), "android:scaleX=\"@dimen/s\" is no number"},
      {vector("<path android:fillColor=\"#12345\" android:pathData=\"M0,0h1v1z\"/>"),
       "android:fillColor=\"#12345\" is no colour"},
      {vector("<group>"), "an end tag </vector> that closes no element"},
      {vector("").substr(0, vector("").rfind("</vector>")), "<vector> is not closed"},
      {vector(nested65), "nested more than 64 deep"},
      {vector(deep), "nested more than 64 deep"},
      {vector("<group>" + clips + "</group>"), "nested more than 64 deep"},
      // Numbers past any icon's, whose sums would overflow to infinity in the SVG.
      {vector("<group android:translateX=\"1e308\" android:pivotX=\"1e308\"/>"),
       "android:translateX=\"1e308\" is no number"},
      {vector(square("M0,0h1e10v1z")), "does not parse"},
      {vector(many), "more than 65536 elements"},
      {vector(std::string(android::kMaxVectorBytes, ' ')), "larger than"},
  };
  // The reason is matched as a substring, so each case names only the part of the message that
  // identifies its cause. A document of kMaxVectorBytes spaces plus its `<vector>` wrapper is over
  // the size limit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Result<std::string> svg = android::vectorSvgDocument(c.document, kColors);
    ASSERT_FALSE(svg.ok());
    EXPECT_NE(svg.error().description.find(c.reason), std::string::npos) << svg.error().description;
  }
}

// A layer nests drawables: each is drawn in the bounds Android gives it, the first of a
// <layer-list> lowest, an inline element read with the prefix its icon binds.
TEST(LayerDrawing, DrawablesAreDrawnInTheBoundsAndroidGivesThem) {
  if (!haveLibrsvg()) GTEST_SKIP() << "librsvg is not installed";
  // A 4x4 opaque red PNG, served for "@mipmap/red".
  const std::vector<uint8_t> red =
      *platform::encodePng(testing_support::solidPicture(4, 4, 255, 0, 0, 255), 4, 4);
  const std::map<std::string, std::string> documents = {
      {"@drawable/full", vector(square("M0,0h100v100h-100z"))},
      {"@drawable/wrapper",
       "<inset xmlns:android=\"http://schemas.android.com/apk/res/android\" "
       "android:drawable=\"@drawable/full\" android:inset=\"54px\"/>"}};
  // The lookup serves the red picture and the two documents. Any other reference gets a
  // FoundDrawable left as default-constructed.
  const android::LayerResources resources{[&](std::string_view reference) {
                                            android::FoundDrawable found;
                                            if (reference == "@mipmap/red") {
                                              found.kind = android::FoundDrawable::Kind::kPicture;
                                              found.png = red;
                                            } else if (documents.count(std::string(reference))) {
                                              found.kind = android::FoundDrawable::Kind::kDocument;
                                              found.text = documents.at(std::string(reference));
                                            }
                                            return found;
                                          },
                                          kColors};
  struct Probe {
    int x, y;
    testing_support::Rgba rgba;
  };
  // A probe expecting `clear` checks alpha alone; the colour channels are compared only where some
  // alpha is expected.
  const testing_support::Rgba clear{0, 0, 0, 0}, black{0, 0, 0, 255}, redPixel{255, 0, 0, 255},
      green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  const struct {
    const char* name;
    std::string element, prefix, reference;
    std::vector<Probe> probes;
  } cases[] = {
      {"Flutter's inline inset, 16% on each side",
       "\n  <inset a:drawable=\"@drawable/full\" a:inset=\"16%\"/>\n",
       "a:",
       "",
       {{10, 54, clear}, {20, 54, black}, {54, 54, black}, {88, 54, black}, {97, 54, clear}}},
      {"an inset of px at 2 px a dp, through a reference",
       "",
       "",
       "@drawable/wrapper",
       {{20, 54, clear}, {30, 54, black}, {54, 20, clear}}},
      {"a layer-list: in order, by insets, by size and gravity",
       "<layer-list xmlns:android=\"http://schemas.android.com/apk/res/android\">"
       "<item android:drawable=\"#FFFF0000\"/><item android:left=\"54dp\" "
       "android:drawable=\"@color/blue\"/><item android:width=\"20dp\" android:height=\"20dp\" "
       "android:gravity=\"center\"><color android:color=\"#FF00FF00\"/></item>"
       "<item android:width=\"10dp\" android:height=\"10dp\" android:gravity=\"bottom\" "
       "android:drawable=\"#FF00FF00\"/></layer-list>",
       "",
       "",
       {{20, 54, redPixel}, {90, 20, blue}, {54, 54, green}, {3, 104, green}, {3, 90, redPixel}}},
      {"a picture in a bitmap in an inset",
       "<inset xmlns:android=\"http://schemas.android.com/apk/res/android\" "
       "android:inset=\"27dp\"><bitmap android:src=\"@mipmap/red\"/></inset>",
       "",
       "",
       {{10, 10, clear}, {54, 54, redPixel}, {30, 30, redPixel}}},
  };
  // Layers are converted at 2 px a dp and drawn at 108 px, so one pixel of the image is one dp of
  // the 108dp layer. The wrapper's inset of 54 px is 27 dp, leaving black only over 27..81: x 20
  // is clear and x 30 black. The inline 16% inset is 108 × 0.16 ≈ 17 on each side, leaving black
  // over about 17..91.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty reference means the case gives its element inline, read with the case's prefix.
    // Otherwise the reference is looked up through `resources`.
    Result<std::string> svg = c.reference.empty()
                                  ? android::inlineLayerSvg(c.element, c.prefix, 2, resources)
                                  : android::layerSvg(c.reference, 2, resources);
    ASSERT_TRUE(svg.ok()) << svg.error().description;
    const std::optional<platform::RasterImage> image = draw(svg.value(), 108);
    ASSERT_TRUE(image);
    for (const Probe& p : c.probes) {
      const testing_support::Rgba got = at(*image, p.x, p.y);
      EXPECT_NEAR(got.a, p.rgba.a, 2) << p.x << "," << p.y << "\n" << svg.value();
      // In the layer-list case, red fills the whole layer and blue begins 54dp from the left.
      // Green is a 20dp square at the centre, plus a 10dp square whose probe at (3,104) lies in
      // the bottom 10 px, where (3,90) still shows red.
      if (p.rgba.a > 0) {
        EXPECT_NEAR(got.r, p.rgba.r, 2) << p.x << "," << p.y;
        EXPECT_NEAR(got.g, p.rgba.g, 2) << p.x << "," << p.y;
        EXPECT_NEAR(got.b, p.rgba.b, 2) << p.x << "," << p.y;
      }
    }
  }
}

TEST(LayerDrawing, WhatCannotBeDrawnHereIsNamed) {
  // Each "@drawable/aN" is an inset naming "@drawable/aN+1", so following it never ends and only
  // the reference limit stops it. "@drawable/patch" comes back with a reason for refusal.
  const auto chain = [](std::string_view reference) {
    // @drawable/aN names @drawable/aN+1, without end.
    android::FoundDrawable found;
    if (reference.starts_with("@drawable/a")) {
      found.kind = android::FoundDrawable::Kind::kDocument;
      found.text =
          "<inset xmlns:android=\"http://schemas.android.com/apk/res/android\" "
          "android:drawable=\"@drawable/a" +
          std::to_string(std::stoi(std::string(reference.substr(11))) + 1) + "\"/>";
    } else if (reference == "@drawable/patch") {
      found.refused = "a nine-patch picture";
    }
    return found;
  };
  std::string items;
  // 1100 items exceed the 1024 drawables a layer may hold.
  for (int i = 0; i < 1100; ++i) items += "<item android:drawable=\"#FF000000\"/>";
  const struct {
    std::string element, reference, reason;
  } cases[] = {
      {"<shape xmlns:android=\"http://schemas.android.com/apk/res/android\"/>", "",
       "a <shape> drawable"},
      {"", "?attr/appIcon", "the theme's drawable ?attr/appIcon"},
      {"", "@android:drawable/sym_def_app_icon", "Android's or another package's"},
      {"", "@drawable/missing", "@drawable/missing is not in this folder"},
      {"", "@drawable/patch", "@drawable/patch is a nine-patch picture"},
      {"", "@drawable/a0", "a chain of more than 64 references"},
      {"<layer-list xmlns:android=\"http://schemas.android.com/apk/res/android\">" + items +
           "</layer-list>",
       "", "more than 1024 drawables"},
      {"<layer-list xmlns:android=\"http://schemas.android.com/apk/res/android\"><item "
       "android:gravity=\"center\" android:drawable=\"@drawable/a0\"/></layer-list>",
       "", "at its drawable's own size"},
      {"<inset xmlns:android=\"http://schemas.android.com/apk/res/android\" "
       "android:inset=\"@dimen/i\"/>",
       "", "an <inset> of @dimen/i"},
      {vector(square("M0,0h1v1z", "android:trimPathStart=\"0.1\"")), "",
       "a vector: a path trimmed"},
  };
  // These conversions run at 1 px a dp. Each case expects an error naming what could not be drawn,
  // including a vector error passed up with the vector named as its source.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // The lookup answers only the endless chain and the nine-patch. Every other reference gets a
    // default FoundDrawable, which the "@drawable/missing" case expects to be named as not in this
    // folder.
    const android::LayerResources resources{chain, kColors};
    Result<std::string> svg = c.reference.empty()
                                  ? android::inlineLayerSvg(c.element, "", 1, resources)
                                  : android::layerSvg(c.reference, 1, resources);
    ASSERT_FALSE(svg.ok());
    EXPECT_NE(svg.error().description.find(c.reason), std::string::npos) << svg.error().description;
  }
}

}  // namespace
