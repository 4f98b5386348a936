// Android resource folders: launcher icons badged, adaptive icons given a badge layer, and a main
// res folder badged into a build type's res folder as the files that override it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "platform/codecs/codecs.h"
#include "platform/os/folder_replace.h"
#include "render/badge_geometry.h"
#include "tests/test_support.h"

namespace {

using testing_support::badgewright;
using testing_support::ProcessResult;
using testing_support::TempDir;
namespace fs = std::filesystem;
using Tree = std::map<std::string, std::vector<uint8_t>>;

std::vector<std::string> job(const std::string& input, const std::string& output,
                             const std::string& label = "3") {
  return {"--input", input, "--output", output, "--label", label, "--color", "#00FF00"};
}

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }
std::string textOf(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::vector<uint8_t> png(int edge) {
  return *platform::encodePng(testing_support::solidPicture(edge, edge, 40, 60, 200, 255), edge,
                              edge);
}

struct Shape {
  const char* name;
  bool vectorForeground, monochrome, round, webp;
  bool inlineLayers = false;  // drawn inline, each an <inset> as Flutter's generator writes it
};

constexpr const char* kDensities[] = {"mdpi", "hdpi", "xhdpi", "xxhdpi", "xxxhdpi"};
constexpr int kLauncherEdges[] = {48, 72, 96, 144, 192};

// A layer as the icon names it, or as it draws it inline.
std::string layerElement(const Shape& shape, const std::string& element, const std::string& name) {
  const std::string type = shape.vectorForeground ? "@drawable/" : "@mipmap/";
  if (!shape.inlineLayers)
    return "    <" + element + " android:drawable=\"" + type + name + "\"/>\n";
  return "    <" + element + ">\n        <inset android:drawable=\"" + type + name +
         "\" android:inset=\"16%\"/>\n    </" + element + ">\n";
}

std::string adaptiveIcon(const Shape& shape) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\">\n"
      "    <background android:drawable=\"" +
      std::string(shape.vectorForeground ? "@color/ic_launcher_background"
                                         : "@mipmap/ic_launcher_background") +
      "\"/>\n" + layerElement(shape, "foreground", "ic_launcher_foreground");
  if (shape.monochrome) xml += layerElement(shape, "monochrome", "ic_launcher_monochrome");
  return xml + "</adaptive-icon>";
}

// The icon as the run edits it: each layer pointed at our layer-list of it.
std::string badgedIcon(const Shape& shape, const std::string& icon) {
  std::string xml = adaptiveIcon(shape);
  for (const char* role : {"foreground", "monochrome"}) {
    const std::string own = layerElement(shape, role, std::string("ic_launcher_") + role);
    const size_t at = xml.find(own);
    if (at == std::string::npos) continue;
    const std::string ours = "@drawable/badgewright_layers_" + icon + "_" + role;
    xml.replace(
        at, own.size(),
        shape.inlineLayers
            ? "    <" + std::string(role) + " android:drawable=\"" + ours + "\"></" + role + ">\n"
            : "    <" + std::string(role) + " android:drawable=\"" + ours + "\"/>\n");
  }
  return xml;
}

// The monochrome vector: bands drawn through a group scaled and moved and clipped to its top
// half (18 to 54 dp down), and through a group turned about the middle (72 to 90 dp), both from
// 18 to 90 dp across; the lower band runs under the badge.
constexpr const char* kMonochromeVector =
    "<vector xmlns:android=\"http://schemas.android.com/apk/res/android\" "
    "android:width=\"108dp\" android:height=\"108dp\" android:viewportWidth=\"108\" "
    "android:viewportHeight=\"108\">\n"
    "  <group android:translateX=\"18\" android:translateY=\"18\" android:scaleX=\"2\" "
    "android:scaleY=\"2\">\n"
    "    <clip-path android:pathData=\"M0,0h36v18h-36z\"/>\n"
    "    <path android:fillColor=\"#FFFFFF\" android:pathData=\"M0,0h36v36h-36z\"/>\n"
    "  </group>\n"
    "  <group android:rotation=\"180\" android:pivotX=\"54\" android:pivotY=\"54\">\n"
    "    <path android:fillColor=\"#FFFFFF\" android:pathData=\"M18,18h72v18h-72z\"/>\n"
    "  </group>\n"
    "</vector>\n";

// A res folder as Android Studio's icon wizard leaves it, with a notification icon (square, in
// drawable-*) and values beside it.
void makeResFolder(const std::string& res, const Shape& shape) {
  const auto put = testing_support::putFile;
  for (size_t i = 0; i < std::size(kDensities); ++i) {
    const std::string folder = res + "/mipmap-" + kDensities[i] + "/";
    const int edge = kLauncherEdges[i];
    const std::vector<uint8_t> legacy =
        shape.webp ? *platform::encodeWebp(
                         testing_support::solidPicture(edge, edge, 40, 60, 200, 255), {true, false})
                   : png(edge);
    const std::string ext = shape.webp ? ".webp" : ".png";
    put(folder + "ic_launcher" + ext, legacy);
    if (shape.round) put(folder + "ic_launcher_round" + ext, legacy);
    if (!shape.vectorForeground) {
      put(folder + "ic_launcher_foreground.png", png(edge * 9 / 4));
      put(folder + "ic_launcher_background.png", png(edge * 9 / 4));
      if (shape.monochrome) put(folder + "ic_launcher_monochrome.png", png(edge * 9 / 4));
    }
  }
  const std::string vector =
      "<vector xmlns:android=\"http://schemas.android.com/apk/res/android\" "
      "android:width=\"108dp\" android:height=\"108dp\" android:viewportWidth=\"108\" "
      "android:viewportHeight=\"108\">\n  <path android:fillColor=\"#FFFFFF\" "
      "android:pathData=\"M30,30h48v48h-48z\"/>\n</vector>\n";
  if (shape.vectorForeground) {
    put(res + "/drawable/ic_launcher_foreground.xml", bytesOf(vector));
    if (shape.monochrome)
      put(res + "/drawable/ic_launcher_monochrome.xml", bytesOf(kMonochromeVector));
  }
  put(res + "/values/colors.xml",
      bytesOf("<resources><color name=\"ic_launcher_background\">#3DDC84</color></resources>\n"));
  put(res + "/drawable-hdpi/ic_notification.png", png(36));
  put(res + "/mipmap-anydpi-v26/ic_launcher.xml", bytesOf(adaptiveIcon(shape)));
  if (shape.round)
    put(res + "/mipmap-anydpi-v26/ic_launcher_round.xml", bytesOf(adaptiveIcon(shape)));
}

bool hasBadge(const std::vector<uint8_t>& bytes) {
  const std::optional<platform::RasterImage> picture = platform::decodePicture(bytes);
  if (!picture) return false;
  const int e = picture->width();
  const testing_support::Rgba disc =
      testing_support::pixelAt(*picture, e * 705 / 1000, e * 52 / 100);
  return disc.g > 230 && disc.r < 30 && disc.b < 30;
}

