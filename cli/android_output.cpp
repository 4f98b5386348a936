#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "android/adaptive_icon.h"
#include "android/layer_drawing.h"
#include "android/resources.h"
#include "cli/outputs.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/svg.h"
#include "platform/os/files.h"
#include "platform/os/mapped_file.h"
#include "render/badge_layer.h"

namespace cli {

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
  const Job& job;
  const std::string& source;
  const std::string& copy;
  bool overrides;
  std::string& warnings;
};

Outcome failedWrite(const IconError& error) {
  return writeFailed(OutputName::kAndroid, error.description);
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
Result<void> makeRoom(const Resources& r, const std::string& folder, const std::string& file) {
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
      if (Result<void> error = platform::removeItem(path); !error.ok()) return error.error();
  }
  return {};
}

Result<void> writeOurs(const Resources& r, const std::string& folder, const std::string& file,
                       std::span<const uint8_t> bytes) {
  if (Result<void> error = makeRoom(r, folder, file); !error.ok()) return error.error();
  return platform::replaceFile(joinPath(joinPath(r.copy, folder), file), bytes);
}
Result<void> writeOurs(const Resources& r, const std::string& folder, const std::string& file,
                       std::string_view text) {
  return writeOurs(r, folder, file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Takes an earlier run's files out of the copy: every resource of ours in its drawable folders
// (and a folder that held only ours) and, in an output of overrides, every adaptive icon that
// names one of ours (the source's icons are written again, and one the source no longer has
// would name what is gone).
Result<void> removeOurs(const Resources& r) {
  for (const std::string& folder : foldersOf(r.copy, android::isDrawableFolder)) {
    const std::string path = joinPath(r.copy, folder);
    Result<std::vector<std::string>> names = platform::listDirectory(path);
    if (!names.ok()) return names.error();
    size_t ours = 0;
    for (const std::string& name : names.value())
      if (name.starts_with(android::kOurPrefix)) {
        if (Result<void> error = platform::removeItem(joinPath(path, name)); !error.ok())
          return error.error();
        ++ours;
      }
    if (ours > 0 && ours == names.value().size())
      if (Result<void> error = platform::removeItem(path); !error.ok()) return error.error();
  }
  if (!r.overrides) return {};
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
          if (Result<void> error = platform::removeItem(path); !error.ok()) return error.error();
          break;
        }
    }
  }
  return {};
}

// The icon's own layer, as the icon wrote it, that our layer-list `name` (in the source's folder
// `drawableFolder`) stands for: through the list that keeps an inline layer when ours stacks a
// cleared copy of it.
Result<android::OwnLayer> layerBehindOurs(const Resources& r, const std::string& drawableFolder,
                                          std::string_view name) {
  std::string path, current(name);
  std::optional<android::OwnLayer> layer;
  for (int step = 0; step < 2; ++step) {
    path = joinPath(joinPath(r.source, drawableFolder), current + ".xml");
    Result<std::vector<uint8_t>> bytes = platform::readFile(path, kMaxXmlBytes);
    layer = bytes.ok() ? android::layerOfLayerList(textOf(bytes.value())) : std::nullopt;
    if (!layer) break;
    const std::optional<std::string_view> kept =
        layer->isInline ? std::nullopt : android::referencedName(layer->text);
    if (!kept || !kept->starts_with(android::kOurPrefix)) return *layer;
    current = std::string(*kept);
  }
  return IconError{"android", 3, path + " is missing or is not our layer-list"};
}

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
  // only reached by a chain of more than android::kMaxReferenceChain references.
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
          if (at.chain == android::kMaxReferenceChain)
            return "its drawables name one another in a chain of more than " +
                   std::to_string(android::kMaxReferenceChain) + " references (" + path +
                   " names " + std::string(inner) + "); at most " +
                   std::to_string(android::kMaxReferenceChain) + " are followed";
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
      if (!picture) return undecodable(path, mapped.value().bytes());
      std::optional<platform::RasterImage> clear = render::withBadgePlaceCleared(*picture);
      if (!clear) return renderFailed("the badge");
      const std::optional<std::vector<uint8_t>> png =
          platform::encodePng(*clear, clear->width(), clear->height());
      if (!png) return writeFailed(OutputName::kAndroid, "could not encode the badge");
      if (Result<void> error =
              writeOurs(r, android::drawableFolderFor(folder), *name + ".png", *png);
          !error.ok())
        return failedWrite(error.error());
      cleared = android::drawableReference(*name);
    }
  }
  return {0, ""};
}

