// The decisions a run over a resource folder takes from names and text alone, on folders held in
// memory: an earlier run's files found, what a write displaces, what the icons draw from, which
// layers get a badge and what is written for them, and which pictures are launcher icons.
#include "android/res_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "android/drawable_index.h"
#include "android/icon_plan.h"
#include "android/resources.h"

namespace {

using platform::ItemKind;

// A file of a folder held in memory: "<folder>/<name>", its text, and its kind.
struct File {
  // Split at its first slash into the folder, a subfolder of res, and the entry's name.
  std::string path;
  // Kept only for regular files; readText gives nothing for the others.
  std::string text = "";
  // kOther is how these tests stand for a link, kDirectory for a subfolder.
  ItemKind kind = ItemKind::kRegularFile;
};

// The folder "res" holding `files`, listed in name order as the disk's listing gives them.
android::ResFolder folderOf(const std::vector<File>& files) {
  // Folders built here carry no listing error; a test that needs one inserts it by hand.
  android::ResFolder res;
  res.root = "res";
  // Shared, so the readText lambda still finds the texts after the ResFolder returned here is
  // copied or moved.
  auto texts = std::make_shared<std::map<std::string, std::string>>();
  std::map<std::string, std::vector<android::ResEntry>> folders;
  for (const File& file : files) {
    const size_t slash = file.path.find('/');
    const std::string folder = file.path.substr(0, slash), name = file.path.substr(slash + 1);
    // The values folder is listed by name only, as readResFolder lists it, yet its files' text is
    // still kept, so drawableIndexOf can read colours from it.
    if (folder == "values")
      res.values.push_back(name);
    else
      folders[folder].push_back({name, file.kind});
    // Keyed as pathIn builds paths under the root res, so this file is found as
    // res/<folder>/<name>.
    if (file.kind == ItemKind::kRegularFile) (*texts)["res/" + file.path] = file.text;
  }
  // std::map visits folder names in sorted order, so drawable comes before drawable-v26 and
  // drawable-xxhdpi, the order the removal test expects.
  for (auto& [name, entries] : folders) {
    // Sorted by name byte by byte, so in drawable-v26 the subfolder ending _folder comes before
    // the link ending _link.xml, as 'f' precedes 'l'.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    res.folders.push_back({name, entries});
  }
  res.readText = [texts](const std::string& path) -> std::optional<std::string> {
    const auto found = texts->find(path);
    // A path never given, or that of a link or a directory, reads as nothing, like a missing or
    // unreadable document.
    if (found == texts->end()) return std::nullopt;
    return found->second;
  };
  return res;
}

// Binds the android prefix to Android's namespace, so the layers' android: attributes are read as
// Android's.
const std::string kOpen =
    "<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\">\n";

// An adaptive icon holding the given layer elements.
std::string icon(const std::string& layers) { return kOpen + layers + "</adaptive-icon>\n"; }

std::string layer(const std::string& role, const std::string& reference) {
  // A layer element of the given role naming its drawable by attribute, as opposed to holding it
  // inline.
  return "  <" + role + " android:drawable=\"" + reference + "\"/>\n";
}

// An inset of 16% around ic_glyph, a vector among the common files, used as a layer drawn inline.
const std::string kInset =
    "<inset xmlns:android=\"http://schemas.android.com/apk/res/android\" "
    "android:drawable=\"@drawable/ic_glyph\" android:inset=\"16%\"/>";

TEST(ResPlan, AnEarlierRunsFilesAreFoundByOurPrefixAndIconsNamingThemOnlyInAnOverlay) {
  // One icon text whose foreground names one of our lists, given to a regular file, a link and a
  // file with an upper-case suffix.
  const std::string naming = icon(layer("foreground", "@drawable/badgewright_layers_a_fg"));
  // ic_glyph.xml keeps drawable from going as a folder; drawable-v26 and drawable-xxhdpi hold only
  // ours and go after their entries; our picture in a mipmap folder stays, as mipmap folders lose
  // only icons; list.xml names ours but is a layer-list, and the round icon names nothing of ours.
  const std::vector<File> files = {
      {"drawable/badgewright_badge.png"},
      {"drawable/ic_glyph.xml"},
      {"drawable-xxhdpi/badgewright_badge.png"},
      {"drawable-xxhdpi/badgewright_cleared_mipmap_mono.png"},
      {"drawable-v26/badgewright_link.xml", "", ItemKind::kOther},
      {"drawable-v26/badgewright_folder", "", ItemKind::kDirectory},
      {"mipmap-anydpi-v26/badgewright_stray.png"},
      {"mipmap-anydpi-v26/ic_launcher.xml", naming},
      {"mipmap-anydpi-v26/ic_launcher_round.xml",
       icon(layer("foreground", "@mipmap/ic_launcher_foreground"))},
      {"mipmap-anydpi-v26/list.xml",
       "<layer-list><item android:drawable=\"@drawable/badgewright_badge\"/></layer-list>"},
      {"mipmap-anydpi-v26/linked.xml", naming, ItemKind::kOther},
      {"mipmap-anydpi-v26/upper.XML", naming},
  };
  // Folders in name order, each one's entries in name order, then the folder when it held only
  // ours.
  const std::vector<std::string> inPlace = {
      "res/drawable/badgewright_badge.png",
      "res/drawable-v26/badgewright_folder",
      "res/drawable-v26/badgewright_link.xml",
      "res/drawable-v26",
      "res/drawable-xxhdpi/badgewright_badge.png",
      "res/drawable-xxhdpi/badgewright_cleared_mipmap_mono.png",
      "res/drawable-xxhdpi",
  };
  // An overlay also drops the icons naming ours: the regular file and the .XML one, but not the
  // link.
  std::vector<std::string> overlay = inPlace;
  overlay.push_back("res/mipmap-anydpi-v26/ic_launcher.xml");
  overlay.push_back("res/mipmap-anydpi-v26/upper.XML");
  for (const auto& [overrides, expected] : {std::pair{false, inPlace}, std::pair{true, overlay}}) {
    SCOPED_TRACE(overrides ? "overlay" : "in place");
    const android::Removal removal = android::earlierRunFiles(folderOf(files), overrides);
    EXPECT_EQ(removal.paths, expected);
    EXPECT_FALSE(removal.error);
  }

  // A folder that cannot be listed stops the removal after what came before it.
  android::ResFolder unreadable = folderOf(files);
  // Inserted second, after drawable, so only drawable's entry comes before the stop, and no mipmap
  // icon is reached although overrides is set.
  unreadable.folders.insert(unreadable.folders.begin() + 1,
                            {"drawable-hdpi", {}, IconError{"os", 13, "denied"}});
  const android::Removal stopped = android::earlierRunFiles(unreadable, true);
  EXPECT_EQ(stopped.paths, std::vector<std::string>{"res/drawable/badgewright_badge.png"});
  ASSERT_TRUE(stopped.error);
  EXPECT_EQ(stopped.error->description, "denied");
}

TEST(ResPlan, AWriteDisplacesALinkAtItsPlaceAndInAnOverlayTheResourcesOtherFiles) {
  // At the resource ic_launcher: a directory, a link at ic_launcher.png, a regular webp and a link
  // at the xml, and beside them the round icon, another resource.
  const std::vector<android::ResEntry> entries = {
      {"ic_launcher", ItemKind::kDirectory},
      {"ic_launcher.png", ItemKind::kOther},
      {"ic_launcher.webp", ItemKind::kRegularFile},
      {"ic_launcher.xml", ItemKind::kOther},
      {"ic_launcher_round.png", ItemKind::kRegularFile},
  };
  struct Case {
    const char* file;
    bool overrides;
    std::vector<std::string> displaced;
  };
  // Writing ic_launcher.png in place displaces only the link at its place; as an overlay also the
  // same resource's webp and xml, never the directory or ic_launcher_round.png. A regular file at
  // the written name is never listed, so the webp written in place displaces nothing.
  const Case cases[] = {
      {"ic_launcher.png", false, {"ic_launcher.png"}},
      {"ic_launcher.png", true, {"ic_launcher.png", "ic_launcher.webp", "ic_launcher.xml"}},
      {"ic_launcher.webp", false, {}},
      {"ic_launcher.webp", true, {"ic_launcher.png", "ic_launcher.xml"}},
      {"ic_launcher_round.png", true, {}},
      {"other.png", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.overrides ? " overlay" : " in place"));
    EXPECT_EQ(android::displacedBy(entries, c.file, c.overrides), c.displaced);
  }
}