// aapt2 resolves every reference of the resources it links against the framework's attributes;
// a stand-in framework declares the few these folders use.
std::string frameworkStandIn(const TempDir& dir) {
  std::string attrs, publics;
  for (const char* name :
       {"drawable",   "width",       "height",      "viewportWidth", "viewportHeight", "fillColor",
        "pathData",   "strokeColor", "strokeWidth", "fillType",      "scaleX",         "scaleY",
        "translateX", "translateY",  "fillAlpha",   "strokeLineCap", "strokeLineJoin", "name",
        "tint",       "alpha",       "inset",       "rotation",      "pivotX",         "pivotY"}) {
    attrs += std::string("<attr name=\"") + name +
             "\" format=\"reference|color|dimension|float|integer|string\"/>\n";
    publics += std::string("<public name=\"") + name + "\"/>";
  }
  testing_support::putFile(
      dir / "fw/res/values/public.xml",
      bytesOf("<resources><public-group type=\"attr\" first-id=\"0x01010000\">" + publics +
              "</public-group><public type=\"color\" name=\"black\" id=\"0x01060000\"/>" + attrs +
              "<color name=\"black\">#ff000000</color></resources>\n"));
  testing_support::putFile(dir / "fw/AndroidManifest.xml",
                           bytesOf("<manifest package=\"android\"/>\n"));
  testing_support::run(
      {"/usr/bin/aapt2", "compile", "--dir", dir / "fw/res", "-o", dir / "fw.zip"});
  testing_support::run({"/usr/bin/aapt2", "link", "--manifest", dir / "fw/AndroidManifest.xml",
                        "-o", dir / "android.jar", dir / "fw.zip"});
  return dir / "android.jar";
}

// What aapt2 made of res folders linked into an APK: its complaint when it failed, else the
// linked ic_launcher adaptive icon and the resource table, as aapt2 dumps them.
struct Linked {
  int status;
  std::string err, icon, table;
};

// Links the res folders, later ones overriding earlier ones as a build type's resources override
// main's.
Linked linkResources(const std::vector<std::string>& folders) {
  TempDir dir;
  const std::string framework = frameworkStandIn(dir);
  testing_support::putFile(
      dir / "AndroidManifest.xml",
      bytesOf("<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" "
              "package=\"org.example.app\"/>\n"));
  std::vector<std::string> link = {"/usr/bin/aapt2",
                                   "link",
                                   "-I",
                                   framework,
                                   "--manifest",
                                   dir / "AndroidManifest.xml",
                                   "-o",
                                   dir / "app.apk",
                                   "--auto-add-overlay"};
  for (size_t i = 0; i < folders.size(); ++i) {
    const std::string compiled = dir / ("res" + std::to_string(i) + ".zip");
    const ProcessResult compile =
        testing_support::run({"/usr/bin/aapt2", "compile", "--dir", folders[i], "-o", compiled});
    if (compile.status != 0) return {compile.status, compile.err, "", ""};
    if (i > 0) link.push_back("-R");
    link.push_back(compiled);
  }
  const ProcessResult linked = testing_support::run(link);
  if (linked.status != 0) return {linked.status, linked.err, "", ""};
  const ProcessResult icon =
      testing_support::run({"/usr/bin/aapt2", "dump", "xmltree", dir / "app.apk", "--file",
                            "res/mipmap-anydpi-v26/ic_launcher.xml"});
  const ProcessResult table =
      testing_support::run({"/usr/bin/aapt2", "dump", "resources", dir / "app.apk"});
  return {0, "", icon.out, table.out};
}

bool haveAapt2() { return testing_support::exists("/usr/bin/aapt2"); }

// Whether the linked adaptive icon's foreground is the resource named, which the table gives an
// id that the icon's dump shows as "=@0x7f020002".
bool foregroundIs(const Linked& linked, const std::string& resource) {
  const size_t at = linked.table.find(" " + resource + "\n");
  if (at == std::string::npos) return false;
  const std::string id = linked.table.substr(linked.table.rfind("resource 0x", at) + 9, 10);
  const size_t foreground = linked.icon.find("E: foreground");
  return foreground != std::string::npos &&
         linked.icon.find("=@" + id, foreground) < linked.icon.find("E: ", foreground + 1);
}

std::set<std::string> oursIn(const Tree& tree) {
  std::set<std::string> out;
  for (const auto& [name, bytes] : tree)
    if (name.find("badgewright_") != std::string::npos) out.insert(name);
  return out;
}

// The themed icon's rule: the monochrome layer-list `list` stacks our cleared copy of the icon's
// layer, whose pixels under the badge's disc are all clear at every density it has, so that the
// label cut out of the disc shows. The copy at each density it has, by its density.
std::map<std::string, platform::RasterImage> expectLabelShows(const Tree& tree,
                                                              const std::string& list) {
  std::map<std::string, platform::RasterImage> out;
  const std::string text = textOf(tree.at(list));
  const size_t at = text.find("@drawable/badgewright_cleared_");
  if (at == std::string::npos) {
    ADD_FAILURE() << list << " stacks no cleared copy:\n" << text;
    return out;
  }
  const std::string name = text.substr(at + 10, text.find('"', at) - at - 10);
  for (size_t i = 0; i < std::size(kDensities); ++i) {
    const std::string folder = std::string("drawable-") + kDensities[i];
    std::optional<platform::RasterImage> copy;
    for (const auto& [path, bytes] : tree)
      if ((path.starts_with(folder + "/") || path.starts_with(folder + "-")) &&
          path.ends_with("/" + name + ".png"))
        copy = platform::decodePng(bytes);
    if (!copy) continue;
    const int edge = kLauncherEdges[i] * 9 / 4;
    EXPECT_EQ(copy->width(), edge) << folder;
    const render::BadgeGeometry badge = render::adaptiveBadgeGeometry(edge);
    const double cx = platform::midX(badge.ring), cy = platform::midY(badge.ring);
    int covered = 0;
    for (int y = 0; y < edge; ++y)
      for (int x = 0; x < edge; ++x)
        if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < badge.ring.width / 2 &&
            testing_support::pixelAt(*copy, x, y).a != 0)
          ++covered;
    EXPECT_EQ(covered, 0) << name << " in " << folder << ": pixels under the badge's disc";
    out.emplace(kDensities[i], std::move(*copy));
  }
  EXPECT_FALSE(out.empty()) << "no " << name << ".png in any drawable-<density>* folder";
  return out;
}

// The alpha of a layer's picture at (x, y) dp from its top left.
int alphaAtDp(const platform::RasterImage& layer, double x, double y) {
  const double scale = layer.width() / 108.0;
  return testing_support::pixelAt(layer, int(x * scale), layer.height() - 1 - int(y * scale)).a;
}