// The app's drawables and colours as a layer drawn from text needs them: documents and pictures
// by resource name in the source's folders whose qualifiers are only a density and a platform
// version (the configurations a launcher's own differ in), and the colours of its values folder.
class DrawableIndex {
 public:
  explicit DrawableIndex(const std::string& source) : source_(source) {}

  // What `reference` names for a density of `dpi` dots an inch: a document (of the highest
  // platform version), else the picture Android chooses for that density (its own, else the
  // nearest above, else the nearest below), as PNG.
  android::FoundDrawable find(std::string_view reference, int dpi) {
    index();
    android::FoundDrawable found;
    const std::optional<std::string_view> type = android::referencedType(reference);
    if (!type) return found;
    const auto entries =
        entries_.find(std::string(*type) + "/" + std::string(*android::referencedName(reference)));
    if (entries == entries_.end()) return found;
    const Entry* document = nullptr;
    const Entry* picture = nullptr;
    const auto better = [dpi](const Entry& a, const Entry& b) {
      const bool aUp = a.dpi >= dpi, bUp = b.dpi >= dpi;
      if (aUp != bUp) return aUp;
      return aUp ? a.dpi < b.dpi : a.dpi > b.dpi;
    };
    for (const Entry& entry : entries->second) {
      if (entry.document) {
        if (!document || entry.version > document->version) document = &entry;
      } else if (!picture || better(entry, *picture)) {
        picture = &entry;
      }
    }
    if (document) {
      Result<std::vector<uint8_t>> bytes = platform::readFile(document->path, kMaxXmlBytes);
      if (bytes.ok()) {
        found.kind = android::FoundDrawable::Kind::kDocument;
        found.text = std::string(textOf(bytes.value()));
      } else {
        found.refused = "a document too large to read";
      }
      return found;
    }
    if (!picture) return found;
    if (platform::hasSuffixIgnoringCase(picture->path, ".9.png")) {
      found.refused = "a nine-patch picture";
      return found;
    }
    Result<platform::MappedFile> mapped =
        platform::MappedFile::open(picture->path, platform::kLimits.maxInputBytes);
    std::optional<platform::RasterImage> decoded;
    if (mapped.ok()) decoded = platform::decodePicture(mapped.value().bytes());
    std::optional<std::vector<uint8_t>> png;
    if (decoded) png = platform::encodePng(*decoded, decoded->width(), decoded->height());
    if (!png) {
      found.refused = "a picture that does not decode";
      return found;
    }
    found.kind = android::FoundDrawable::Kind::kPicture;
    found.png = std::move(*png);
    return found;
  }

  std::optional<std::string> color(std::string_view name) {
    index();
    const auto found = colors_.find(std::string(name));
    if (found == colors_.end()) return std::nullopt;
    return found->second;
  }

 private:
  struct Entry {
    std::string path;
    bool document;
    int dpi;      // the folder's density; 160 for none, as Android takes it
    int version;  // the folder's platform version; 0 for none
  };

  // A folder's density and version from its qualifiers; false when it has any other.
  static bool qualifiersOf(std::string_view folder, int& dpi, int& version) {
    static constexpr std::pair<std::string_view, int> kDpi[] = {
        {"ldpi", 120},   {"mdpi", 160},    {"tvdpi", 213}, {"hdpi", 240},  {"xhdpi", 320},
        {"xxhdpi", 480}, {"xxxhdpi", 640}, {"nodpi", 160}, {"anydpi", 160}};
    dpi = 160, version = 0;
    const size_t dash = folder.find('-');
    if (dash == std::string_view::npos) return true;
    for (std::string_view rest = folder.substr(dash + 1); !rest.empty();) {
      const size_t next = rest.find('-');
      const std::string_view q = rest.substr(0, next);
      rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
      bool known = false;
      for (const auto& [name, value] : kDpi)
        if (q == name) dpi = value, known = true;
      if (!known && q.size() > 1 && q[0] == 'v' &&
          q.find_first_not_of("0123456789", 1) == std::string_view::npos && q.size() < 6)
        version = std::stoi(std::string(q.substr(1))), known = true;
      if (!known) return false;
    }
    return true;
  }