TEST(ResPlan, TheIconsReferencesAreFollowedThroughDocumentsOfEitherFolderType) {
  // A chain across folder types: a drawable document names a mipmap layer-list, which names a
  // picture with no document and one of Android's own; our own layer-list names ic_hidden, which
  // is never reached.
  const std::vector<File> files = {
      {"drawable/ic_inset.xml",
       "<inset xmlns:android=\"http://schemas.android.com/apk/res/"
       "android\" android:drawable=\"@mipmap/ic_list\"/>"},
      {"mipmap-anydpi/ic_list.xml",
       "<layer-list xmlns:android=\"http://schemas.android.com/apk/res/android\"><item "
       "android:drawable=\"@drawable/ic_picture\"/><item "
       "android:drawable=\"@android:drawable/star\"/></layer-list>"},
      {"drawable-hdpi/ic_picture.png"},
      {"drawable/badgewright_layers_x.xml",
       "<layer-list xmlns:android=\"http://schemas.android.com/apk/res/android\"><item "
       "android:drawable=\"@drawable/ic_hidden\"/></layer-list>"},
  };
  struct Case {
    const char* reference;
    std::set<std::string> reached;
  };
  // A picture's name is reached but leads no further; our documents are reached by name but not
  // read; Android's own drawables and theme attributes name nothing of the folder.
  const Case cases[] = {
      {"@drawable/ic_inset", {"ic_inset", "ic_list", "ic_picture"}},
      {"@mipmap/ic_list", {"ic_list", "ic_picture"}},
      {"@drawable/ic_picture", {"ic_picture"}},
      {"@drawable/badgewright_layers_x", {"badgewright_layers_x"}},  // ours are not followed
      {"@android:drawable/star", {}},
      {"?attr/icon", {}},
  };
  const android::ResFolder res = folderOf(files);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    // A fresh graph for each case, as reached carries over between calls.
    android::ReferenceGraph graph = android::referenceGraphOf(res);
    // No case here is refused; each chain is short.
    EXPECT_FALSE(android::addReference(graph, res, c.reference));
    EXPECT_EQ(graph.reached, c.reached);
  }
}