TEST(AndroidFolder, LauncherIconsAreBadgedAndAdaptiveIconsGetABadgeLayer) {
  const Shape shapes[] = {
      {"PNG layers, monochrome, round", false, true, true, false},
      {"PNG layers, WebP legacy icons", false, false, false, true},
      {"vector layers, monochrome, round", true, true, true, false},
      {"vector foreground only", true, false, false, false},
      {"inline insets around vectors, monochrome", true, true, false, false, true},
      {"inline insets around PNG layers, monochrome, round", false, true, true, false, true}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    TempDir dir;
    const std::string res = dir / "res";
    makeResFolder(res, shape);
    const Tree before = testing_support::treeContents(res);
    ProcessResult result = badgewright(job(res, res));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const Tree after = testing_support::treeContents(res);

    // Launcher icons badged at their own size and in their own encoding; layers and every other
    // file as they were.
    for (const auto& [name, bytes] : before) {
      ASSERT_TRUE(after.count(name)) << name;
      const bool adaptive = name.starts_with("mipmap-anydpi-v26/");
      const bool launcher = !adaptive && (name.find("/ic_launcher.") != std::string::npos ||
                                          name.find("/ic_launcher_round.") != std::string::npos);
      if (launcher) {
        EXPECT_TRUE(hasBadge(after.at(name))) << name;
        EXPECT_EQ(platform::sniffFormat(after.at(name)), platform::sniffFormat(bytes)) << name;
        EXPECT_EQ(platform::declaredSize(after.at(name))->width,
                  platform::declaredSize(bytes)->width);
      } else if (!adaptive) {
        EXPECT_EQ(after.at(name), bytes) << name;
      }
    }
    // The adaptive icon: only its layers change, each now naming our layer-list of it.
    EXPECT_EQ(textOf(after.at("mipmap-anydpi-v26/ic_launcher.xml")),
              badgedIcon(shape, "ic_launcher"));
    const std::string type = shape.vectorForeground ? "@drawable/" : "@mipmap/";
    const std::string list =
        textOf(after.at("drawable-anydpi-v26/badgewright_layers_ic_launcher_foreground.xml"));
    // Our list stacks the badge on the layer as the icon wrote it: an inline element as it
    // stood, with the namespace it uses declared.
    const std::string own =
        shape.inlineLayers
            ? "<item xmlns:android=\"http://schemas.android.com/apk/res/android\">\n        "
              "<inset android:drawable=\"" +
                  type + "ic_launcher_foreground\" android:inset=\"16%\"/>\n    </item>"
            : "<item android:drawable=\"" + type + "ic_launcher_foreground\"/>";
    EXPECT_LT(list.find(own), list.find("@drawable/badgewright_badge")) << list;
    for (size_t i = 0; i < std::size(kDensities); ++i) {
      const std::string badge = std::string("drawable-") + kDensities[i] + "/badgewright_badge.png";
      ASSERT_TRUE(after.count(badge)) << badge;
      // 108 dp at 1, 1.5, 2, 3 and 4 pixels a dp.
      EXPECT_EQ(platform::declaredSize(after.at(badge))->width, kLauncherEdges[i] * 9 / 4) << badge;
      EXPECT_EQ(after.count(std::string("drawable-") + kDensities[i] +
                            "/badgewright_badge_monochrome.png"),
                shape.monochrome ? 1u : 0u);
    }
    EXPECT_EQ(
        after.count("drawable-anydpi-v26/badgewright_layers_ic_launcher_round_foreground.xml"),
        shape.round ? 1u : 0u);
    // A monochrome layer is stacked as our copy of it with the badge's place cleared: its own
    // pictures cleared, or the layer drawn at each density (through the inset, the vector's
    // groups and clip path) and cleared.
    if (shape.monochrome) {
      const std::string mono = "drawable-anydpi-v26/badgewright_layers_ic_launcher_monochrome.xml";
      const std::map<std::string, platform::RasterImage> cleared = expectLabelShows(after, mono);
      EXPECT_EQ(cleared.size(), std::size(kDensities));
      EXPECT_LT(textOf(after.at(mono)).find("@drawable/badgewright_cleared_"),
                textOf(after.at(mono)).find("@drawable/badgewright_badge_monochrome"));
      for (const auto& [density, copy] : cleared) {
        SCOPED_TRACE(density);
        // Where the layer draws, away from the badge: (x, y) in dp and the alpha there.
        std::vector<std::tuple<double, double, int>> probes;
        if (shape.vectorForeground && !shape.inlineLayers)
          probes = {{30, 30, 255}, {30, 63, 0}, {30, 80, 255}, {10, 30, 0}, {54, 10, 0}};
        else if (shape.vectorForeground)  // the same inset by 16% on each side
          probes = {{30, 34, 255}, {30, 62, 0}, {30, 74, 255}, {20, 34, 0}, {54, 16, 0}};
        else if (shape.inlineLayers)  // a picture inset by 16%
          probes = {{20, 54, 255}, {30, 30, 255}, {12, 54, 0}, {54, 12, 0}};
        else
          probes = {{10, 10, 255}, {30, 54, 255}};
        for (const auto& [x, y, alpha] : probes)
          EXPECT_EQ(alphaAtDp(copy, x, y), alpha) << x << "," << y;
      }
    }
    if (haveAapt2()) {
      const Linked linked = linkResources({res});
      EXPECT_EQ(linked.status, 0) << linked.err;
      EXPECT_TRUE(foregroundIs(linked, "drawable/badgewright_layers_ic_launcher_foreground"))
          << linked.icon;
    }

    // Again: ours replaced, the same files as before.
    result = badgewright(job(res, res));
    ASSERT_EQ(result.status, 0) << result.err;
    const Tree again = testing_support::treeContents(res);
    EXPECT_EQ(oursIn(again), oursIn(after));
    for (const std::string& name : oursIn(after)) EXPECT_EQ(again.at(name), after.at(name)) << name;
    EXPECT_EQ(again.at("mipmap-anydpi-v26/ic_launcher.xml"),
              after.at("mipmap-anydpi-v26/ic_launcher.xml"));

    // An empty label takes ours away: the adaptive icons are as they were, and no folder of ours
    // is left.
    result = badgewright(job(res, res, ""));
    ASSERT_EQ(result.status, 0) << result.err;
    const Tree removed = testing_support::treeContents(res);
    EXPECT_TRUE(oursIn(removed).empty());
    for (const char* icon : {"ic_launcher", "ic_launcher_round"})
      if (before.count(std::string("mipmap-anydpi-v26/") + icon + ".xml")) {
        EXPECT_EQ(removed.at(std::string("mipmap-anydpi-v26/") + icon + ".xml"),
                  before.at(std::string("mipmap-anydpi-v26/") + icon + ".xml"));
      }
    EXPECT_EQ(removed.size(), before.size());
    EXPECT_FALSE(fs::exists(res + "/drawable-anydpi-v26"));
    EXPECT_FALSE(fs::exists(res + "/drawable-mdpi"));
    EXPECT_FALSE(fs::exists(res + "/drawable-mdpi-v26"));
  }
}