  void index() {
    if (indexed_) return;
    indexed_ = true;
    for (auto ofType : {android::isMipmapFolder, android::isDrawableFolder})
      for (const std::string& folder : foldersOf(source_, ofType)) {
        int dpi = 0, version = 0;
        if (!qualifiersOf(folder, dpi, version)) continue;
        Result<std::vector<std::string>> names = platform::listDirectory(joinPath(source_, folder));
        if (!names.ok()) continue;
        const std::string type = android::isMipmapFolder(folder) ? "mipmap" : "drawable";
        for (const std::string& name : names.value()) {
          const std::string path = joinPath(joinPath(source_, folder), name);
          if (name.starts_with(android::kOurPrefix) || !isItem(path, ItemKind::kRegularFile))
            continue;
          entries_[type + "/" + std::string(android::resourceName(name))].push_back(
              {path, platform::hasSuffixIgnoringCase(name, ".xml"), dpi, version});
        }
      }
    const std::string values = joinPath(source_, "values");
    Result<std::vector<std::string>> names = platform::listDirectory(values);
    if (!names.ok()) return;
    for (const std::string& name : names.value()) {
      if (!platform::hasSuffixIgnoringCase(name, ".xml")) continue;
      Result<std::vector<uint8_t>> bytes = platform::readFile(joinPath(values, name), kMaxXmlBytes);
      if (!bytes.ok()) continue;
      for (const auto& [color, value] : android::colorsIn(textOf(bytes.value())))
        colors_.emplace(std::string(color), std::string(value));
    }
  }

  const std::string& source_;
  bool indexed_ = false;
  std::map<std::string, std::vector<Entry>> entries_;  // by "<type>/<name>"
  std::map<std::string, std::string> colors_;
};

// A monochrome layer drawn from text: a reference to a drawable document, or the element an icon
// holds inline with the Android prefix in force there.
struct TextLayer {
  std::string_view reference, element, prefix;
};

// Writes our copies of a monochrome layer drawn from text (a vector, or drawables around vectors,
// pictures and colours) with the badge's place cleared, one for each density, named `name`, in the
// drawable folders of the icon folder's qualifiers at those densities. `cleared` is the reference
// to them; empty, with `why` saying why, when the layer cannot be drawn here.
Outcome writeDrawnClearedLayer(const Resources& r, DrawableIndex& drawables,
                               const std::string& iconFolder, const TextLayer& layer,
                               const std::string& name, std::string& cleared, std::string& why) {
  cleared.clear();
  std::string drawnText;
  std::optional<platform::SvgDocument> drawn;
  // Every density is drawn before any is written: a layer that cannot be drawn at one leaves no
  // copy at the others, which nothing would name.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> pngs;  // folder, file
  for (const android::Density& density : android::kDensities) {
    const double pixelsPerDp = density.edge / 108.0;
    const int dpi = density.edge * 160 / 108;
    const android::LayerResources resources{
        [&](std::string_view reference) { return drawables.find(reference, dpi); },
        [&](std::string_view color) { return drawables.color(color); }};
    Result<std::string> svg =
        layer.reference.empty()
            ? android::inlineLayerSvg(layer.element, layer.prefix, pixelsPerDp, resources)
            : android::layerSvg(layer.reference, pixelsPerDp, resources);
    if (!svg.ok()) {
      why = svg.error().description;
      return {0, ""};
    }
    // A layer of vectors and colours alone is the same text at every density: read once.
    if (!drawn || svg.value() != drawnText) {
      drawn.reset();
      drawnText = std::move(svg.value());
      Result<platform::SvgDocument> parsed = platform::SvgDocument::parse(
          {reinterpret_cast<const uint8_t*>(drawnText.data()), drawnText.size()});
      if (!parsed.ok()) {
        why = parsed.error().description;
        return {0, ""};
      }
      drawn = std::move(parsed.value());
    }
    const std::optional<platform::RasterImage> picture = drawn->render(density.edge);
    if (!picture) {
      const std::optional<IconError> failure = drawn->failure();
      why = failure ? failure->description : "it could not be drawn";
      return {0, ""};
    }
    std::optional<platform::RasterImage> clear = render::withBadgePlaceCleared(*picture);
    if (!clear) return renderFailed("the badge");
    const std::optional<std::vector<uint8_t>> png =
        platform::encodePng(*clear, clear->width(), clear->height());
    if (!png) return writeFailed(OutputName::kAndroid, "could not encode the badge");
    pngs.emplace_back(android::drawableFolderAt(iconFolder, density.qualifier), std::move(*png));
  }
  for (const auto& [folder, png] : pngs)
    if (Result<void> error = writeOurs(r, folder, name + ".png", png); !error.ok())
      return failedWrite(error.error());
  cleared = android::drawableReference(name);
  return {0, ""};
}

