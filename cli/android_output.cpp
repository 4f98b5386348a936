#include "android/adaptive_icon.h"
#include "android/resources.h"
#include "cli/outputs.h"
#include "platform/codecs/codecs.h"
#include "platform/os/mapped_file.h"
#include "render/badge_layer.h"

namespace {

using platform::joinPath;

// An adaptive icon document is a few hundred bytes; anything much larger is not one.
constexpr uint64_t kMaxIconXmlBytes = 1 << 20;

bool isItem(const std::string& path, platform::ItemKind kind) {
  return platform::itemKind(path, false) == kind;
}

// Our file at path in the copy, in place of a link there (which could lead out of the copy).
std::optional<IconError> writeOurs(const std::string& path, std::string_view text) {
  if (isItem(path, platform::ItemKind::kOther))
    if (std::optional<IconError> error = platform::removeItem(path)) return error;
  if (std::optional<IconError> error = platform::makeDirectory(platform::parentDirectory(path)))
    return error;
  return platform::replaceFile(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

Outcome failedWrite(const IconError& error) {
  return {5, "android write failed: " + error.description + "\n"};
}

// Removes every resource of ours from the copy's drawable folders, and a folder that held only
// ours.
std::optional<IconError> removeOurs(const std::string& copy) {
  Result<std::vector<std::string>> folders = platform::listDirectory(copy);
  if (!folders.ok()) return folders.error();
  for (const std::string& folder : folders.value()) {
    const std::string path = joinPath(copy, folder);
    if (!android::isDrawableFolder(folder) || !isItem(path, platform::ItemKind::kDirectory))
      continue;
    Result<std::vector<std::string>> names = platform::listDirectory(path);
    if (!names.ok()) return names.error();
    size_t ours = 0;
    for (const std::string& name : names.value())
      if (name.starts_with(android::kOurPrefix)) {
        if (std::optional<IconError> error = platform::removeItem(joinPath(path, name)))
          return error;
        ++ours;
      }
    if (ours > 0 && ours == names.value().size())
      if (std::optional<IconError> error = platform::removeItem(path)) return error;
  }
  return std::nullopt;
}

// What the adaptive icons of the folder need: the layers they draw (not launcher icons of
// their own), and whether a foreground and a monochrome badge are to be drawn.
struct AdaptiveIcons {
  std::vector<std::string> layerNames;
  bool foreground = false, monochrome = false;
};

// The layer our layer-list at `reference` (in the source) stacks the badge on.
Result<std::string> layerBehindOurs(const std::string& source, const std::string& drawableFolder,
                                    std::string_view name) {
  const std::string path = joinPath(joinPath(source, drawableFolder), std::string(name) + ".xml");
  Result<std::vector<uint8_t>> bytes = platform::readFile(path, kMaxIconXmlBytes);
  std::optional<std::string> layer;
  if (bytes.ok())
    layer = android::layerOfLayerList(
        std::string_view(reinterpret_cast<const char*>(bytes.value().data()), bytes->size()));
  if (!layer) return IconError{"android", 3, path + " is missing or is not our layer-list"};
  // A layer we stacked as our cleared copy of it is found by that copy's name.
  if (std::optional<std::string_view> name = android::referencedName(*layer))
    if (std::optional<std::string> cleared = android::layerOfClearedName(*name)) return *cleared;
  return *layer;
}

// Writes our copies of the picture layer `reference` with the badge's place cleared, one for each
// of its pictures in the source's folders of its type, into the drawable folders of the same
// qualifiers. The reference to them; empty when the layer has no picture here (a vector drawable,
// or a resource from elsewhere).
Outcome writeClearedLayer(const std::string& source, const std::string& copy,
                          std::string_view reference, std::string& cleared) {
  cleared.clear();
  const std::optional<std::string_view> type = android::referencedType(reference);
  const std::optional<std::string> name = android::clearedLayerName(reference);
  if (!type || !name || (*type != "mipmap" && *type != "drawable")) return {0, ""};
  Result<std::vector<std::string>> folders = platform::listDirectory(source);
  if (!folders.ok()) return unloadable(folders.error().description);
  const std::string_view wanted = *android::referencedName(reference);
  for (const std::string& folder : folders.value()) {
    if (!(*type == "mipmap" ? android::isMipmapFolder(folder) : android::isDrawableFolder(folder)))
      continue;
    Result<std::vector<std::string>> files = platform::listDirectory(joinPath(source, folder));
    if (!files.ok()) continue;  // not a folder
    for (const std::string& file : files.value()) {
      const std::string path = joinPath(joinPath(source, folder), file);
      if (android::resourceName(file) != wanted || !isItem(path, platform::ItemKind::kRegularFile))
        continue;
      Result<platform::MappedFile> mapped =
          platform::MappedFile::open(path, platform::kLimits.maxInputBytes);
      if (!mapped.ok() || !pictureRunFor(mapped.value().bytes())) continue;
      const std::optional<platform::RasterImage> picture =
          platform::decodePicture(mapped.value().bytes());
      if (!picture) {
        args.input = path;
        return unloadable();
      }
      std::optional<platform::RasterImage> clear = withBadgePlaceCleared(*picture);
      if (!clear) return {4, "could not render: the badge\n"};
      const std::optional<std::vector<uint8_t>> png =
          platform::encodePng(*clear, clear->width(), clear->height());
      if (!png) return {5, "android write failed: could not encode the badge\n"};
      const std::string to =
          joinPath(joinPath(copy, android::drawableFolderFor(folder)), *name + ".png");
      if (std::optional<IconError> error = writeOurs(
              to, std::string_view(reinterpret_cast<const char*>(png->data()), png->size())))
        return failedWrite(*error);
      cleared = android::drawableReference(*name);
    }
  }
  return {0, ""};
}

// Edits one adaptive icon of the mipmap folder into the copy: each layer that gets a badge
// points at our layer-list of it, an earlier run's layer-lists are looked through to the icon's
// own layers, and an empty label leaves the icon's own layers.
Outcome badgeAdaptiveIcon(const std::string& source, const std::string& copy,
                          const std::string& folder, const std::string& file, AdaptiveIcons& icons,
                          std::string& warnings) {
  const std::string from = joinPath(joinPath(source, folder), file);
  Result<std::vector<uint8_t>> bytes = platform::readFile(from, kMaxIconXmlBytes);
  if (!bytes.ok()) return {0, ""};  // too large to be an adaptive icon: copied as it is
  std::string document(bytes->begin(), bytes->end());
  const std::optional<android::AdaptiveIcon> icon = android::readAdaptiveIcon(document);
  if (!icon) return {0, ""};
  const std::string iconName(android::resourceName(file));
  const std::string drawableFolder = android::drawableFolderFor(folder);
  if (icon->background)
    if (auto name = android::referencedName(icon->background->reference))
      icons.layerNames.emplace_back(*name);

  struct Edit {
    android::Layer layer;
    std::string reference;
  };
  std::vector<Edit> edits;  // by where they lie, last first, so earlier offsets hold
  const std::pair<const std::optional<android::Layer>*, std::string_view> roles[] = {
      {&icon->monochrome, "monochrome"}, {&icon->foreground, "foreground"}};
  for (const auto& [layer, role] : roles) {
    if (!*layer) continue;
    std::string own((*layer)->reference);
    const std::optional<std::string_view> name = android::referencedName(own);
    if (name && name->starts_with(android::kOurPrefix)) {
      Result<std::string> behind = layerBehindOurs(source, drawableFolder, *name);
      if (!behind.ok()) {
        args.input = from;
        return unloadable("its " + std::string(role) + " names our badge layer, but " +
                          behind.error().description);
      }
      own = behind.value();
    }
    if (auto ownName = android::referencedName(own)) icons.layerNames.emplace_back(*ownName);
    if (!android::isPlainReference(own)) {
      if (role == "foreground")
        warnings += from + ": its foreground is not named by a reference, so it has no badge\n";
      continue;
    }
    std::string reference = own;
    if (!args.label.empty()) {
      const std::string listName = android::layerListName(iconName, role);
      const bool mono = role == "monochrome";
      // A themed icon is drawn from its monochrome layer's alpha alone: the badge's label, cut out
      // of its disc, shows only where nothing of the layer lies below it, so the layer's own
      // pictures are stacked with the badge's place cleared.
      std::string below = own;
      if (mono) {
        std::string cleared;
        if (Outcome outcome = writeClearedLayer(source, copy, own, cleared); outcome.status != 0)
          return outcome;
        if (!cleared.empty())
          below = cleared;
        else
          warnings +=
              from +
              ": its monochrome layer is no picture in this folder, so on a themed icon the "
              "badge's label shows only where that layer is clear\n";
      }
      const std::string list = android::layerListXml(
          below,
          android::drawableReference(mono ? android::kMonochromeBadgeName : android::kBadgeName));
      if (std::optional<IconError> error =
              writeOurs(joinPath(joinPath(copy, drawableFolder), listName + ".xml"), list))
        return failedWrite(*error);
      reference = android::drawableReference(listName);
      (mono ? icons.monochrome : icons.foreground) = true;
    }
    edits.push_back({**layer, reference});
  }
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.layer.at > b.layer.at; });
  std::string edited = document;
  for (const Edit& edit : edits)
    edited = android::withReference(edited, edit.layer, edit.reference);
  if (std::optional<IconError> error = writeOurs(joinPath(joinPath(copy, folder), file), edited))
    return failedWrite(*error);
  return {0, ""};
}

// The badge drawable for every density, in colour or for monochrome layers.
Outcome writeBadgeDrawables(const std::string& copy, bool monochrome) {
  for (const android::Density& density : android::kDensities) {
    std::optional<platform::RasterImage> badge =
        renderBadgeLayer(density.edge, args.label, badgeColor, monochrome);
    if (!badge) return {4, "could not render: the badge\n"};
    std::optional<std::vector<uint8_t>> png =
        platform::encodePng(*badge, density.edge, density.edge);
    if (!png) return {5, "android write failed: could not encode the badge\n"};
    const std::string name =
        std::string(monochrome ? android::kMonochromeBadgeName : android::kBadgeName) + ".png";
    const std::string folder = joinPath(copy, "drawable-" + std::string(density.qualifier));
    if (std::optional<IconError> error =
            writeOurs(joinPath(folder, name),
                      std::string_view(reinterpret_cast<const char*>(png->data()), png->size())))
      return failedWrite(*error);
  }
  return {0, ""};
}

}  // namespace

