/*
 * Finds which resource names a folder's adaptive icons draw from. referenceGraphOf indexes the
 * folder's XML documents by resource name once, and must come first; addReference then walks
 * breadth first from one icon reference through the references those documents hold. Both work on
 * one ReferenceGraph whose reached set grows over every call, so a name an earlier icon reached is
 * neither queued nor read again.
 */
#include "android/reference_graph.h"

#include <deque>

#include "android/adaptive_icon.h"
#include "android/resources.h"

namespace android {

ReferenceGraph referenceGraphOf(const ResFolder& res) {
  ReferenceGraph graph;
  for (auto ofType : {isMipmapFolder, isDrawableFolder})
    for (const ResSubfolder* folder : foldersOf(res, ofType)) {
      // An unlisted folder has no entries, so it adds no documents.
      if (folder->unlisted) continue;
      for (const ResEntry& entry : folder->entries)
        if (platform::hasSuffixIgnoringCase(entry.name, ".xml") &&
            !entry.name.starts_with(kOurPrefix))
          graph.documents[std::string(resourceName(entry.name))].push_back(
              pathIn(res, folder->name, entry.name));
    }
  return graph;
}

std::optional<std::string> addReference(ReferenceGraph& graph, const ResFolder& res,
                                        std::string_view reference) {
  struct Reached {
    std::string name;
    int chain;  // the references followed to it from the icon
  };
  std::deque<Reached> queue;
  const auto reach = [&](std::string_view name, int chain) {
    // insert's second is true only for a new name, so each name is queued once, whether first met
    // in this call or in an earlier one.
    if (graph.reached.insert(std::string(name)).second) queue.push_back({std::string(name), chain});
  };
  if (const std::optional<std::string_view> name = referencedName(reference)) reach(*name, 1);
  while (!queue.empty()) {
    const Reached at = std::move(queue.front());
    queue.pop_front();
    const auto found = graph.documents.find(at.name);
    if (found == graph.documents.end()) continue;
    for (const std::string& path : found->second) {
      const std::optional<std::string> text = res.readText(path);
      if (!text) continue;
      for (std::string_view inner : referencesIn(*text)) {
        const std::optional<std::string_view> name = referencedName(inner);
        // Names already reached are skipped before the depth test, so a cycle, or a name also
        // reached by a shorter route, never causes a refusal.
        if (!name || graph.reached.count(std::string(*name))) continue;
        // The icon's reference is chain 1, so with kMaxReferenceChain at N a document at chain N
        // that names a new resource would need chain N+1 and is refused; what was added to
        // graph.reached before that stays.
        if (at.chain == kMaxReferenceChain)
          return "its drawables name one another in a chain of more than " +
                 std::to_string(kMaxReferenceChain) + " references (" + path + " names " +
                 std::string(inner) + "); at most " + std::to_string(kMaxReferenceChain) +
                 " are followed";
        reach(*name, at.chain + 1);
      }
    }
  }
  return std::nullopt;
}

}  // namespace android