// Which badge drawables the adaptive icons need.
struct Badges {
  bool colour = false, monochrome = false;
};

// The icon as it was before an earlier run pointed its layers at our layer-lists: each layer
// that names one of ours put back as the list keeps it. An error, naming the role, when a list is
// missing or does not match.
Result<std::string> iconBehindOurs(const Resources& r, const std::string& drawableFolder,
                                   const std::string& document) {
  const std::optional<android::AdaptiveIcon> icon = android::readAdaptiveIcon(document);
  std::vector<std::pair<const android::Layer*, std::string_view>> ours;
  for (const auto& [layer, role] :
       {std::pair{&icon->foreground, "foreground"}, std::pair{&icon->monochrome, "monochrome"}}) {
    const std::optional<std::string_view> name =
        *layer ? android::referencedName((*layer)->reference) : std::nullopt;
    if (name && name->starts_with(android::kOurPrefix)) ours.emplace_back(&**layer, role);
  }
  // The later layer first, so that the earlier one's place holds.
  std::sort(ours.begin(), ours.end(),
            [](const auto& a, const auto& b) { return a.first->tagAt > b.first->tagAt; });
  std::string original = document;
  for (const auto& [layer, role] : ours) {
    Result<android::OwnLayer> own =
        layerBehindOurs(r, drawableFolder, *android::referencedName(layer->reference));
    std::optional<std::string> restored;
    if (own.ok() && own.value().isInline)
      restored = android::withInlineRestored(original, *layer, own.value().text);
    else if (own.ok())
      restored = android::withReference(original, *layer, own.value().text);
    if (!restored)
      return IconError{
          "android", 3,
          "its " + std::string(role) + " names our badge layer, but " +
              (own.ok() ? "that layer-list does not match it" : own.error().description)};
    original = std::move(*restored);
  }
  return original;
}

