#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "android/adaptive_icon.h"
#include "android/resources.h"
#include "cli/outputs.h"
#include "platform/codecs/codecs.h"
#include "platform/os/mapped_file.h"
#include "render/badge_layer.h"

namespace {

using platform::ItemKind;
using platform::joinPath;

// An adaptive icon or a drawable that wraps a layer is a few hundred bytes; anything much larger
// is neither.
constexpr uint64_t kMaxXmlBytes = 1 << 20;

bool isItem(const std::string& path, ItemKind kind) {
  return platform::itemKind(path, false) == kind;
}

std::string_view textOf(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// One run over a resource folder: what it reads, where it writes (a whole copy of the source, or
// for overrides what the output folder held), and what it has to tell. Its messages name paths
// in the copy, which the folder run tells as the user's paths.
struct Resources {
  const Pipeline& pipeline;
  const std::string& source;
  const std::string& copy;
  bool overrides;
  std::string& warnings;
};

Outcome failedWrite(const IconError& error) {
  return {5, "android write failed: " + error.description + "\n"};
}

// The source's folders of one type (mipmap or drawable) that are folders, not links to them.
std::vector<std::string> foldersOf(const std::string& root, bool (*ofType)(std::string_view)) {
  std::vector<std::string> out;
  Result<std::vector<std::string>> names = platform::listDirectory(root);
  if (!names.ok()) return out;
  for (const std::string& name : names.value())
    if (ofType(name) && isItem(joinPath(root, name), ItemKind::kDirectory)) out.push_back(name);
  return out;
}

// Makes room for the file `file` of the copy's folder `folder`: the folder is made when missing
// (anything else there, a link above all, would lead writes out of the copy, and is refused), a
// link at the file's place goes, and in an output of overrides so does every other file of the
// same resource (ic_launcher.webp for ic_launcher.png), as one resource has one file.
std::optional<IconError> makeRoom(const Resources& r, const std::string& folder,
                                  const std::string& file) {
  const std::string dir = joinPath(r.copy, folder);
  switch (platform::itemKind(dir, false)) {
    case ItemKind::kDirectory:
      break;
    case ItemKind::kMissing:
      return platform::makeDirectory(dir);
    default:
      return IconError{"android", 0, dir + " is not a folder, and a link is not written through"};
  }
  Result<std::vector<std::string>> names = platform::listDirectory(dir);
  if (!names.ok()) return names.error();
  for (const std::string& name : names.value()) {
    const std::string path = joinPath(dir, name);
    const bool link = isItem(path, ItemKind::kOther);
    const bool sameResource = name != file && r.overrides &&
                              android::resourceName(name) == android::resourceName(file) &&
                              !isItem(path, ItemKind::kDirectory);
    if ((name == file && link) || sameResource)
      if (std::optional<IconError> error = platform::removeItem(path)) return error;
  }
  return std::nullopt;
}

std::optional<IconError> writeOurs(const Resources& r, const std::string& folder,
                                   const std::string& file, std::span<const uint8_t> bytes) {
  if (std::optional<IconError> error = makeRoom(r, folder, file)) return error;
  return platform::replaceFile(joinPath(joinPath(r.copy, folder), file), bytes);
}
std::optional<IconError> writeOurs(const Resources& r, const std::string& folder,
                                   const std::string& file, std::string_view text) {
  return writeOurs(r, folder, file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Takes an earlier run's files out of the copy: every resource of ours in its drawable folders
// (and a folder that held only ours) and, in an output of overrides, every adaptive icon that
// names one of ours (the source's icons are written again, and one the source no longer has
// would name what is gone).
std::optional<IconError> removeOurs(const Resources& r) {
  for (const std::string& folder : foldersOf(r.copy, android::isDrawableFolder)) {
    const std::string path = joinPath(r.copy, folder);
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
  if (!r.overrides) return std::nullopt;
  for (const std::string& folder : foldersOf(r.copy, android::isMipmapFolder)) {
    Result<std::vector<std::string>> names = platform::listDirectory(joinPath(r.copy, folder));
    if (!names.ok()) return names.error();
    for (const std::string& name : names.value()) {
      const std::string path = joinPath(joinPath(r.copy, folder), name);
      if (!platform::hasSuffixIgnoringCase(name, ".xml") || !isItem(path, ItemKind::kRegularFile))
        continue;
      Result<std::vector<uint8_t>> bytes = platform::readFile(path, kMaxXmlBytes);
      if (!bytes.ok() || !android::readAdaptiveIcon(textOf(bytes.value()))) continue;
      for (std::string_view reference : android::referencesIn(textOf(bytes.value())))
        if (android::referencedName(reference)->starts_with(android::kOurPrefix)) {
          if (std::optional<IconError> error = platform::removeItem(path)) return error;
          break;
        }
    }
  }
  return std::nullopt;
}

// The icon's own layer, as the icon wrote it, that our layer-list `name` (in the source's folder
// `drawableFolder`) stands for.
Result<std::string> layerBehindOurs(const Resources& r, const std::string& drawableFolder,
                                    std::string_view name) {
  const std::string path = joinPath(joinPath(r.source, drawableFolder), std::string(name) + ".xml");
  Result<std::vector<uint8_t>> bytes = platform::readFile(path, kMaxXmlBytes);
  std::optional<std::string> layer;
  if (bytes.ok()) layer = android::layerOfLayerList(textOf(bytes.value()));
  if (!layer) return IconError{"android", 3, path + " is missing or is not our layer-list"};
  return *layer;
}

// A drawable document may name another, which may name another: a real icon's layer is at most a
// few deep (an <inset> around a <layer-list> around a picture). 64 references from an icon is far
// beyond that and still costs little; a longer chain comes only from a broken or generated folder.
constexpr int kMaxReferenceChain = 64;

// The resources the source's adaptive icons draw from, by name whatever their type (a picture
// named like a layer is taken for one), followed through the drawable documents of the source
// that name others (an <inset> around a picture).
class Layers {
 public:
  explicit Layers(const std::string& source) {
    for (auto ofType : {android::isMipmapFolder, android::isDrawableFolder})
      for (const std::string& folder : foldersOf(source, ofType)) {
        Result<std::vector<std::string>> names = platform::listDirectory(joinPath(source, folder));
        if (!names.ok()) continue;
        for (const std::string& name : names.value())
          if (platform::hasSuffixIgnoringCase(name, ".xml") &&
              !name.starts_with(android::kOurPrefix))
            documents_[std::string(android::resourceName(name))].push_back(
                joinPath(joinPath(source, folder), name));
      }
  }
  // Adds what `reference` (an icon's) names and what that draws from, breadth first so that each
  // name is reached by its shortest chain. Nothing, or why the folder is refused: a resource
  // only reached by a chain of more than kMaxReferenceChain references.
  std::optional<std::string> add(std::string_view reference) {
    struct Reached {
      std::string name;
      int chain;  // the references followed to it from the icon
    };
    std::deque<Reached> queue;
    const auto reach = [&](std::string_view name, int chain) {
      if (names_.insert(std::string(name)).second) queue.push_back({std::string(name), chain});
    };
    if (const std::optional<std::string_view> name = android::referencedName(reference))
      reach(*name, 1);
    while (!queue.empty()) {
      const Reached at = std::move(queue.front());
      queue.pop_front();
      const auto found = documents_.find(at.name);
      if (found == documents_.end()) continue;
      for (const std::string& path : found->second) {
        Result<std::vector<uint8_t>> bytes = platform::readFile(path, kMaxXmlBytes);
        if (!bytes.ok()) continue;
        for (std::string_view inner : android::referencesIn(textOf(bytes.value()))) {
          const std::optional<std::string_view> name = android::referencedName(inner);
          if (!name || names_.count(std::string(*name))) continue;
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
  bool has(std::string_view name) const { return names_.count(std::string(name)) > 0; }

 private:
  std::map<std::string, std::vector<std::string>> documents_;  // drawable documents by name
  std::set<std::string> names_;
};

// Writes our copies of the picture layer `reference` with the badge's place cleared, one for each
// of its pictures in the source's folders of its type, into the drawable folders of the same
// qualifiers. The reference to them; empty when the layer has no picture here (a vector drawable,
// or a resource from elsewhere).
Outcome writeClearedLayer(const Resources& r, std::string_view reference, std::string& cleared) {
  cleared.clear();
  const std::optional<std::string_view> type = android::referencedType(reference);
  const std::optional<std::string> name = android::clearedLayerName(reference);
  if (!type || !name || (*type != "mipmap" && *type != "drawable")) return {0, ""};
  const std::string_view wanted = *android::referencedName(reference);
  const auto ofType = *type == "mipmap" ? android::isMipmapFolder : android::isDrawableFolder;
  for (const std::string& folder : foldersOf(r.source, ofType)) {
    Result<std::vector<std::string>> files = platform::listDirectory(joinPath(r.source, folder));
    if (!files.ok()) continue;
    for (const std::string& file : files.value()) {
      const std::string path = joinPath(joinPath(r.source, folder), file);
      if (android::resourceName(file) != wanted || !isItem(path, ItemKind::kRegularFile)) continue;
      Result<platform::MappedFile> mapped =
          platform::MappedFile::open(path, platform::kLimits.maxInputBytes);
      if (!mapped.ok() || !pictureRunFor(mapped.value().bytes())) continue;
      const std::optional<platform::RasterImage> picture =
          platform::decodePicture(mapped.value().bytes());
      if (!picture) {
        args.input = path;  // the message names the picture
        return undecodable(mapped.value().bytes());
      }
      std::optional<platform::RasterImage> clear = withBadgePlaceCleared(*picture);
      if (!clear) return {4, "could not render: the badge\n"};
      const std::optional<std::vector<uint8_t>> png =
          platform::encodePng(*clear, clear->width(), clear->height());
      if (!png) return {5, "android write failed: could not encode the badge\n"};
      if (std::optional<IconError> error =
              writeOurs(r, android::drawableFolderFor(folder), *name + ".png", *png))
        return failedWrite(*error);
      cleared = android::drawableReference(*name);
    }
  }
  return {0, ""};
}

// Which badge drawables the adaptive icons need.
struct Badges {
  bool colour = false, monochrome = false;
};

// Edits one adaptive icon of the mipmap folder into the copy: each layer that gets a badge
// points at our layer-list of it, an earlier run's layer-lists are looked through to the icon's
// own layers, and an empty label leaves the icon's own layers. What the icon draws from is added
// to `layers`.
Outcome badgeAdaptiveIcon(const Resources& r, const std::string& folder, const std::string& file,
                          Layers& layers, Badges& badges) {
  const std::string from = joinPath(joinPath(r.source, folder), file);
  Result<std::vector<uint8_t>> bytes = platform::readFile(from, kMaxXmlBytes);
  if (!bytes.ok()) return {0, ""};  // too large to be an adaptive icon: copied as it is
  const std::string document(textOf(bytes.value()));
  const std::optional<android::AdaptiveIcon> icon = android::readAdaptiveIcon(document);
  if (!icon) return {0, ""};
  const std::string iconName(android::resourceName(file));
  const std::string drawableFolder = android::drawableFolderFor(folder);
  for (std::string_view reference : android::referencesIn(document))
    if (!android::referencedName(reference)->starts_with(android::kOurPrefix))
      if (std::optional<std::string> refused = layers.add(reference)) {
        args.input = from;  // the message names the icon
        return unloadable(*refused);
      }

  struct Edit {
    android::Layer layer;
    std::string reference;
  };
  std::vector<Edit> edits;
  const std::pair<const std::optional<android::Layer>*, std::string_view> roles[] = {
      {&icon->foreground, "foreground"}, {&icon->monochrome, "monochrome"}};
  for (const auto& [layer, role] : roles) {
    if (!*layer) continue;
    std::string own((*layer)->reference);
    const std::optional<std::string_view> name = android::referencedName(own);
    if (name && name->starts_with(android::kOurPrefix)) {
      Result<std::string> behind = layerBehindOurs(r, drawableFolder, *name);
      if (!behind.ok()) {
        args.input = from;  // the message names the icon
        return unloadable("its " + std::string(role) + " names our badge layer, but " +
                          behind.error().description);
      }
      own = behind.value();
      if (std::optional<std::string> refused = layers.add(own)) {
        args.input = from;
        return unloadable(*refused);
      }
    }
    if (!android::isPlainReference(own)) {
      if (role == "foreground")
        r.warnings += from + ": its foreground is not named by a reference, so it has no badge\n";
      continue;
    }
    std::string reference = own;
    if (!args.label.empty()) {
      const bool mono = role == "monochrome";
      // A themed icon is drawn from its monochrome layer's alpha alone: the badge's label, cut out
      // of its disc, shows only where nothing of the layer lies below it, so the layer's own
      // pictures are stacked with the badge's place cleared.
      std::string cleared;
      if (mono) {
        if (Outcome outcome = writeClearedLayer(r, own, cleared); outcome.status != 0)
          return outcome;
        if (cleared.empty())
          r.warnings += from +
                        ": its monochrome layer is no picture in this folder, so on a themed icon "
                        "the badge's label shows only where that layer is clear\n";
      }
      const std::string listName = android::layerListName(iconName, role);
      const std::string list = android::layerListXml(
          own,
          android::drawableReference(mono ? android::kMonochromeBadgeName : android::kBadgeName),
          cleared);
      if (std::optional<IconError> error = writeOurs(r, drawableFolder, listName + ".xml", list))
        return failedWrite(*error);
      reference = android::drawableReference(listName);
      (mono ? badges.monochrome : badges.colour) = true;
    }
    edits.push_back({**layer, reference});
  }
  // The later reference in the text first, so that the earlier one's place holds.
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.layer.at > b.layer.at; });
  std::string edited = document;
  for (const Edit& edit : edits)
    edited = android::withReference(edited, edit.layer, edit.reference);
  if (std::optional<IconError> error = writeOurs(r, folder, file, edited))
    return failedWrite(*error);
  return {0, ""};
}

// The badge drawable for every density, in colour or for monochrome layers.
Outcome writeBadgeDrawables(const Resources& r, bool monochrome) {
  for (const android::Density& density : android::kDensities) {
    std::optional<platform::RasterImage> badge =
        renderBadgeLayer(density.edge, args.label, badgeColor, monochrome);
    if (!badge) return {4, "could not render: the badge\n"};
    std::optional<std::vector<uint8_t>> png =
        platform::encodePng(*badge, density.edge, density.edge);
    if (!png) return {5, "android write failed: could not encode the badge\n"};
    const std::string name =
        std::string(monochrome ? android::kMonochromeBadgeName : android::kBadgeName) + ".png";
    if (std::optional<IconError> error =
            writeOurs(r, "drawable-" + std::string(density.qualifier), name, *png))
      return failedWrite(*error);
  }
  return {0, ""};
}

}  // namespace

bool isAndroidResources(const std::string& path) {
  return isItem(path, ItemKind::kDirectory) && !foldersOf(path, android::isMipmapFolder).empty();
}

Outcome badgeAndroidResources(const Pipeline& pipeline, const std::string& source,
                              const std::string& copy, bool overrides, std::string& warnings) {
  const Resources r{pipeline, source, copy, overrides, warnings};
  if (std::optional<IconError> error = removeOurs(r)) return failedWrite(*error);
  badgeColor = colorFromHex(args.color);

  Layers layers(source);
  Badges badges;
  std::vector<std::pair<std::string, std::string>> pictures;  // folder, file
  for (const std::string& folder : foldersOf(source, android::isMipmapFolder)) {
    Result<std::vector<std::string>> files = platform::listDirectory(joinPath(source, folder));
    if (!files.ok()) return unloadable(files.error().description);
    for (const std::string& file : files.value()) {
      if (!isItem(joinPath(joinPath(source, folder), file), ItemKind::kRegularFile)) continue;
      if (platform::hasSuffixIgnoringCase(file, ".xml")) {
        const Outcome outcome = badgeAdaptiveIcon(r, folder, file, layers, badges);
        if (outcome.status != 0) return outcome;
      } else if (!platform::hasSuffixIgnoringCase(file, ".9.png")) {
        pictures.emplace_back(folder, file);
      }
    }
  }
  if (badges.colour)
    if (Outcome outcome = writeBadgeDrawables(r, false); outcome.status != 0) return outcome;
  if (badges.monochrome)
    if (Outcome outcome = writeBadgeDrawables(r, true); outcome.status != 0) return outcome;

  // Every other square picture in a mipmap folder is a launcher icon of its own (legacy and
  // round icons), badged at its size; the layers the adaptive icons draw from are not.
  for (const auto& [folder, file] : pictures) {
    const std::string_view name = android::resourceName(file);
    if (name.starts_with(android::kOurPrefix) || layers.has(name)) continue;
    const std::string from = joinPath(joinPath(source, folder), file);
    Result<platform::MappedFile> mapped =
        platform::MappedFile::open(from, platform::kLimits.maxInputBytes);
    if (!mapped.ok()) continue;
    const Run run = pictureRunFor(mapped.value().bytes());
    if (!run) continue;
    if (std::optional<IconError> error = makeRoom(r, folder, file)) return failedWrite(*error);
    args.input = from;
    args.output = joinPath(joinPath(copy, folder), file);
    const Outcome outcome = run(pipeline);
    if (outcome.status != 0) return outcome;
    warnings += outcome.message;
  }
  return {0, ""};
}
