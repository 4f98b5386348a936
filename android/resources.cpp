/*
 * Names, recognises and writes the Android resources added beside an adaptive icon's layers. Small
 * string tests classify resource folders and file names and split "@type/name" references. The
 * naming functions build each added name from kOurPrefix, and clearedLayerName and
 * layerOfClearedName turn a layer reference into a cleared copy's name and back. layerListXml and
 * inlineLayerListXml write a layer-list, and layerOfLayerList reads one back through elementsOf to
 * recover the icon's own layer, so the note and first item the writers put down are exactly what
 * the reader looks for. drawableFolderAt, colorsIn, layerPictureByName and hasLayerEdge serve
 * finding layer pictures, folders and colours.
 */
#include "android/resources.h"

#include <cstdlib>

#include "android/elements.h"
#include "platform/codecs/markup.h"

namespace android {
namespace {

// A folder is of a type when its name is the type alone or the type followed by a dash: "mipmap"
// and "mipmap-hdpi" match "mipmap", "mipmaps" does not.
bool isFolderOfType(std::string_view name, std::string_view type) {
  return name.starts_with(type) && (name.size() == type.size() || name[type.size()] == '-');
}

// Only ASCII letters, digits, '_' and '.' count; isPlainReference allows '/', ':' and '+' besides
// these.
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

}  // namespace

bool isMipmapFolder(std::string_view name) { return isFolderOfType(name, "mipmap"); }
bool isDrawableFolder(std::string_view name) { return isFolderOfType(name, "drawable"); }

// Everything from the first dash on is kept: "mipmap-anydpi-v26" gives "drawable-anydpi-v26", and
// a folder with no dash, "mipmap", gives plain "drawable".
std::string drawableFolderFor(std::string_view folder) {
  const size_t dash = folder.find('-');
  return "drawable" + std::string(dash == std::string_view::npos ? "" : folder.substr(dash));
}

std::string_view resourceName(std::string_view fileName) {
  // With no dot, find gives npos and the whole file name is kept.
  return fileName.substr(0, fileName.find('.'));
}

bool isPlainReference(std::string_view reference) {
  // At least one character must follow the sign, so "@" alone fails; spaces, quotes and markup
  // characters all fail the loop below.
  if (reference.size() < 2 || (reference[0] != '@' && reference[0] != '?')) return false;
  for (char c : reference.substr(1))
    if (!isNameChar(c) && c != '/' && c != ':' && c != '+') return false;
  return true;
}

std::optional<std::string_view> referencedName(std::string_view reference) {
  // Theme attributes ('?') pass isPlainReference but name no resource here.
  if (!isPlainReference(reference) || reference[0] != '@') return std::nullopt;
  std::string_view rest = reference.substr(1);
  // The '+' of "@+id/x" is dropped, so "@+id/x" and "@id/x" give the same name.
  if (rest.starts_with('+')) rest.remove_prefix(1);
  const size_t slash = rest.find('/');
  // A colon before the slash marks another package, as in "@android:color/black"; with no slash
  // there is no type, so both give nothing.
  if (slash == std::string_view::npos || rest.substr(0, slash).find(':') != std::string_view::npos)
    return std::nullopt;
  const std::string_view name = rest.substr(slash + 1);
  // The name must be one non-empty segment: "@mipmap/a/b" and "@mipmap/" give nothing.
  if (name.empty() || name.find_first_of("/:+") != std::string_view::npos) return std::nullopt;
  return name;
}

std::optional<std::string_view> referencedType(std::string_view reference) {
  // Going through referencedName first means a type is given only for a reference to the app's own
  // resource, and the slash is then known to be there.
  if (!referencedName(reference)) return std::nullopt;
  std::string_view rest = reference.substr(1);
  if (rest.starts_with('+')) rest.remove_prefix(1);
  return rest.substr(0, rest.find('/'));
}

namespace {
// Stands between kOurPrefix and the referenced type in every cleared copy's name.
constexpr std::string_view kCleared = "cleared_";
}

std::optional<std::string> clearedLayerName(std::string_view reference) {
  const std::optional<std::string_view> type = referencedType(reference);
  // A type with an underscore is refused because layerOfClearedName splits at the first
  // underscore, while the name may hold underscores: "@mipmap/ic_fg" gives
  // "badgewright_cleared_mipmap_ic_fg", which splits back into "mipmap" and "ic_fg".
  if (!type || type->find('_') != std::string_view::npos) return std::nullopt;
  return std::string(kOurPrefix) + std::string(kCleared) + std::string(*type) + "_" +
         std::string(*referencedName(reference));
}

std::optional<std::string> layerOfClearedName(std::string_view name) {
  const std::string prefix = std::string(kOurPrefix) + std::string(kCleared);
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string_view rest = name.substr(prefix.size());
  const size_t underscore = rest.find('_');
  // No underscore, an empty type or an empty name means the name is not one clearedLayerName
  // writes.
  if (underscore == std::string_view::npos || underscore == 0 || underscore + 1 == rest.size())
    return std::nullopt;
  // The rebuilt reference has no '+', since clearedLayerName never wrote one.
  std::string reference = "@";
  reference.append(rest.substr(0, underscore)).append("/").append(rest.substr(underscore + 1));
  return reference;
}

std::string layerListName(std::string_view icon, std::string_view role) {
  return std::string(kOurPrefix) + "layers_" + std::string(icon) + "_" + std::string(role);
}

std::string inlineLayerName(std::string_view icon, std::string_view role) {
  return std::string(kOurPrefix) + "inline_" + std::string(icon) + "_" + std::string(role);
}

std::string inlineClearedName(std::string_view icon, std::string_view role) {
  return std::string(kOurPrefix) + std::string(kCleared) + "inline_" + std::string(icon) + "_" +
         std::string(role);
}

std::string drawableReference(std::string_view name) { return "@drawable/" + std::string(name); }

namespace {

// The comment that keeps the icon's own layer in a list that stacks our cleared copy of it.
constexpr std::string_view kOwnLayerNote = "The icon's own layer: ";

// Both list writers begin with this prolog, note and <layer-list> root declaring the android
// namespace; layerOfLayerList reads a document only when its root is a layer-list.
constexpr std::string_view kListStart =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- Made by badgewright: the icon's own layer with the badge above it. -->\n"
    "<layer-list xmlns:android=\"http://schemas.android.com/apk/res/android\">\n";

std::string item(std::string_view drawable) {
  return "    <item android:drawable=\"" + std::string(drawable) + "\"/>\n";
}

}  // namespace

// With `below`, the note naming `own` is written just before the single item that draws `below`,
// where layerOfLayerList looks for it; without `below`, `own` is drawn directly. An empty `badge`
// leaves one item.
std::string layerListXml(std::string_view own, std::string_view badge, std::string_view below) {
  std::string xml(kListStart);
  if (!below.empty())
    xml += "    <!-- " + std::string(kOwnLayerNote) + std::string(own) + " -->\n" + item(below);
  else
    xml += item(own);
  if (!badge.empty()) xml += item(badge);
  return xml + "</layer-list>\n";
}

std::string inlineLayerListXml(std::string_view content, std::string_view namespaces,
                               std::string_view badge) {
  std::string xml(kListStart);
  // The namespace declarations go on <item> so that any prefix the inline content uses stays
  // declared; the content is copied as it is.
  xml += "    <item" + std::string(namespaces) + ">" + std::string(content) + "</item>\n";
  if (!badge.empty()) xml += item(badge);
  return xml + "</layer-list>\n";
}

std::optional<OwnLayer> layerOfLayerList(std::string_view layerList) {
  // 65536 is the limit handed to elementsOf, as in colorsIn; text it cannot read gives nothing.
  Result<std::vector<Element>> read = elementsOf(layerList, size_t(1) << 16);
  if (!read.ok()) return std::nullopt;
  const std::vector<Element>& elements = read.value();
  // The second element must be a direct child <item> of the layer-list; only this first item is
  // read.
  if (platform::readTag(elements[0].tag).name != "layer-list" || elements.size() < 2 ||
      elements[1].depth != 1 || platform::readTag(elements[1].tag).name != "item")
    return std::nullopt;
  const Element& first = elements[1];
  // The note, if any, stands between the list's start tag and its first item.
  std::optional<std::string> noted;
  // Comments are sought only between the end of the list's start tag and the first item's start.
  const size_t listTagEnd = elements[0].start + elements[0].tag.size();
  for (size_t at = layerList.find("<!--", listTagEnd); at < first.start;
       at = layerList.find("<!--", at)) {
    const size_t past = platform::pastMarkup(layerList, at);
    // An unterminated comment, or one running into the item, ends the search.
    if (past == std::string_view::npos || past > first.start) break;
    // The offsets drop the four characters of "<!--" and, with past just after "-->", its three.
    std::string_view note = layerList.substr(at + 4, past - at - 7);
    at = past;
    // Only spaces are trimmed; a comment of spaces alone becomes empty. When several comments
    // carry the note, the last one wins.
    note.remove_prefix(std::min(note.find_first_not_of(' '), note.size()));
    note = note.substr(0, note.find_last_not_of(' ') + 1);
    if (note.starts_with(kOwnLayerNote) && isPlainReference(note.substr(kOwnLayerNote.size())))
      noted = std::string(note.substr(kOwnLayerNote.size()));
  }
  // A drawable attribute decides: the note first, then a cleared copy's name mapped back, else the
  // attribute as written; "@drawable/badgewright_cleared_mipmap_ic_fg" with no note gives
  // "@mipmap/ic_fg".
  for (const platform::Attribute& attribute : platform::attributesOf(first.tag))
    if (attribute.name == "android:drawable") {
      if (!isPlainReference(attribute.value)) return std::nullopt;
      if (noted) return OwnLayer{false, *noted};
      if (std::optional<std::string_view> name = referencedName(attribute.value))
        if (std::optional<std::string> cleared = layerOfClearedName(*name))
          return OwnLayer{false, *cleared};
      return OwnLayer{false, std::string(attribute.value)};
    }
  // Without the attribute the item must hold inline content: not self-closing and ending in
  // "</item>" at its end; the text between its start tag and "</item>" comes back untouched.
  constexpr std::string_view kEnd = "</item>";
  const size_t contentAt = first.start + first.tag.size();
  if (first.tag.ends_with("/>") || first.end < contentAt + kEnd.size() ||
      layerList.substr(first.end - kEnd.size(), kEnd.size()) != kEnd)
    return std::nullopt;
  return OwnLayer{true,
                  std::string(layerList.substr(contentAt, first.end - kEnd.size() - contentAt))};
}

std::string drawableFolderAt(std::string_view folder, std::string_view density) {
  // Qualifiers Android reads after the density: touchscreen, keyboard, text input, navigation
  // keys and method, platform version.
  static constexpr std::string_view kAfterDensity[] = {
      "notouch",   "finger", "stylus", "keysexposed", "keyshidden",
      "keyssoft",  "nokeys", "qwerty", "12key",       "navexposed",
      "navhidden", "nonav",  "dpad",   "trackball",   "wheel"};
  // "anydpi" and "nodpi" count as densities too, so any density the folder had is dropped and
  // `density` takes its place.
  const auto isDensity = [](std::string_view q) { return q.ends_with("dpi") && q != "dpi"; };
  const auto afterDensity = [](std::string_view q) {
    // A platform version is "v" followed by one or more digits, such as "v26".
    if (q.size() > 1 && q[0] == 'v' &&
        q.find_first_not_of("0123456789", 1) == std::string_view::npos)
      return true;
    for (std::string_view known : kAfterDensity)
      if (q == known) return true;
    return false;
  };
  std::string out = "drawable";
  bool placed = false;
  const size_t dash = folder.find('-');
  std::string_view rest =
      dash == std::string_view::npos ? std::string_view() : folder.substr(dash + 1);
  while (!rest.empty()) {
    const size_t next = rest.find('-');
    const std::string_view q = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    if (isDensity(q)) continue;
    // The density goes before the first qualifier Android reads after it; earlier ones, such as
    // "night", keep their place: "mipmap-anydpi-v26" drops "anydpi" and gives
    // "drawable-xxhdpi-v26".
    if (!placed && afterDensity(q)) out.append("-").append(density), placed = true;
    out.append("-").append(q);
  }
  // With no such qualifier the density goes last: "mipmap-night" gives "drawable-night-xxhdpi".
  if (!placed) out.append("-").append(density);
  return out;
}

std::vector<std::pair<std::string_view, std::string_view>> colorsIn(std::string_view resources) {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  Result<std::vector<Element>> read = elementsOf(resources, size_t(1) << 16);
  // The pairs are views into `resources`; unreadable text or a root other than <resources> gives
  // an empty list.
  if (!read.ok() || read.value()[0].name != "resources") return out;
  for (const Element& e : read.value()) {
    // Only direct children of the root count, and a self-closing <color/> has no value.
    if (e.depth != 1 || e.name != "color" || e.tag.ends_with("/>")) continue;
    std::optional<std::string_view> name;
    for (const platform::Attribute& attribute : platform::attributesOf(e.tag))
      if (attribute.name == "name") name = attribute.value;
    // The value runs from the end of the start tag to the last "</" starting at or before e.end,
    // the closing tag; a nameless colour is skipped.
    const size_t from = e.start + e.tag.size(), to = resources.rfind("</", e.end);
    if (!name || to == std::string_view::npos || to < from) continue;
    std::string_view value = resources.substr(from, to - from);
    value.remove_prefix(std::min(value.find_first_not_of(" \t\r\n"), value.size()));
    value = value.substr(0, value.find_last_not_of(" \t\r\n") + 1);
    // Duplicate names are all kept, in document order.
    out.emplace_back(*name, value);
  }
  return out;
}

LayerPicture layerPictureByName(std::string_view fileName) {
  const std::string_view name = resourceName(fileName);
  // The extension starts at the first dot, so "a.9.png" gives ".9.png" and is refused below as a
  // nine-patch.
  const std::string_view extension = fileName.substr(name.size());
  const bool png = extension == ".png" || extension == ".PNG";
  if (extension.starts_with(".9.")) return LayerPicture::kNone;
  // "ic_launcher_foreground" counts in any format; "app_foreground.png" counts,
  // "app_foreground.webp" does not.
  if (name == "ic_launcher_foreground" || (png && name.ends_with("_foreground")))
    return LayerPicture::kForeground;
  if (name == "ic_launcher_background" || (png && name.ends_with("_background")))
    return LayerPicture::kBackground;
  return LayerPicture::kNone;
}

bool hasLayerEdge(int edge, std::span<const int> launcherEdges, std::string_view folder) {
  // 108 dp against 48 dp: 9 to 4.
  for (int launcher : launcherEdges)
    if (std::abs(4 * edge - 9 * launcher) <= 4) return true;
  // When launcher edges are given and none matched, the folder's density is not consulted.
  if (!launcherEdges.empty()) return false;
  for (const Density& density : kDensities)
    if (folder.ends_with("-" + std::string(density.qualifier)) ||
        folder.find("-" + std::string(density.qualifier) + "-") != std::string_view::npos)
      return std::abs(edge - density.edge) <= 1;
  return false;
}

}  // namespace android