TEST(ResPlan, AChainOfReferencesIsFollowedToItsLimitAndRefusedBeyondIt) {
  // Once at the limit and once one past it.
  for (const int length : {android::kMaxReferenceChain, android::kMaxReferenceChain + 1}) {
    SCOPED_TRACE(length);
    // d1 names d2, ... up to d<length>: the icon's reference is the first of `length`.
    std::vector<File> files;
    // Documents d1 to d<length-1>, each an inset naming the next; d<length> has no document, so
    // the chain ends at it.
    for (int i = 1; i < length; ++i)
      files.push_back({"drawable/d" + std::to_string(i) + ".xml",
                       "<inset xmlns:android=\"http://schemas.android.com/apk/res/android\" "
                       "android:drawable=\"@drawable/d" +
                           std::to_string(i + 1) + "\"/>"});
    const android::ResFolder res = folderOf(files);
    android::ReferenceGraph graph = android::referenceGraphOf(res);
    const std::optional<std::string> refused = android::addReference(graph, res, "@drawable/d1");
    // At the limit the icon's reference is chain 1 and d<length> chain kMaxReferenceChain, so all
    // length names are reached without refusal.
    if (length == android::kMaxReferenceChain) {
      EXPECT_FALSE(refused);
      EXPECT_EQ(graph.reached.size(), size_t(length));
    } else {
      // One further, d<length-1> sits at chain kMaxReferenceChain and names a new resource, so the
      // refusal names that document and its reference.
      ASSERT_TRUE(refused);
      EXPECT_NE(refused->find("res/drawable/d" + std::to_string(length - 1) +
                              ".xml names @drawable/d" + std::to_string(length)),
                std::string::npos)
          << *refused;
    }
  }
}

