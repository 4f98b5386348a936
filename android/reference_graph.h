#pragma once
// The resources a folder's adaptive icons draw from: what their layers name, followed through the
// folder's drawable documents that name others (an <inset> around a picture).
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "android/res_folder.h"

namespace android {

struct ReferenceGraph {
  // The paths of the folder's documents (.xml) in its mipmap and then drawable folders, by
  // resource name whatever their type (a picture named like a layer is taken for one); ours left
  // out.
  std::map<std::string, std::vector<std::string>> documents;
  std::set<std::string> reached;  // the names reached from the icons so far
};

ReferenceGraph referenceGraphOf(const ResFolder& res);

// Adds to `graph.reached` what `reference` (an icon's) names and what that draws from, breadth
// first so that each name is reached by its shortest chain. Nothing, or why the folder is
// refused: a resource reached only by a chain of more than kMaxReferenceChain references.
std::optional<std::string> addReference(ReferenceGraph& graph, const ResFolder& res,
                                        std::string_view reference);

}  // namespace android