// The usual run: main's resources badged into the debug build type's, which override them file by
// file (same type, name and qualifiers): only the files that change are written there, and what
// the debug folder held already stays.
TEST(AndroidFolder, AMainResFolderBadgedIntoAnotherGivesOnlyWhatOverridesIt) {
  for (const Shape& shape :
       {Shape{"PNG layers", false, true, true, false},
        Shape{"inline insets around vectors", true, true, true, false, true}}) {
    SCOPED_TRACE(shape.name);
    TempDir dir;
    const std::string main = dir / "src/main/res", debug = dir / "src/debug/res";
    makeResFolder(main, shape);
    testing_support::putFile(debug + "/values/strings.xml",
                             bytesOf("<resources><string name=\"app_name\">App debug</string>"
                                     "</resources>\n"));
    testing_support::putFile(debug + "/drawable-anydpi-v26/badgewright_old_foreground.xml",
                             bytesOf("stale, from a run on an icon since renamed"));
    const Tree mainBefore = testing_support::treeContents(main);
    ProcessResult result = badgewright(job(main, debug));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(testing_support::treeContents(main), mainBefore);
    const Tree written = testing_support::treeContents(debug);
    std::set<std::string> names;
    for (const auto& [name, bytes] : written) names.insert(name);
    std::set<std::string> expected = {"values/strings.xml", "mipmap-anydpi-v26/ic_launcher.xml",
                                      "mipmap-anydpi-v26/ic_launcher_round.xml"};
    for (const char* density : kDensities) {
      for (const char* icon : {"ic_launcher.png", "ic_launcher_round.png"})
        expected.insert(std::string("mipmap-") + density + "/" + icon);
      for (const char* badge : {"badgewright_badge.png", "badgewright_badge_monochrome.png"})
        expected.insert(std::string("drawable-") + density + "/" + badge);
      // The picture layer's copies at its own densities; an inline layer's drawn for the
      // icon's folder at each density.
      if (!shape.inlineLayers)
        expected.insert(std::string("drawable-") + density +
                        "/badgewright_cleared_mipmap_ic_launcher_monochrome.png");
      else
        for (const char* icon : {"ic_launcher", "ic_launcher_round"})
          expected.insert(std::string("drawable-") + density + "-v26/badgewright_cleared_inline_" +
                          icon + "_monochrome.png");
    }
    for (const char* icon : {"ic_launcher", "ic_launcher_round"}) {
      for (const char* layer : {"foreground", "monochrome"})
        expected.insert(std::string("drawable-anydpi-v26/badgewright_layers_") + icon + "_" +
                        layer + ".xml");
      // Where an inline layer stacked below its cleared copy is kept.
      if (shape.inlineLayers)
        expected.insert(std::string("drawable-anydpi-v26/badgewright_inline_") + icon +
                        "_monochrome.xml");
    }
    EXPECT_EQ(names, expected);
    if (haveAapt2()) {
      const Linked linked = linkResources({main, debug});
      EXPECT_EQ(linked.status, 0) << linked.err;
      EXPECT_TRUE(foregroundIs(linked, "drawable/badgewright_layers_ic_launcher_foreground"))
          << linked.icon;
    }

    // Again, with another label: ours replaced, the icons as they were.
    result = badgewright(job(main, debug, "5"));
    ASSERT_EQ(result.status, 0) << result.err;
    const Tree again = testing_support::treeContents(debug);
    EXPECT_EQ(oursIn(again), oursIn(written));
    for (const char* icon : {"ic_launcher", "ic_launcher_round"}) {
      const std::string name = std::string("mipmap-anydpi-v26/") + icon + ".xml";
      EXPECT_EQ(again.at(name), written.at(name)) << name;
    }

    // An empty label: the debug folder's adaptive icons go, so main's show, and ours are gone.
    result = badgewright(job(main, debug, ""));
    ASSERT_EQ(result.status, 0) << result.err;
    const Tree removed = testing_support::treeContents(debug);
    EXPECT_TRUE(oursIn(removed).empty());
    EXPECT_FALSE(removed.count("mipmap-anydpi-v26/ic_launcher.xml"));
    EXPECT_FALSE(removed.count("mipmap-anydpi-v26/ic_launcher_round.xml"));
    EXPECT_EQ(removed.at("values/strings.xml"), written.at("values/strings.xml"));
    if (haveAapt2()) {
      const Linked linked = linkResources({main, debug});
      EXPECT_EQ(linked.status, 0) << linked.err;
      if (!shape.inlineLayers) {
        EXPECT_TRUE(foregroundIs(linked, "mipmap/ic_launcher_foreground")) << linked.icon;
      }
    }
  }
}

// Into a build type's folder, an adaptive icon the run leaves as it is (one with nothing to badge,
// or any with an empty label) is not written, so it never hides the build type's own icon of that
// name.
TEST(AndroidFolder, AnOverlayNeverWritesAnAdaptiveIconItDidNotChange) {
  TempDir dir;
  const std::string main = dir / "src/main/res", debug = dir / "src/debug/res";
  makeResFolder(main, {"", false, true, false, false});
  const auto icon = [](const std::string& background, const std::string& more) {
    return bytesOf(
        "<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\">"
        "<background android:drawable=\"" +
        background + "\"/>" + more + "</adaptive-icon>\n");
  };
  // Nothing to badge: no foreground, or one with no drawable.
  testing_support::putFile(main + "/mipmap-anydpi-v26/ic_banner.xml",
                           icon("@color/ic_launcher_background", ""));
  testing_support::putFile(main + "/mipmap-anydpi-v26/ic_shortcut.xml",
                           icon("@color/ic_launcher_background", "<foreground/>"));
  // The debug build type's own icons of those names.
  for (const char* name : {"ic_banner", "ic_shortcut"})
    testing_support::putFile(debug + "/mipmap-anydpi-v26/" + name + ".xml",
                             icon("@android:color/black", ""));
  const Tree debugBefore = testing_support::treeContents(debug);
  ProcessResult result = badgewright(job(main, debug));
  ASSERT_EQ(result.status, 0) << result.err;
  Tree after = testing_support::treeContents(debug);
  for (const char* name : {"mipmap-anydpi-v26/ic_banner.xml", "mipmap-anydpi-v26/ic_shortcut.xml"})
    EXPECT_EQ(after.at(name), debugBefore.at(name)) << name;
  EXPECT_NE(textOf(after.at("mipmap-anydpi-v26/ic_launcher.xml")).find("badgewright_layers_"),
            std::string::npos);

  // An empty label: main's icon goes from the debug folder (main's shows), debug's own stay.
  result = badgewright(job(main, debug, ""));
  ASSERT_EQ(result.status, 0) << result.err;
  after = testing_support::treeContents(debug);
  EXPECT_FALSE(after.count("mipmap-anydpi-v26/ic_launcher.xml"));
  for (const char* name : {"mipmap-anydpi-v26/ic_banner.xml", "mipmap-anydpi-v26/ic_shortcut.xml"})
    EXPECT_EQ(after.at(name), debugBefore.at(name)) << name;
  // A debug-only ic_launcher of its own is never replaced by main's unchanged one.
  testing_support::putFile(debug + "/mipmap-anydpi-v26/ic_launcher.xml",
                           icon("@android:color/black", ""));
  result = badgewright(job(main, debug, ""));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(testing_support::readBytes(debug + "/mipmap-anydpi-v26/ic_launcher.xml"),
            icon("@android:color/black", ""));
  if (haveAapt2()) {
    const Linked linked = linkResources({main, debug});
    EXPECT_EQ(linked.status, 0) << linked.err;
  }
}

