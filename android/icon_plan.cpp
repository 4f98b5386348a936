#include "android/icon_plan.h"

#include <algorithm>
#include <utility>

#include "android/adaptive_icon.h"
#include "android/resources.h"

namespace android {
namespace {

std::string_view roleOf(bool monochrome) { return monochrome ? "monochrome" : "foreground"; }

// The icon's own layer, as the icon wrote it, that our layer-list `name` (in the folder's
// `drawableFolder`) stands for: through the list that keeps an inline layer when ours stacks a
// cleared copy of it.
Result<OwnLayer> layerBehindOurs(const ResFolder& res, const std::string& drawableFolder,
                                 std::string_view name) {
  std::string path, current(name);
  std::optional<OwnLayer> layer;
  for (int step = 0; step < 2; ++step) {
    path = pathIn(res, drawableFolder, current + ".xml");
    const std::optional<std::string> text = res.readText(path);
    layer = text ? layerOfLayerList(*text) : std::nullopt;
    if (!layer) break;
    const std::optional<std::string_view> kept =
        layer->isInline ? std::nullopt : referencedName(layer->text);
    if (!kept || !kept->starts_with(kOurPrefix)) return *layer;
    current = std::string(*kept);
  }
  return IconError{"android", 3, path + " is missing or is not our layer-list"};
}

// The icon as it was before an earlier run pointed its layers at our layer-lists: each layer
// that names one of ours put back as the list keeps it. An error, naming the role, when a list is
// missing or does not match.
Result<std::string> iconBehindOurs(const ResFolder& res, const std::string& drawableFolder,
                                   const std::string& document) {
  const std::optional<AdaptiveIcon> icon = readAdaptiveIcon(document);
  std::vector<std::pair<const Layer*, std::string_view>> ours;
  for (const auto& [layer, role] :
       {std::pair{&icon->foreground, "foreground"}, std::pair{&icon->monochrome, "monochrome"}}) {
    const std::optional<std::string_view> name =
        *layer ? referencedName((*layer)->reference) : std::nullopt;
    if (name && name->starts_with(kOurPrefix)) ours.emplace_back(&**layer, role);
  }
  // The later layer first, so that the earlier one's place holds.
  std::sort(ours.begin(), ours.end(),
            [](const auto& a, const auto& b) { return a.first->tagAt > b.first->tagAt; });
  std::string original = document;
  for (const auto& [layer, role] : ours) {
    Result<OwnLayer> own = layerBehindOurs(res, drawableFolder, *referencedName(layer->reference));
    std::optional<std::string> restored;
    if (own.ok() && own.value().isInline)
      restored = withInlineRestored(original, *layer, own.value().text);
    else if (own.ok())
      restored = withReference(original, *layer, own.value().text);
    if (!restored)
      return IconError{
          "android", 3,
          "its " + std::string(role) + " names our badge layer, but " +
              (own.ok() ? "that layer-list does not match it" : own.error().description)};
    original = std::move(*restored);
  }
  return original;
}

// The monochrome layer's cleared copy; nothing when the layer is not the folder's own.
std::optional<ClearedCopy> clearedCopyOf(const ResFolder& res, const std::string& iconFolder,
                                         std::string_view iconName, const Layer& own,
                                         bool drawnInline) {
  const std::optional<std::string> name =
      drawnInline ? inlineClearedName(iconName, roleOf(true)) : clearedLayerName(own.reference);
  if (!name) return std::nullopt;
  ClearedCopy copy;
  copy.name = *name;
  const std::optional<std::string_view> type =
      drawnInline ? std::nullopt : referencedType(own.reference);
  if (type && (*type == "mipmap" || *type == "drawable")) {
    const std::string_view wanted = *referencedName(own.reference);
    for (const ResSubfolder* folder :
         foldersOf(res, *type == "mipmap" ? isMipmapFolder : isDrawableFolder)) {
      if (folder->unlisted) continue;
      for (const ResEntry& entry : folder->entries)
        if (resourceName(entry.name) == wanted && entry.kind == platform::ItemKind::kRegularFile)
          copy.pictures.push_back(
              {pathIn(res, folder->name, entry.name), drawableFolderFor(folder->name)});
    }
  }
  if (!drawnInline) copy.reference = std::string(own.reference);
  copy.element = std::string(own.content);
  copy.prefix = own.prefix;
  for (const Density& density : kDensities)
    copy.densityFolders.push_back(drawableFolderAt(iconFolder, density.qualifier));
  return copy;
}

}  // namespace

std::optional<IconPlan> planIcon(const ResFolder& res, const std::string& folder,
                                 const std::string& file, ReferenceGraph& graph, bool badged) {
  IconPlan plan;
  plan.path = pathIn(res, folder, file);
  plan.folder = folder;
  plan.file = file;
  std::optional<std::string> document = res.readText(plan.path);
  if (!document || !readAdaptiveIcon(*document)) return std::nullopt;
  plan.document = std::move(*document);
  const std::string_view iconName = resourceName(file);
  Result<std::string> original = iconBehindOurs(res, drawableFolderFor(folder), plan.document);
  if (!original.ok()) {
    plan.refused = original.error().description;
    return plan;
  }
  plan.original = std::move(original.value());
  const std::optional<AdaptiveIcon> icon = readAdaptiveIcon(plan.original);
  if (!icon) {
    plan.refused = "the layer-lists of ours it names give back no adaptive icon";
    return plan;
  }
  for (std::string_view reference : referencesIn(plan.original))
    if (!referencedName(reference)->starts_with(kOurPrefix))
      if (std::optional<std::string> refused = addReference(graph, res, reference)) {
        plan.refused = std::move(*refused);
        return plan;
      }

  for (const auto& [layer, monochrome] :
       {std::pair{&icon->foreground, false}, std::pair{&icon->monochrome, true}}) {
    if (!*layer) continue;
    const Layer& own = **layer;
    const bool drawnInline = own.reference.empty() && own.holdsElement;
    if (!drawnInline && !isPlainReference(own.reference)) {
      if (!monochrome)
        plan.warnings.push_back(plan.path +
                                ": its foreground is neither named by a reference nor drawn "
                                "inline, so it has no badge");
      continue;
    }
    if (!badged) continue;
    LayerPlan planned{monochrome, std::string(own.reference), std::string(own.content),
                      own.namespaces, std::nullopt};
    // A themed icon is drawn from its monochrome layer's alpha alone: the badge's label, cut out
    // of its disc, shows only where nothing of the layer lies below it, so the layer is stacked
    // as our copy of it with the badge's place cleared.
    if (monochrome) planned.cleared = clearedCopyOf(res, folder, iconName, own, drawnInline);
    plan.layers.push_back(std::move(planned));
  }
  return plan;
}

LayerEdit editLayer(const IconPlan& icon, const LayerPlan& layer, bool clearedMade,
                    std::string_view why) {
  LayerEdit edit;
  const std::string_view role = roleOf(layer.monochrome);
  const std::string_view iconName = resourceName(icon.file);
  const std::string drawableFolder = drawableFolderFor(icon.folder);
  const std::string cleared =
      clearedMade && layer.cleared ? drawableReference(layer.cleared->name) : "";
  if (layer.monochrome && cleared.empty())
    edit.warning = icon.path + ": its monochrome layer " +
                   (!layer.cleared ? std::string("is no picture or drawable in this folder")
                                   : "cannot be drawn here (" + std::string(why) + ")") +
                   ", so on a themed icon the badge's label shows only where that layer is "
                   "clear";
  const std::string badge = drawableReference(layer.monochrome ? kMonochromeBadgeName : kBadgeName);
  std::string list;
  if (!layer.reference.empty()) {
    list = layerListXml(layer.reference, badge, cleared);
  } else if (cleared.empty()) {
    list = inlineLayerListXml(layer.content, layer.namespaces, badge);
  } else {
    // The inline layer is kept in a list of its own, for a later run to put back.
    const std::string kept = inlineLayerName(iconName, role);
    edit.files.push_back(
        {drawableFolder, kept + ".xml", inlineLayerListXml(layer.content, layer.namespaces, "")});
    list = layerListXml(drawableReference(kept), badge, cleared);
  }
  const std::string listName = layerListName(iconName, role);
  edit.files.push_back({drawableFolder, listName + ".xml", std::move(list)});
  edit.reference = drawableReference(listName);
  return edit;
}

std::optional<std::string> editedIcon(const IconPlan& icon,
                                      std::span<const std::string> references) {
  const std::optional<AdaptiveIcon> parsed = readAdaptiveIcon(icon.original);
  std::vector<std::pair<const Layer*, std::string_view>> edits;
  for (size_t i = 0; i < icon.layers.size() && i < references.size(); ++i)
    edits.emplace_back(icon.layers[i].monochrome ? &*parsed->monochrome : &*parsed->foreground,
                       references[i]);
  // The later layer in the text first, so that the earlier one's place holds.
  std::sort(edits.begin(), edits.end(),
            [](const auto& a, const auto& b) { return a.first->tagAt > b.first->tagAt; });
  std::string edited = icon.original;
  for (const auto& [layer, reference] : edits)
    edited = layer->reference.empty() ? withInlineReplaced(edited, *layer, reference)
                                      : withReference(edited, *layer, reference);
  // In a build type's folder an icon that is main's as it was would only hide one of its own.
  if (edited == icon.document) return std::nullopt;
  return edited;
}

}  // namespace android