// A run's edit of one icon as a caller makes it: each monochrome layer's cleared copy made when
// `clearedMade`, the files written in order, and the icon's new text ("" when unchanged).
struct IconRun {
  // Nothing when the file is no adaptive icon; a plan with a refusal reason stops the run there.
  std::optional<android::IconPlan> plan;
  std::vector<android::OurFile> files;
  // The plan's warnings, then each layer's edit warning, each ended by a newline so the test can
  // count them.
  std::string warnings;
  // Empty both when editedIcon gives nothing and when the run stopped at the plan.
  std::string edited;
};

IconRun runOn(const android::ResFolder& res, const std::string& file, bool badged,
              bool clearedMade) {
  IconRun run;
  // A fresh graph from the folder as given, so a second run on the first run's output sees our
  // files.
  android::ReferenceGraph graph = android::referenceGraphOf(res);
  run.plan = android::planIcon(res, "mipmap-anydpi-v26", file, graph, badged);
  // Refused or no plan: nothing is edited or written.
  if (!run.plan || !run.plan->refused.empty()) return run;
  for (const std::string& warning : run.plan->warnings) run.warnings += warning + "\n";
  std::vector<std::string> references;
  for (const android::LayerPlan& layer : run.plan->layers) {
    // The last argument is the reason text that the second case expects in parentheses in its
    // warning.
    android::LayerEdit edit = android::editLayer(*run.plan, layer, clearedMade, "no vector");
    run.files.insert(run.files.end(), edit.files.begin(), edit.files.end());
    if (!edit.warning.empty()) run.warnings += edit.warning + "\n";
    // One reference per planned layer, in plan order, which editedIcon puts into the icon.
    references.push_back(edit.reference);
  }
  // editedIcon gives nothing when the icon is to stay as it is, kept here as an empty string.
  run.edited = android::editedIcon(*run.plan, references).value_or("");
  return run;
}