// A Tauri 2 icon folder holds an Android resource folder and iOS pictures beside the desktop
// icons: only the Android folder's launcher icons are badged there, every iOS picture is.
TEST(AndroidFolder, AnAndroidFolderInsideAnAppIconFolderGetsAndroidsRules) {
  TempDir dir;
  const std::string icons = dir / "src-tauri/icons";
  for (const char* name : {"32x32.png", "64x64.png", "128x128.png", "128x128@2x.png", "icon.png",
                           "Square44x44Logo.png", "StoreLogo.png", "ios/AppIcon-20x20@1x.png",
                           "ios/AppIcon-512@2x.png"})
    testing_support::putFile(icons + "/" + name, png(64));
  testing_support::putFile(icons + "/icon.ico",
                           testing_support::readBytes(testing_support::sample("App.ico")));
  makeResFolder(icons + "/android", {"", false, true, true, false});
  const Tree before = testing_support::treeContents(icons);
  const ProcessResult result = badgewright(job(icons, dir / "badged"));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(testing_support::treeContents(icons), before);
  const Tree after = testing_support::treeContents(dir / "badged");
  for (const auto& [name, bytes] : before) {
    ASSERT_TRUE(after.count(name)) << name;
    const bool android = name.starts_with("android/");
    const bool androidIcon = android && (name.find("/ic_launcher.png") != std::string::npos ||
                                         name.find("/ic_launcher_round.png") != std::string::npos);
    if (name.ends_with(".png") && (!android || androidIcon)) {
      EXPECT_TRUE(hasBadge(after.at(name))) << name;
    } else if (!name.ends_with(".xml") && name != "icon.ico") {
      EXPECT_EQ(after.at(name), bytes) << name;
    }
  }
  // Two layer-lists for each of two icons, and for each density the badge, the monochrome badge
  // and the cleared monochrome layer.
  EXPECT_EQ(oursIn(after).size(), 4u + 3 * std::size(kDensities));
}

// Tauri 2's icons/android holds an adaptive icon's foreground pictures without the icon's
// document: a picture named as a foreground layer and sized as one (108 dp beside the 48 dp
// launcher icon of its density) gets the badge inside the 66 dp circle every launcher mask shows,
// as an adaptive icon's badge layer has it; a background picture sized so stays as it is; a
// picture only named like a layer is a launcher icon like any other.
TEST(AndroidFolder, LayerPicturesNoIconNamesAreKnownByNameAndSize) {
  TempDir dir;
  const std::string icons = dir / "src-tauri/icons", android = icons + "/android";
  testing_support::putFile(icons + "/32x32.png", png(32));
  // An opaque disc in the middle of a clear layer.
  const auto layer = [](int edge) {
    return testing_support::makePicture(edge, edge, [](int x, int y, int w, int) -> uint32_t {
      return std::hypot(x + 0.5 - w / 2.0, y + 0.5 - w / 2.0) < w * 0.3 ? 0xFF3C28C8u : 0u;
    });
  };
  for (size_t i = 0; i < std::size(kDensities); ++i) {
    const std::string folder = android + "/mipmap-" + kDensities[i] + "/";
    const int edge = kLauncherEdges[i];
    for (const char* name : {"ic_launcher.png", "ic_launcher_round.png"})
      testing_support::putFile(folder + name, png(edge));
    const platform::RasterImage foreground = layer(edge * 9 / 4);
    if (std::string(kDensities[i]) == "xxhdpi")
      testing_support::putFile(folder + "ic_launcher_foreground.webp",
                               *platform::encodeWebp(foreground, {true, true}));
    else
      testing_support::putFile(folder + "ic_launcher_foreground.png",
                               *platform::encodePng(foreground, edge * 9 / 4, edge * 9 / 4));
  }
  testing_support::putFile(android + "/mipmap-xxxhdpi/ic_launcher_background.png", png(432));
  testing_support::putFile(android + "/mipmap-mdpi/app_foreground.png", png(48));
  testing_support::putFile(android + "/values/ic_launcher_background.xml",
                           bytesOf("<resources><color name=\"ic_launcher_background\">#FFFFFF"
                                   "</color></resources>\n"));
  const Tree before = testing_support::treeContents(icons);
  ProcessResult result = badgewright(job(icons, icons));
  ASSERT_EQ(result.status, 0) << result.err;
  const Tree after = testing_support::treeContents(icons);
  for (size_t i = 0; i < std::size(kDensities); ++i) {
    const std::string folder = std::string("android/mipmap-") + kDensities[i] + "/";
    SCOPED_TRACE(folder);
    EXPECT_TRUE(hasBadge(after.at(folder + "ic_launcher.png")));
    const std::string name =
        folder + (std::string(kDensities[i]) == "xxhdpi" ? "ic_launcher_foreground.webp"
                                                         : "ic_launcher_foreground.png");
    EXPECT_EQ(platform::sniffFormat(after.at(name)), platform::sniffFormat(before.at(name)));
    const auto badged = platform::decodePicture(after.at(name));
    const auto own = platform::decodePicture(before.at(name));
    ASSERT_TRUE(badged && own);
    const int edge = own->width();
    ASSERT_EQ(badged->width(), edge);
    // Nothing changes outside the 66 dp circle; the badge's disc is in its colour.
    int outside = 0;
    const double safe = edge * 33.0 / 108;
    for (int y = 0; y < edge; ++y)
      for (int x = 0; x < edge; ++x)
        if (std::hypot(x + 0.5 - edge / 2.0, y + 0.5 - edge / 2.0) > safe) {
          const auto a = testing_support::pixelAt(*badged, x, y),
                     b = testing_support::pixelAt(*own, x, y);
          outside += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
        }
    EXPECT_EQ(outside, 0) << "pixels changed outside the 66 dp circle";
    const render::BadgeGeometry badge = render::adaptiveBadgeGeometry(edge);
    const testing_support::Rgba disc =
        testing_support::pixelAt(*badged, int(platform::midX(badge.disc) - badge.disc.width / 4),
                                 int(platform::midY(badge.disc) + badge.disc.width / 4));
    EXPECT_TRUE(disc.g > 230 && disc.r < 30 && disc.b < 30 && disc.a == 255)
        << disc.r << "," << disc.g << "," << disc.b << "," << disc.a;
  }
  EXPECT_EQ(after.at("android/mipmap-xxxhdpi/ic_launcher_background.png"),
            before.at("android/mipmap-xxxhdpi/ic_launcher_background.png"));
  EXPECT_TRUE(hasBadge(after.at("android/mipmap-mdpi/app_foreground.png")));
  EXPECT_TRUE(oursIn(after).empty());

  // An empty label in place leaves the layers as they are.
  const std::string xhdpi = android + "/mipmap-xhdpi/ic_launcher_foreground.png";
  testing_support::putFile(xhdpi, before.at("android/mipmap-xhdpi/ic_launcher_foreground.png"));
  result = badgewright(job(icons, icons, ""));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(testing_support::readBytes(xhdpi),
            before.at("android/mipmap-xhdpi/ic_launcher_foreground.png"));
}