bool isAndroidResources(const std::string& path) {
  if (!isItem(path, platform::ItemKind::kDirectory)) return false;
  Result<std::vector<std::string>> names = platform::listDirectory(path);
  if (!names.ok()) return false;
  for (const std::string& name : names.value())
    if (android::isMipmapFolder(name) &&
        isItem(joinPath(path, name), platform::ItemKind::kDirectory))
      return true;
  return false;
}

Outcome badgeAndroidResources(const Pipeline& pipeline, const std::string& source,
                              const std::string& copy, std::string& warnings) {
  if (std::optional<IconError> error = removeOurs(copy)) return failedWrite(*error);
  Result<std::vector<std::string>> folders = platform::listDirectory(source);
  if (!folders.ok()) return unloadable(folders.error().description);
  std::vector<std::string> mipmaps;
  for (const std::string& folder : folders.value())
    if (android::isMipmapFolder(folder) &&
        isItem(joinPath(source, folder), platform::ItemKind::kDirectory))
      mipmaps.push_back(folder);
  badgeColor = colorFromHex(args.color);

  AdaptiveIcons icons;
  std::vector<std::pair<std::string, std::string>> pictures;  // folder, file
  for (const std::string& folder : mipmaps) {
    Result<std::vector<std::string>> files = platform::listDirectory(joinPath(source, folder));
    if (!files.ok()) return unloadable(files.error().description);
    for (const std::string& file : files.value()) {
      if (!isItem(joinPath(joinPath(source, folder), file), platform::ItemKind::kRegularFile))
        continue;
      if (platform::hasSuffixIgnoringCase(file, ".xml")) {
        const Outcome outcome = badgeAdaptiveIcon(source, copy, folder, file, icons, warnings);
        if (outcome.status != 0) return outcome;
      } else if (!platform::hasSuffixIgnoringCase(file, ".9.png")) {
        pictures.emplace_back(folder, file);
      }
    }
  }
  if (icons.foreground)
    if (Outcome outcome = writeBadgeDrawables(copy, false); outcome.status != 0) return outcome;
  if (icons.monochrome)
    if (Outcome outcome = writeBadgeDrawables(copy, true); outcome.status != 0) return outcome;

  // Every other square picture in a mipmap folder is a launcher icon of its own (legacy and
  // round icons), badged at its size; the layers the adaptive icons draw are not.
  for (const auto& [folder, file] : pictures) {
    const std::string name(android::resourceName(file));
    if (name.starts_with(android::kOurPrefix) ||
        std::find(icons.layerNames.begin(), icons.layerNames.end(), name) != icons.layerNames.end())
      continue;
    const std::string from = joinPath(joinPath(source, folder), file);
    Result<platform::MappedFile> mapped =
        platform::MappedFile::open(from, platform::kLimits.maxInputBytes);
    if (!mapped.ok()) continue;
    const Run run = pictureRunFor(mapped.value().bytes());
    if (!run) continue;
    const std::string to = joinPath(joinPath(copy, folder), file);
    if (isItem(to, platform::ItemKind::kOther))
      if (std::optional<IconError> error = platform::removeItem(to)) return failedWrite(*error);
    if (std::optional<IconError> error = platform::makeDirectory(joinPath(copy, folder)))
      return failedWrite(*error);
    args.input = from;
    args.output = to;
    const Outcome outcome = run(pipeline);
    if (outcome.status != 0) return outcome;
    warnings += outcome.message;
  }
  return {0, ""};
}