// Edits one adaptive icon of the mipmap folder into the copy: each layer that gets a badge (named
// by a reference, or drawn inline) points at our layer-list of it, an earlier run's layer-lists
// are looked through to the icon's own layers, and an empty label leaves the icon's own layers.
// An icon that comes out as it was is not written. What the icon draws from is added to `layers`.
Outcome badgeAdaptiveIcon(const Resources& r, DrawableIndex& drawables, const std::string& folder,
                          const std::string& file, Layers& layers, Badges& badges) {
  const std::string from = joinPath(joinPath(r.source, folder), file);
  Result<std::vector<uint8_t>> bytes = platform::readFile(from, kMaxXmlBytes);
  if (!bytes.ok()) return {0, ""};  // too large to be an adaptive icon: copied as it is
  const std::string document(textOf(bytes.value()));
  if (!android::readAdaptiveIcon(document)) return {0, ""};
  const std::string iconName(android::resourceName(file));
  const std::string drawableFolder = android::drawableFolderFor(folder);
  // A message about the icon names it.
  Result<std::string> original = iconBehindOurs(r, drawableFolder, document);
  if (!original.ok()) return loadFailed(from, original.error().description);
  const std::optional<android::AdaptiveIcon> icon = android::readAdaptiveIcon(original.value());
  if (!icon) return loadFailed(from, "the layer-lists of ours it names give back no adaptive icon");
  for (std::string_view reference : android::referencesIn(original.value()))
    if (!android::referencedName(reference)->starts_with(android::kOurPrefix))
      if (std::optional<std::string> refused = layers.add(reference))
        return loadFailed(from, *refused);

  struct Edit {
    const android::Layer* layer;
    std::string reference;
  };
  std::vector<Edit> edits;
  for (const auto& [layer, role] : {std::pair{&icon->foreground, std::string_view("foreground")},
                                    std::pair{&icon->monochrome, std::string_view("monochrome")}}) {
    if (!*layer) continue;
    const android::Layer& own = **layer;
    const bool drawnInline = own.reference.empty() && own.holdsElement;
    if (!drawnInline && !android::isPlainReference(own.reference)) {
      if (role == "foreground")
        r.warnings += from +
                      ": its foreground is neither named by a reference nor drawn inline, so it "
                      "has no badge\n";
      continue;
    }
    if (r.job.label.empty()) continue;
    const bool mono = role == "monochrome";
    // A themed icon is drawn from its monochrome layer's alpha alone: the badge's label, cut out
    // of its disc, shows only where nothing of the layer lies below it, so the layer is stacked
    // as our copy of it with the badge's place cleared: its own pictures cleared, or the layer
    // drawn from its text at each density and cleared.
    std::string cleared, why;
    if (mono) {
      if (!drawnInline)
        if (Outcome outcome = writeClearedLayer(r, own.reference, cleared); outcome.status != 0)
          return outcome;
      const std::optional<std::string> name = drawnInline
                                                  ? android::inlineClearedName(iconName, role)
                                                  : android::clearedLayerName(own.reference);
      const bool elsewhere = !name;  // Android's own drawable, a theme's, another package's
      if (cleared.empty() && name) {
        const TextLayer text{drawnInline ? std::string_view() : own.reference, own.content,
                             own.prefix};
        if (Outcome outcome =
                writeDrawnClearedLayer(r, drawables, folder, text, *name, cleared, why);
            outcome.status != 0)
          return outcome;
      }
      if (cleared.empty())
        r.warnings += from + ": its monochrome layer " +
                      (elsewhere ? std::string("is no picture or drawable in this folder")
                                 : "cannot be drawn here (" + why + ")") +
                      ", so on a themed icon the badge's label shows only where that layer is "
                      "clear\n";
    }
    const std::string badge =
        android::drawableReference(mono ? android::kMonochromeBadgeName : android::kBadgeName);
    std::string list;
    if (!drawnInline) {
      list = android::layerListXml(own.reference, badge, cleared);
    } else if (cleared.empty()) {
      list = android::inlineLayerListXml(own.content, own.namespaces, badge);
    } else {
      // The inline layer is kept in a list of its own, for a later run to put back.
      const std::string kept = android::inlineLayerName(iconName, role);
      if (Result<void> error =
              writeOurs(r, drawableFolder, kept + ".xml",
                        android::inlineLayerListXml(own.content, own.namespaces, ""));
          !error.ok())
        return failedWrite(error.error());
      list = android::layerListXml(android::drawableReference(kept), badge, cleared);
    }
    const std::string listName = android::layerListName(iconName, role);
    if (Result<void> error = writeOurs(r, drawableFolder, listName + ".xml", list); !error.ok())
      return failedWrite(error.error());
    edits.push_back({&own, android::drawableReference(listName)});
    (mono ? badges.monochrome : badges.colour) = true;
  }
  // The later layer in the text first, so that the earlier one's place holds.
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.layer->tagAt > b.layer->tagAt; });
  std::string edited = original.value();
  for (const Edit& edit : edits)
    edited = edit.layer->reference.empty()
                 ? android::withInlineReplaced(edited, *edit.layer, edit.reference)
                 : android::withReference(edited, *edit.layer, edit.reference);
  // In a build type's folder an icon that is main's as it was would only hide one of its own.
  if (edited == document) return {0, ""};
  if (Result<void> error = writeOurs(r, folder, file, edited); !error.ok())
    return failedWrite(error.error());
  return {0, ""};
}

// The badge drawable for every density, in colour or for monochrome layers.
Outcome writeBadgeDrawables(const Resources& r, bool monochrome) {
  for (const android::Density& density : android::kDensities) {
    std::optional<platform::RasterImage> badge =
        render::renderBadgeLayer(density.edge, r.job.label, r.job.color, monochrome);
    if (!badge) return renderFailed("the badge");
    std::optional<std::vector<uint8_t>> png =
        platform::encodePng(*badge, density.edge, density.edge);
    if (!png) return writeFailed(OutputName::kAndroid, "could not encode the badge");
    const std::string name =
        std::string(monochrome ? android::kMonochromeBadgeName : android::kBadgeName) + ".png";
    if (Result<void> error = writeOurs(r, "drawable-" + std::string(density.qualifier), name, *png);
        !error.ok())
      return failedWrite(error.error());
  }
  return {0, ""};
}