// A run that cannot finish leaves the target as it was; an adaptive icon we cannot give a layer
// is told of, and left as it is.
TEST(AndroidFolder, FailuresLeaveTheTargetAsItWasAndLayersWithoutADrawableAreToldOf) {
  TempDir dir;
  const std::string res = dir / "res";
  makeResFolder(res, {"", false, false, false, false});
  // An icon whose foreground names a layer-list of ours that is not there.
  const std::string broken =
      "<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\">"
      "<foreground android:drawable=\"@drawable/badgewright_gone_foreground\"/></adaptive-icon>";
  testing_support::putFile(res + "/mipmap-anydpi-v26/gone.xml", bytesOf(broken));
  const Tree before = testing_support::treeContents(res);
  for (const std::string& output : {res, dir / "debug"}) {
    SCOPED_TRACE(output);
    const ProcessResult result = badgewright(job(res, output));
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err.rfind("could not load input: " + res +
                                   "/mipmap-anydpi-v26/gone.xml: its "
                                   "foreground names our badge layer, but ",
                               0),
              0u)
        << result.err;
    EXPECT_EQ(testing_support::treeContents(res), before);
    EXPECT_FALSE(fs::exists(dir / "debug"));
  }
  fs::remove(res + "/mipmap-anydpi-v26/gone.xml");

  const std::string empty =
      "<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\"><foreground>"
      "<!-- to come --></foreground></adaptive-icon>";
  testing_support::putFile(res + "/mipmap-anydpi-v26/empty.xml", bytesOf(empty));
  const ProcessResult result = badgewright(job(res, res));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, res +
                            "/mipmap-anydpi-v26/empty.xml: its foreground is neither named by a "
                            "reference nor drawn inline, so it has no badge\n");
  EXPECT_EQ(textOf(testing_support::readBytes(res + "/mipmap-anydpi-v26/empty.xml")), empty);
}

// The Android resource folders of real apps (when the collection is beside the project): every
// adaptive icon gets our layer, every monochrome layer (pictures and vectors alike) is cleared
// under the badge so the label shows, no layer picture changes, aapt2 links the result, a second
// run gives the same files and an empty label gives every document back byte for byte.
TEST(AndroidFolder, RealAppsResourceFolders) {
  const std::string folder = testing_support::sourceDir() + "/../shared/real-icons/android";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no collection of real icons at " << folder;
  for (const auto& app : fs::directory_iterator(folder)) {
    SCOPED_TRACE(app.path().filename().string());
    TempDir dir;
    // Folders of the user's own (the collection's are read-only), as a checkout has them.
    for (const auto& item : fs::recursive_directory_iterator(app.path() / "res")) {
      const fs::path to = fs::path(dir / "res") / fs::relative(item.path(), app.path() / "res");
      if (item.is_directory())
        fs::create_directories(to);
      else
        fs::copy_file(item.path(), to);
    }
    const Tree before = testing_support::treeContents(dir / "res");
    ProcessResult result = badgewright(job(dir / "res", dir / "res", "7"));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const Tree after = testing_support::treeContents(dir / "res");
    size_t icons = 0;
    for (const auto& [name, bytes] : before) {
      if (name.starts_with("mipmap-anydpi")) {
        ++icons;
        EXPECT_NE(textOf(after.at(name)).find("@drawable/badgewright_"), std::string::npos) << name;
        if (textOf(bytes).find("<monochrome") != std::string::npos) {
          const std::string icon =
              name.substr(name.find('/') + 1, name.size() - name.find('/') - 5);
          expectLabelShows(after, "drawable" + name.substr(6, name.find('/') - 6) +
                                      "/badgewright_layers_" + icon + "_monochrome.xml");
        }
      } else if (name.find("_foreground") != std::string::npos ||
                 name.find("_monochrome") != std::string::npos ||
                 name.find("_background") != std::string::npos) {
        EXPECT_EQ(after.at(name), bytes) << name;
      }
    }
    EXPECT_GT(icons, 0u);
    if (haveAapt2()) {
      const Linked linked = linkResources({dir / "res"});
      EXPECT_EQ(linked.status, 0) << linked.err;
      EXPECT_TRUE(foregroundIs(linked, "drawable/badgewright_layers_ic_launcher_foreground"))
          << linked.icon;
    }

    result = badgewright(job(dir / "res", dir / "res", "7"));
    ASSERT_EQ(result.status, 0) << result.err;
    const Tree again = testing_support::treeContents(dir / "res");
    EXPECT_EQ(oursIn(again), oursIn(after));
    for (const auto& [name, bytes] : after)
      if (name.ends_with(".xml") || name.find("badgewright_") != std::string::npos) {
        EXPECT_EQ(again.at(name), bytes) << name;
      }

    result = badgewright(job(dir / "res", dir / "res", ""));
    ASSERT_EQ(result.status, 0) << result.err;
    const Tree removed = testing_support::treeContents(dir / "res");
    EXPECT_TRUE(oursIn(removed).empty());
    EXPECT_EQ(removed.size(), before.size());
    for (const auto& [name, bytes] : before)
      if (name.ends_with(".xml")) {
        EXPECT_EQ(removed.at(name), bytes) << name;
      }
  }
}

// Pictures an adaptive icon draws from through an inline drawable or a drawable document that
// wraps them are layers, not launcher icons.
TEST(AndroidFolder, PicturesDrawnThroughWrappersAreLayersToo) {
  TempDir dir;
  const std::string res = dir / "res";
  makeResFolder(res, {"", false, false, false, false});
  testing_support::putFile(
      res + "/mipmap-anydpi-v26/wrapped.xml",
      bytesOf("<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\">"
              "<background android:drawable=\"@color/ic_launcher_background\"/><foreground "
              "android:drawable=\"@drawable/wrapper\"/></adaptive-icon>"));
  testing_support::putFile(res + "/drawable/wrapper.xml",
                           bytesOf("<inset xmlns:android=\"http://schemas.android.com/apk/res/"
                                   "android\" android:drawable=\"@mipmap/wrapped_layer\" "
                                   "android:inset=\"8dp\"/>"));
  testing_support::putFile(res + "/mipmap-hdpi/wrapped_layer.png", png(162));
  testing_support::putFile(
      res + "/mipmap-anydpi-v26/inline.xml",
      bytesOf("<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\">"
              "<foreground><inset android:drawable=\"@mipmap/inline_layer\" "
              "android:inset=\"8dp\"/></foreground></adaptive-icon>"));
  testing_support::putFile(res + "/mipmap-hdpi/inline_layer.png", png(162));
  const Tree before = testing_support::treeContents(res);
  const ProcessResult result = badgewright(job(res, res));
  ASSERT_EQ(result.status, 0) << result.err;
  const Tree after = testing_support::treeContents(res);
  for (const char* layer : {"mipmap-hdpi/wrapped_layer.png", "mipmap-hdpi/inline_layer.png"})
    EXPECT_EQ(after.at(layer), before.at(layer)) << layer;
  EXPECT_TRUE(hasBadge(after.at("mipmap-hdpi/ic_launcher.png")));
  EXPECT_NE(textOf(after.at("mipmap-anydpi-v26/wrapped.xml"))
                .find("@drawable/badgewright_layers_wrapped_foreground"),
            std::string::npos);
}