TEST(ResPlan, AnIconsLayersGetOurListsAndASecondRunFindsTheIconAsItWas) {
  // One icon run twice, first on a source folder and then on that run's output.
  struct Case {
    const char* name;
    std::string icon;
    bool clearedMade;
    // What the plan holds: for each layer that gets a badge, "<role>:<reference or inline>",
    // and the monochrome layer's cleared copy as "cleared:<name>:<pictures>" or "cleared:none".
    std::vector<std::string> layers;
    std::vector<std::string> written;   // "<folder>/<file>"
    std::vector<std::string> warnings;  // a piece of each warning, in order
  };
  // The colour background is not among the planned layers. A named picture's cleared copy takes
  // the hdpi png and the xxhdpi webp, not the xxhdpi link or ic_mono_other, another resource; a
  // vector document's copy lists the document itself, an inline one's lists nothing, and Android's
  // own layer gets none. An inline monochrome is written as its own document before its list only
  // when its copy is made. A reference with a space gets no list and a warning.
  const Case cases[] = {
      {"named layers, the monochrome a picture",
       icon(layer("background", "@color/bg") + layer("foreground", "@mipmap/ic_fg") +
            layer("monochrome", "@mipmap/ic_mono")),
       true,
       {"foreground:@mipmap/ic_fg", "monochrome:@mipmap/ic_mono",
        "cleared:badgewright_cleared_mipmap_ic_mono:res/mipmap-hdpi/ic_mono.png>drawable-hdpi,"
        "res/mipmap-xxhdpi/ic_mono.webp>drawable-xxhdpi"},
       {"drawable-anydpi-v26/badgewright_layers_ic_launcher_foreground.xml",
        "drawable-anydpi-v26/badgewright_layers_ic_launcher_monochrome.xml"},
       {}},
      {"a monochrome layer that cannot be drawn",
       icon(layer("foreground", "@drawable/ic_vector") +
            layer("monochrome", "@drawable/ic_vector")),
       false,
       {"foreground:@drawable/ic_vector", "monochrome:@drawable/ic_vector",
        "cleared:badgewright_cleared_drawable_ic_vector:res/drawable/ic_vector.xml>drawable"},
       {"drawable-anydpi-v26/badgewright_layers_ic_launcher_foreground.xml",
        "drawable-anydpi-v26/badgewright_layers_ic_launcher_monochrome.xml"},
       {"its monochrome layer cannot be drawn here (no vector)"}},
      {"a monochrome layer of Android's own",
       icon(layer("foreground", "@mipmap/ic_fg") +
            layer("monochrome", "@android:drawable/sym_def_app_icon")),
       true,
       {"foreground:@mipmap/ic_fg", "monochrome:@android:drawable/sym_def_app_icon",
        "cleared:none"},
       {"drawable-anydpi-v26/badgewright_layers_ic_launcher_foreground.xml",
        "drawable-anydpi-v26/badgewright_layers_ic_launcher_monochrome.xml"},
       {"its monochrome layer is no picture or drawable in this folder"}},
      {"layers drawn inline, the monochrome's copy made",
       icon("  <foreground>" + kInset + "</foreground>\n  <monochrome>\n    " + kInset +
            "\n  </monochrome>\n"),
       true,
       {"foreground:inline", "monochrome:inline",
        "cleared:badgewright_cleared_inline_ic_launcher_monochrome:"},
       {"drawable-anydpi-v26/badgewright_layers_ic_launcher_foreground.xml",
        "drawable-anydpi-v26/badgewright_inline_ic_launcher_monochrome.xml",
        "drawable-anydpi-v26/badgewright_layers_ic_launcher_monochrome.xml"},
       {}},
      {"layers drawn inline, the monochrome's copy not made",
       icon("  <foreground>" + kInset + "</foreground>\n  <monochrome>" + kInset +
            "</monochrome>\n"),
       false,
       {"foreground:inline", "monochrome:inline",
        "cleared:badgewright_cleared_inline_ic_launcher_monochrome:"},
       {"drawable-anydpi-v26/badgewright_layers_ic_launcher_foreground.xml",
        "drawable-anydpi-v26/badgewright_layers_ic_launcher_monochrome.xml"},
       {"its monochrome layer cannot be drawn here"}},
      {"a foreground neither named nor drawn inline",
       icon(layer("foreground", "@drawable/a b") + layer("monochrome", "@mipmap/ic_mono")),
       false,
       {"monochrome:@mipmap/ic_mono",
        "cleared:badgewright_cleared_mipmap_ic_mono:res/mipmap-hdpi/ic_mono.png>drawable-hdpi,"
        "res/mipmap-xxhdpi/ic_mono.webp>drawable-xxhdpi"},
       {"drawable-anydpi-v26/badgewright_layers_ic_launcher_monochrome.xml"},
       {"its foreground is neither named by a reference nor drawn inline",
        "its monochrome layer cannot be drawn here"}},
  };
  // Shared by every case: ic_mono at two densities with its xxhdpi png a link, a picture of
  // another resource, and two vectors, ic_vector named by layers and ic_glyph drawn by kInset.
  const std::vector<File> common = {
      {"mipmap-hdpi/ic_mono.png"},
      {"mipmap-hdpi/ic_mono_other.png"},
      {"mipmap-xxhdpi/ic_mono.webp"},
      {"mipmap-xxhdpi/ic_mono.png", "", ItemKind::kOther},
      {"drawable/ic_vector.xml", "<vector/>"},
      {"drawable/ic_glyph.xml", "<vector/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<File> files = common;
    // The icon goes last, so output.back() below is its entry.
    files.push_back({"mipmap-anydpi-v26/ic_launcher.xml", c.icon});
    const android::ResFolder source = folderOf(files);
    // A badged first run, with the monochrome's cleared copy made or not as the case says.
    const IconRun first = runOn(source, "ic_launcher.xml", true, c.clearedMade);
    ASSERT_TRUE(first.plan);
    ASSERT_EQ(first.plan->refused, "");
    EXPECT_EQ(first.plan->path, "res/mipmap-anydpi-v26/ic_launcher.xml");
    std::vector<std::string> layers;
    for (const android::LayerPlan& planned : first.plan->layers) {
      // An empty reference marks a layer drawn inline.
      layers.push_back(std::string(planned.monochrome ? "monochrome:" : "foreground:") +
                       (planned.reference.empty() ? "inline" : planned.reference));
      // Only a monochrome layer has a cleared copy planned.
      if (!planned.monochrome) {
        EXPECT_FALSE(planned.cleared);
        continue;
      }
      std::string cleared = "cleared:none";
      if (planned.cleared) {
        cleared = "cleared:" + planned.cleared->name + ":";
        for (const auto& picture : planned.cleared->pictures)
          cleared += (cleared.back() == ':' ? "" : ",") + picture.from + ">" + picture.folder;
        // Every planned copy gets the same five density folders, each qualified -v26, whatever its
        // source.
        EXPECT_EQ(planned.cleared->densityFolders,
                  (std::vector<std::string>{"drawable-mdpi-v26", "drawable-hdpi-v26",
                                            "drawable-xhdpi-v26", "drawable-xxhdpi-v26",
                                            "drawable-xxxhdpi-v26"}));
      }
      layers.push_back(cleared);
    }
    EXPECT_EQ(layers, c.layers);
    std::vector<std::string> written;
    for (const android::OurFile& file : first.files)
      written.push_back(file.folder + "/" + file.file);
    EXPECT_EQ(written, c.written);
    size_t at = 0;
    for (const std::string& piece : c.warnings) {
      // Each piece is searched for from where the previous one was found, so the warnings' order
      // is checked too.
      at = first.warnings.find(piece, at);
      ASSERT_NE(at, std::string::npos) << piece << " in " << first.warnings;
    }
    // One newline per warning, so a warning beyond the expected pieces fails here.
    EXPECT_EQ(std::count(first.warnings.begin(), first.warnings.end(), '\n'),
              std::ptrdiff_t(c.warnings.size()));
    ASSERT_NE(first.edited, "");
    for (const std::string& file : written) {
      // The file name without its folder and .xml: for drawable/x.xml, with the slash at 8 and
      // size 14, the substring from 9 of length 14-8-5 = 1 is x.
      const std::string name = file.substr(file.find('/') + 1, file.size() - file.find('/') - 5);
      // Only the lists must be named by the edited icon; other files written, such as an inline
      // layer's document, are not checked here.
      if (name.starts_with("badgewright_layers_")) {
        EXPECT_NE(first.edited.find("@drawable/" + name), std::string::npos) << name;
      }
    }

    // The first run's output as the source of a second: the icon is found as it was, and comes
    // out as the first run wrote it, so it is not written again; with an empty label the icon
    // as it was is written back.
    std::vector<File> output = files;
    // The icon replaced by the first run's edit and every file it wrote added, as the first run
    // leaves the folder.
    output.back().text = first.edited;
    for (const android::OurFile& file : first.files)
      output.push_back({file.folder + "/" + file.file, file.text});
    const android::ResFolder again = folderOf(output);
    const IconRun second = runOn(again, "ic_launcher.xml", true, c.clearedMade);
    ASSERT_TRUE(second.plan);
    ASSERT_EQ(second.plan->refused, "");
    // The second plan recovers, from our lists, the icon as it was before any run.
    EXPECT_EQ(second.plan->original, c.icon);
    // The output already holds what a badged run would write, so the icon is left as it is.
    EXPECT_EQ(second.edited, "");
    ASSERT_EQ(second.files.size(), first.files.size());
    // Our files come out byte for byte as the first run wrote them.
    for (size_t i = 0; i < first.files.size(); ++i)
      EXPECT_EQ(second.files[i].text, first.files[i].text) << first.files[i].file;
    // Unbadged on the output: no layer is planned and the icon is written back as it was before
    // the first run.
    const IconRun plain = runOn(again, "ic_launcher.xml", false, false);
    ASSERT_TRUE(plain.plan);
    EXPECT_TRUE(plain.plan->layers.empty());
    EXPECT_EQ(plain.edited, c.icon);
    // Nor does an empty label change an icon no run has edited.
    EXPECT_EQ(runOn(source, "ic_launcher.xml", false, false).edited, "");
  }
}

TEST(ResPlan, AnIconIsRefusedWhenOurListsItNamesAreGoneOrItsDrawablesChainTooFar) {
  // An icon whose foreground names our list, in a folder where that list may be missing or wrong.
  const std::string ours =
      icon(layer("foreground", "@drawable/badgewright_layers_ic_launcher_foreground"));
  struct Case {
    const char* name;
    std::vector<File> files;
    const char* refused;  // a piece of the reason; "" for no adaptive icon at all
  };
  // d1 to dN with N at kMaxReferenceChain, each naming the next, so dN at chain N names d(N+1) and
  // the icon is refused.
  std::vector<File> chain;
  for (int i = 1; i <= android::kMaxReferenceChain; ++i)
    chain.push_back({"drawable/d" + std::to_string(i) + ".xml",
                     "<inset xmlns:android=\"http://schemas.android.com/apk/res/android\" "
                     "android:drawable=\"@drawable/d" +
                         std::to_string(i + 1) + "\"/>"});
  chain.push_back({"mipmap-anydpi-v26/ic_launcher.xml", icon(layer("foreground", "@drawable/d1"))});
  // A missing list, a list that is a vector rather than ours, a chain one too long, and a
  // layer-list in a mipmap folder, which is no adaptive icon and gets no plan.
  const Case cases[] = {
      {"our list is gone",
       {{"mipmap-anydpi-v26/ic_launcher.xml", ours}},
       "its foreground names our badge layer, but "
       "res/drawable-anydpi-v26/badgewright_layers_ic_launcher_foreground.xml is missing"},
      {"our list is no layer-list",
       {{"mipmap-anydpi-v26/ic_launcher.xml", ours},
        {"drawable-anydpi-v26/badgewright_layers_ic_launcher_foreground.xml", "<vector/>"}},
       "is missing or is not our layer-list"},
      {"a chain too long", chain, "in a chain of more than"},
      {"a layer-list in a mipmap folder",
       {{"mipmap-anydpi-v26/ic_launcher.xml",
         "<layer-list><item android:drawable=\"@drawable/x\"/></layer-list>"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IconRun run = runOn(folderOf(c.files), "ic_launcher.xml", true, true);
    // An empty piece stands for no adaptive icon at all: no plan.
    if (*c.refused == '\0') {
      EXPECT_FALSE(run.plan);
      continue;
    }
    ASSERT_TRUE(run.plan);
    EXPECT_NE(run.plan->refused.find(c.refused), std::string::npos) << run.plan->refused;
    // A refused icon plans no layers.
    EXPECT_TRUE(run.plan->layers.empty());
  }
}

TEST(ResPlan, PicturesAreLauncherIconsButTheLayersNoIconNamesKnownByNameAndSize) {
  using android::PictureRole;
  struct Case {
    const char* name;
    std::vector<android::MipmapPicture> pictures;
    std::vector<PictureRole> roles;
  };
  // At xxxhdpi the 192 px launcher icon is 48 dp at 4 px a dp and 432 px is 108 dp at that scale,
  // so both layer-named pictures there are layers; the hdpi foreground of 432 px has no launcher
  // icon beside it and is judged by hdpi's 1.5 px a dp, where 108 dp is 162 px, so it is a
  // launcher icon. At xxhdpi, 3 px a dp, 324 px fits 108 dp and 300 does not; the unqualified
  // mipmap folder's 108 px picture is a launcher icon.
  const Case cases[] = {
      {"layers beside 48 dp icons",
       {{"mipmap-xxxhdpi", "ic_launcher.png", 192},
        {"mipmap-xxxhdpi", "ic_launcher_foreground.png", 432},
        {"mipmap-xxxhdpi", "ic_launcher_background.webp", 432},
        {"mipmap-hdpi", "ic_launcher_foreground.png", 432}},
       {PictureRole::kLauncher, PictureRole::kForegroundLayer, PictureRole::kBackgroundLayer,
        PictureRole::kLauncher}},
      {"a layer's size against its own folder's icons only",
       {{"mipmap-hdpi", "ic_launcher.png", 72},
        {"mipmap-hdpi", "ic_launcher_foreground.png", 162},
        {"mipmap-hdpi", "app_foreground.png", 163},
        {"mipmap-hdpi", "app_foreground.webp", 162}},
       {PictureRole::kLauncher, PictureRole::kForegroundLayer, PictureRole::kForegroundLayer,
        PictureRole::kLauncher}},
      {"no launcher icon beside: the folder's density",
       {{"mipmap-xxhdpi", "ic_launcher_foreground.png", 324},
        {"mipmap-xxhdpi", "ic_launcher_background.png", 300},
        {"mipmap", "ic_launcher_foreground.png", 108}},
       {PictureRole::kForegroundLayer, PictureRole::kLauncher, PictureRole::kLauncher}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(android::pictureRoles(c.pictures), c.roles);
  }

  // A graph made by hand in which the icons reached ic_launcher_foreground.
  android::ReferenceGraph graph;
  graph.reached = {"ic_launcher_foreground"};
  // A reached name or our prefix rules a picture out whatever its extension; an unreached name
  // such as the round icon may be a launcher icon.
  for (const auto& [file, may] :
       {std::pair{"ic_launcher.png", true}, std::pair{"ic_launcher_foreground.png", false},
        std::pair{"ic_launcher_foreground.webp", false}, std::pair{"badgewright_badge.png", false},
        std::pair{"ic_launcher_round.png", true}})
    EXPECT_EQ(android::mayBeLauncherPicture(graph, file), may) << file;
}

TEST(ResPlan, ALayersDrawableIsTheDocumentOfTheHighestVersionElseThePictureForTheDensity) {
  // ic_doc as documents in drawable, drawable-v24 and drawable-night-v26 and as a v24 picture;
  // ic_pic as pictures at mdpi, xhdpi and xxxhdpi only, beside our cleared copy and a link at
  // hdpi; and bg defined twice.
  const android::ResFolder res = folderOf({
      {"drawable/ic_doc.xml", "<vector/>"},
      {"drawable-v24/ic_doc.xml", "<vector/>"},
      {"drawable-v24/ic_doc.png"},
      {"drawable-night-v26/ic_doc.xml", "<vector/>"},
      {"mipmap-mdpi/ic_pic.png"},
      {"mipmap-xhdpi/ic_pic.png"},
      {"mipmap-xxxhdpi/ic_pic.png"},
      {"mipmap-hdpi/badgewright_cleared_mipmap_ic_pic.png"},
      {"mipmap-hdpi/ic_link.png", "", ItemKind::kOther},
      {"values/colors.xml",
       "<resources><color name=\"bg\">#112233</color><color name=\"bg\">#445566</color>"
       "</resources>"},
  });
  const android::DrawableIndex index = android::drawableIndexOf(res);
  struct Case {
    const char* reference;
    int dpi;
    const char* path;  // nullptr: nothing
  };
  // The v24 document is chosen over the unversioned one, the night v26 one and the v24 picture.
  // For ic_pic at 160 dpi the mdpi picture; at 240 the xhdpi one, as hdpi holds only ours and a
  // link; at 480 the xxxhdpi one, as there is no xxhdpi; at 700, past every density, still
  // xxxhdpi. A mipmap picture is not found as a drawable, and ours, links and Android's own give
  // nothing.
  const Case cases[] = {
      {"@drawable/ic_doc", 480, "res/drawable-v24/ic_doc.xml"},
      {"@mipmap/ic_pic", 160, "res/mipmap-mdpi/ic_pic.png"},
      {"@mipmap/ic_pic", 240, "res/mipmap-xhdpi/ic_pic.png"},
      {"@mipmap/ic_pic", 480, "res/mipmap-xxxhdpi/ic_pic.png"},
      {"@mipmap/ic_pic", 700, "res/mipmap-xxxhdpi/ic_pic.png"},
      {"@drawable/ic_pic", 160, nullptr},
      {"@mipmap/badgewright_cleared_mipmap_ic_pic", 240, nullptr},
      {"@mipmap/ic_link", 240, nullptr},
      {"@android:drawable/star", 160, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reference) + " at " + std::to_string(c.dpi));
    // A pointer into the index, or nullptr when nothing is chosen.
    const android::DrawableFile* chosen = android::chooseDrawable(index, c.reference, c.dpi);
    if (!c.path) {
      EXPECT_EQ(chosen, nullptr);
      continue;
    }
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->path, c.path);
  }
  // Of the two definitions of bg the first is kept.
  EXPECT_EQ(index.colors, (std::map<std::string, std::string>{{"bg", "#112233"}}));
}

}  // namespace