// Writes the adaptive foreground picture `file` of the mipmap folder with the badge where an
// adaptive icon's goes, in its own format and alpha as a launcher picture is written. With an
// empty label, into another folder as it is, and in place not at all.
Outcome badgeForegroundPicture(const Resources& r, const std::string& folder,
                               const std::string& file) {
  const std::string from = joinPath(joinPath(r.source, folder), file);
  Result<platform::MappedFile> mapped =
      platform::MappedFile::open(from, platform::kLimits.maxInputBytes);
  if (!mapped.ok()) return {0, ""};
  const std::span<const uint8_t> bytes = mapped.value().bytes();
  std::optional<std::vector<uint8_t>> out;
  const bool webp = platform::sniffFormat(bytes) == platform::PictureFormat::kWebp;
  if (r.job.label.empty()) {
    if (!r.overrides) return {0, ""};
    out.emplace(bytes.begin(), bytes.end());
  } else {
    const std::optional<platform::RasterImage> picture = platform::decodePicture(bytes);
    if (!picture) return undecodable(from, bytes);
    const std::optional<platform::RasterImage> badged =
        render::withAdaptiveBadge(*picture, r.job.label, r.job.color);
    if (!badged) return renderFailed(from);
    const bool opaque = !platform::hasAlphaChannel(bytes, *picture);
    platform::WebpKind kind = platform::webpKind(bytes).value_or(platform::WebpKind{});
    kind.alpha = !opaque;
    out = webp     ? platform::encodeWebp(*badged, kind)
          : opaque ? platform::encodePngOpaque(*badged, badged->width(), badged->height())
                   : platform::encodePng(*badged, badged->width(), badged->height());
    if (!out)
      return writeFailed(webp ? OutputName::kWebp : OutputName::kPng, "could not encode " + from);
  }
  if (Result<void> error = writeOurs(r, folder, file, *out); !error.ok())
    return failedWrite(error.error());
  return {0, ""};
}

}  // namespace

bool isAndroidResources(const std::string& path) {
  return isItem(path, ItemKind::kDirectory) && !foldersOf(path, android::isMipmapFolder).empty();
}

Outcome badgeAndroidResources(const Pipeline& pipeline, const Job& job, const std::string& source,
                              const std::string& copy, bool overrides, std::string& warnings) {
  const Resources r{pipeline, job, source, copy, overrides, warnings};
  if (Result<void> error = removeOurs(r); !error.ok()) return failedWrite(error.error());

  Layers layers(source);
  DrawableIndex drawables(source);
  Badges badges;
  std::vector<std::pair<std::string, std::string>> pictures;  // folder, file
  for (const std::string& folder : foldersOf(source, android::isMipmapFolder)) {
    Result<std::vector<std::string>> files = platform::listDirectory(joinPath(source, folder));
    if (!files.ok()) return loadFailed(source, files.error().description);
    for (const std::string& file : files.value()) {
      if (!isItem(joinPath(joinPath(source, folder), file), ItemKind::kRegularFile)) continue;
      if (platform::hasSuffixIgnoringCase(file, ".xml")) {
        const Outcome outcome = badgeAdaptiveIcon(r, drawables, folder, file, layers, badges);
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
  // round icons), badged at its size; the layers the adaptive icons draw from are not, nor are
  // the layer pictures no icon here names, known by name and size, of which a foreground gets
  // the badge where an adaptive icon's goes.
  struct Candidate {
    std::string folder, file;
    Run run;
    int edge;
    android::LayerPicture layer;
  };
  std::vector<Candidate> candidates;
  std::map<std::string, std::vector<int>> launcherEdges;  // by folder
  for (const auto& [folder, file] : pictures) {
    const std::string_view name = android::resourceName(file);
    if (name.starts_with(android::kOurPrefix) || layers.has(name)) continue;
    Result<platform::MappedFile> mapped = platform::MappedFile::open(
        joinPath(joinPath(source, folder), file), platform::kLimits.maxInputBytes);
    if (!mapped.ok()) continue;
    const Run run = pictureRunFor(mapped.value().bytes());
    if (!run) continue;
    const std::optional<platform::PixelSize> size = platform::declaredSize(mapped.value().bytes());
    const int edge = size ? size->width : 0;
    const android::LayerPicture layer = android::layerPictureByName(file);
    if (layer == android::LayerPicture::kNone && edge > 0) launcherEdges[folder].push_back(edge);
    candidates.push_back({folder, file, run, edge, layer});
  }
  for (const Candidate& c : candidates) {
    const std::string from = joinPath(joinPath(source, c.folder), c.file);
    if (c.layer != android::LayerPicture::kNone &&
        android::hasLayerEdge(c.edge, launcherEdges[c.folder], c.folder)) {
      if (c.layer == android::LayerPicture::kBackground) continue;
      if (Outcome outcome = badgeForegroundPicture(r, c.folder, c.file); outcome.status != 0)
        return outcome;
      continue;
    }
    if (Result<void> error = makeRoom(r, c.folder, c.file); !error.ok())
      return failedWrite(error.error());
    const Outcome outcome =
        c.run(pipeline, job.on(from, joinPath(joinPath(copy, c.folder), c.file)));
    if (outcome.status != 0) return outcome;
    warnings += outcome.message;
  }
  return {0, ""};
}

}  // namespace cli