// A drawable naming the next in a chain far longer than any real icon's is refused with status 3,
// naming the chain, and without a call per link: the tool runs on a 64 KiB stack too (60,000 links
// overflowed the default 8 MiB one). A chain at the limit is followed to its end, whose picture is
// a layer, not a launcher icon.
TEST(AndroidFolder, ChainsOfDrawablesAreFollowedUpToALimit) {
#ifdef BADGEWRIGHT_SANITIZED
  const long smallStack = -1;  // the sanitizers' frames are larger than the tool's own
#else
  const long smallStack = 64 * 1024;
#endif
  const struct {
    int documents;      // drawable/a0.xml names a1 ... the last names @mipmap/chain_end
    std::string named;  // what a63.xml names when the chain is refused
  } cases[] = {{63, ""}, {64, "@mipmap/chain_end"}, {60000, "@drawable/a64"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.documents);
    TempDir dir;
    const std::string res = dir / "res", debug = dir / "debug";
    testing_support::putFile(
        res + "/mipmap-anydpi-v26/ic_launcher.xml",
        bytesOf("<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\">"
                "<background android:drawable=\"@color/bg\"/>"
                "<foreground android:drawable=\"@drawable/a0\"/></adaptive-icon>"));
    testing_support::putFile(res + "/mipmap-hdpi/chain_end.png", png(162));
    for (int i = 0; i < c.documents; ++i)
      testing_support::putFile(
          res + "/drawable/a" + std::to_string(i) + ".xml",
          bytesOf("<inset xmlns:android=\"http://schemas.android.com/apk/res/android\" "
                  "android:drawable=\"" +
                  (i + 1 < c.documents ? "@drawable/a" + std::to_string(i + 1)
                                       : std::string("@mipmap/chain_end")) +
                  "\" android:inset=\"1dp\"/>"));
    for (const long stack : {-1L, smallStack}) {
      SCOPED_TRACE(stack);
      testing_support::RunOptions options;
      options.stackBytes = stack;
      const ProcessResult result = badgewright(job(res, debug), options);
      if (c.named.empty()) {
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(fs::exists(debug + "/mipmap-anydpi-v26/ic_launcher.xml"));
        EXPECT_FALSE(fs::exists(debug + "/mipmap-hdpi/chain_end.png"));
        fs::remove_all(debug);
        continue;
      }
      EXPECT_EQ(result.status, 3);
      EXPECT_EQ(result.err, "could not load input: " + res +
                                "/mipmap-anydpi-v26/ic_launcher.xml: its drawables name one "
                                "another in a chain of more than 64 references (" +
                                res + "/drawable/a63.xml names " + c.named +
                                "); at most 64 are followed\n");
      EXPECT_FALSE(fs::exists(debug));
    }
  }
}

// An empty label puts every adaptive icon back byte for byte, however its layers are spelled: a
// picture monochrome layer named with "@+" (stacked as our cleared copy of it), another
// package's resource, and a resource named with its package.
TEST(AndroidFolder, AnEmptyLabelRestoresLayersAsTheyWereSpelled) {
  TempDir dir;
  const std::string res = dir / "res";
  const auto icon = [](const std::string& foreground, const std::string& monochrome) {
    return bytesOf(
        "<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\">\n"
        "  <background android:drawable=\"@mipmap/ic_launcher_background\"/>\n"
        "  <foreground android:drawable=\"" +
        foreground + "\"/>\n  <monochrome android:drawable=\"" + monochrome +
        "\"/>\n</adaptive-icon>\n");
  };
  testing_support::putFile(
      res + "/mipmap-anydpi-v26/ic_launcher.xml",
      icon("@+mipmap/ic_launcher_foreground", "@+mipmap/ic_launcher_monochrome"));
  testing_support::putFile(
      res + "/mipmap-anydpi-v26/ic_launcher_round.xml",
      icon("@com.example:mipmap/ic_launcher_foreground", "@android:mipmap/sym_def_app_icon"));
  testing_support::putFile(res + "/mipmap-anydpi-v26/ic_other.xml",
                           icon("@mipmap/ic_launcher_foreground", "@+drawable/mono"));
  for (const char* layer :
       {"mipmap-hdpi/ic_launcher_foreground.png", "mipmap-hdpi/ic_launcher_background.png",
        "mipmap-hdpi/ic_launcher_monochrome.png", "drawable-hdpi/mono.png"})
    testing_support::putFile(res + "/" + layer, png(162));
  const Tree before = testing_support::treeContents(res);

  ProcessResult result = badgewright(job(res, res));
  ASSERT_EQ(result.status, 0) << result.err;
  const Tree badged = testing_support::treeContents(res);
  EXPECT_NE(badged.at("mipmap-anydpi-v26/ic_launcher.xml"),
            before.at("mipmap-anydpi-v26/ic_launcher.xml"));
  EXPECT_NE(textOf(badged.at("drawable-anydpi-v26/badgewright_layers_ic_launcher_monochrome.xml"))
                .find("@drawable/badgewright_cleared_mipmap_ic_launcher_monochrome"),
            std::string::npos);
  EXPECT_NE(textOf(badged.at("drawable-anydpi-v26/badgewright_layers_ic_other_monochrome.xml"))
                .find("@drawable/badgewright_cleared_drawable_mono"),
            std::string::npos);

  result = badgewright(job(res, res, ""));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(testing_support::treeContents(res), before);
}

