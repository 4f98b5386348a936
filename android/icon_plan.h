#pragma once
// The edit of one adaptive icon of a resource folder, worked out from the folder's text: which of
// its layers get a badge, the copies of a monochrome layer the caller draws with the badge's place
// cleared, our layer-lists, and the icon's edited text.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "android/reference_graph.h"
#include "android/res_folder.h"

namespace android {

// A document of ours to write: its folder (under the output's root), file name and text.
struct OurFile {
  std::string folder, file, text;
};

// Our copy of a monochrome layer with the badge's place cleared, named `name`: made from the
// layer's own pictures where it has any the caller takes (each copy, as PNG, in the drawable folder
// of the picture's qualifiers), else drawn from the layer's text at each of kDensities (into
// `densityFolders`, one each).
struct ClearedCopy {
  struct Picture {
    std::string from;    // the picture's path
    std::string folder;  // where its copy goes
  };
  std::string name;
  std::vector<Picture> pictures;
  std::string reference;        // the layer drawn from text, as named; empty for one drawn inline
  std::string element, prefix;  // an inline layer's element, and the Android prefix there
  std::vector<std::string> densityFolders;
};

// A layer of the icon that gets a badge.
struct LayerPlan {
  bool monochrome = false;
  std::string reference;            // as the icon writes it; empty for a layer drawn inline
  std::string content, namespaces;  // an inline layer's, as adaptive_icon.h reads them
  // A monochrome layer's copy to make; nothing for a foreground, or for a layer that is not the
  // folder's own (Android's, a theme's, another package's).
  std::optional<ClearedCopy> cleared;
};

struct IconPlan {
  std::string path;     // the icon's file, which messages name
  std::string refused;  // when not empty, why the folder is refused
  std::string folder, file;
  std::string document;           // as the folder holds it
  std::string original;           // as it was before an earlier run pointed its layers at our lists
  std::vector<LayerPlan> layers;  // foreground first
  std::vector<std::string> warnings;  // one line each, without its newline
};

// The plan for the mipmap folder's file `file` of `res`; nothing when it is no adaptive icon (or
// too large to be one). With `badged` unset (an empty label) no layer gets a badge. What the icon
// draws from is added to `graph`; a refusal (an earlier run's list that is missing or does not
// match, a chain too long) leaves the plan with only `path` and `refused`.
std::optional<IconPlan> planIcon(const ResFolder& res, const std::string& folder,
                                 const std::string& file, ReferenceGraph& graph, bool badged);

// One layer's edit, once the caller has made its cleared copy or not (`why` says why not, when
// the layer could not be drawn): our layer-list (and where an inline layer is kept while ours
// stacks its cleared copy), the reference that takes the layer's place, and a warning line when
// a monochrome layer has no cleared copy.
struct LayerEdit {
  std::vector<OurFile> files;
  std::string reference;
  std::string warning;  // one line without its newline; empty for none
};
LayerEdit editLayer(const IconPlan& icon, const LayerPlan& layer, bool clearedMade,
                    std::string_view why);

// The icon with each of its planned layers pointed at `references` (one for each of
// icon.layers); nothing when that is the icon as the folder holds it, which then is not written.
std::optional<std::string> editedIcon(const IconPlan& icon,
                                      std::span<const std::string> references);

}  // namespace android