// Links in the output lead out of the copy that is swapped in: nothing is written through one, and
// the run fails with the target as it was.
TEST(AndroidFolder, NothingIsWrittenThroughALinkedFolder) {
  TempDir dir;
  const std::string res = dir / "res", outside = dir / "outside";
  makeResFolder(res, {"", false, true, false, false});
  fs::create_directories(outside);
  testing_support::putFile(outside + "/ic_launcher.png", png(72));
  fs::rename(res + "/drawable-hdpi", dir / "kept");
  fs::create_directory_symlink(outside, res + "/drawable-hdpi");
  const Tree before = testing_support::treeContents(res),
             away = testing_support::treeContents(outside);
  ProcessResult result = badgewright(job(res, res));
  EXPECT_EQ(result.status, 5);
  EXPECT_NE(result.err.find(" is not a folder, and a link is not written through"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(testing_support::treeContents(res), before);
  EXPECT_EQ(testing_support::treeContents(outside), away);

  // A debug folder whose mipmap-hdpi is a link.
  fs::remove(res + "/drawable-hdpi");
  fs::create_directories(dir / "debug");
  fs::create_directory_symlink(outside, dir / "debug/mipmap-hdpi");
  result = badgewright(job(res, dir / "debug"));
  EXPECT_EQ(result.status, 5) << result.err;
  EXPECT_EQ(testing_support::treeContents(outside), away);
}

// A failure names the output's path, never one in the scratch copy the run builds, which is gone
// when the message is read: in place, into a build type's folder, and for an Android folder inside
// a folder input. When an earlier item of that folder was badged, the output is named in words.
TEST(AndroidFolder, FailuresNameTheOutputsPathsNotTheScratchCopys) {
  TempDir dir;
  const std::string outside = dir / "outside";
  fs::create_directories(outside);
  const auto linkedDrawables = [&](const std::string& res) {
    fs::create_directories(res);
    fs::create_directory_symlink(outside, res + "/drawable-hdpi");
  };
  const std::string res = dir / "res", icons = dir / "icons", tauri = dir / "tauri";
  for (const std::string& folder : {res, icons + "/android", tauri + "/android"}) {
    makeResFolder(folder, {"", false, false, false, false});
    fs::remove_all(folder + "/drawable-hdpi");
    linkedDrawables(folder);
  }
  testing_support::putFile(tauri + "/32x32.png", png(32));  // badged before android/
  linkedDrawables(dir / "debug");
  const struct {
    std::string input, output, named;
  } cases[] = {
      {res, res, res + "/drawable-hdpi"},
      {res, dir / "debug", dir / "debug/drawable-hdpi"},
      {icons, dir / "badged", dir / "badged/android/drawable-hdpi"},
      {tauri, tauri, tauri + "/android/drawable-hdpi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " -> " + c.output);
    const ProcessResult result = badgewright(job(c.input, c.output));
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.err, "android write failed: " + c.named +
                              " is not a folder, and a link is not written through\n");
  }

  // A launcher picture that cannot be written: the picture's own run names it.
  const std::string main = dir / "main", folderInTheWay = dir / "in-the-way";
  makeResFolder(main, {"", false, false, false, false});
  fs::create_directories(folderInTheWay + "/mipmap-hdpi/ic_launcher.png");
  const ProcessResult result = badgewright(job(main, folderInTheWay));
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.err.rfind("png write failed: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find(folderInTheWay + "/mipmap-hdpi/ic_launcher.png"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find(platform::kScratchPrefix), std::string::npos) << result.err;
}

// Rerunning main into debug after main changed leaves debug as if it had been made from the new
// main: no adaptive icon naming what is gone, no second file of one resource.
TEST(AndroidFolder, RerunsIntoAnotherFolderFollowMain) {
  TempDir dir;
  const std::string main = dir / "app/src/main/res", debug = dir / "app/src/debug/res";
  makeResFolder(main, {"", false, true, true, false});
  // The build type's folder is not there yet.
  ProcessResult result = badgewright(job(main, debug));
  ASSERT_EQ(result.status, 0) << result.err;
  ASSERT_TRUE(fs::exists(debug + "/mipmap-anydpi-v26/ic_launcher_round.xml"));
  fs::remove(main + "/mipmap-anydpi-v26/ic_launcher_round.xml");
  for (const char* density : kDensities) {
    const std::string folder = main + "/mipmap-" + density;
    fs::remove(folder + "/ic_launcher_round.png");
    const auto picture =
        platform::decodePng(testing_support::readBytes(folder + "/ic_launcher.png"));
    testing_support::putFile(folder + "/ic_launcher.webp",
                             *platform::encodeWebp(*picture, {true, false}));
    fs::remove(folder + "/ic_launcher.png");
  }
  result = badgewright(job(main, debug, "4"));
  ASSERT_EQ(result.status, 0) << result.err;
  const Tree after = testing_support::treeContents(debug);
  EXPECT_FALSE(after.count("mipmap-anydpi-v26/ic_launcher_round.xml"));
  for (const char* density : kDensities) {
    const std::string folder = std::string("mipmap-") + density;
    EXPECT_TRUE(after.count(folder + "/ic_launcher.webp")) << folder;
    EXPECT_FALSE(after.count(folder + "/ic_launcher.png")) << folder;
  }
  if (haveAapt2()) {
    const Linked linked = linkResources({main, debug});
    EXPECT_EQ(linked.status, 0) << linked.err;
  }
}

}  // namespace

namespace {

// Each style's badge layers: every pixel they paint lies inside the 66 dp circle every launcher
// mask shows, at every density, in colour and monochrome, and aapt2 links the folder.
TEST(AndroidFolder, EveryStyleStaysInsideTheSafeCircle) {
  const Shape shape{"PNG layers, monochrome", false, true, false, false};
  const std::vector<std::vector<std::string>> styles = {
      {"--style", "pill"},
      {"--style", "ribbon"},
      {"--style", "banner"},
      {"--style", "round", "--position", "top-left"},
      {"--style", "banner", "--position", "top-right"}};
  for (const std::vector<std::string>& style : styles) {
    SCOPED_TRACE(style[1] + (style.size() > 2 ? " " + style[3] : ""));
    TempDir dir;
    const std::string res = dir / "res";
    makeResFolder(res, shape);
    std::vector<std::string> arguments = job(res, res, "1.4.2");
    arguments.insert(arguments.end(), style.begin(), style.end());
    const ProcessResult result = badgewright(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    const Tree after = testing_support::treeContents(res);
    for (const char* density : kDensities)
      for (const char* name : {"badgewright_badge.png", "badgewright_badge_monochrome.png"}) {
        const std::string path = std::string("drawable-") + density + "/" + name;
        ASSERT_TRUE(after.count(path)) << path;
        const auto layer = platform::decodePicture(after.at(path));
        ASSERT_TRUE(layer);
        const int edge = layer->width();
        const double safe = edge * 33.0 / 108;
        int outside = 0, painted = 0;
        for (int y = 0; y < edge; ++y)
          for (int x = 0; x < edge; ++x) {
            if (testing_support::pixelAt(*layer, x, y).a == 0) continue;
            ++painted;
            outside += std::hypot(x + 0.5 - edge / 2.0, y + 0.5 - edge / 2.0) > safe;
          }
        EXPECT_GT(painted, 0) << path;
        EXPECT_EQ(outside, 0) << path;
      }
    if (haveAapt2()) {
      const Linked linked = linkResources({res});
      EXPECT_EQ(linked.status, 0) << linked.err;
    }
  }
}

}  // namespace
