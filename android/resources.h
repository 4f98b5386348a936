#pragma once
// Android resource folders: which hold launcher icons, how resources are named and referred to,
// and the drawables we add beside an adaptive icon's layers.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace android {

// Every resource we add is named with this prefix, which is how a later run finds ours.
inline constexpr std::string_view kOurPrefix = "badgewright_";
inline constexpr std::string_view kBadgeName = "badgewright_badge";
inline constexpr std::string_view kMonochromeBadgeName = "badgewright_badge_monochrome";

// The densities the badge drawable is drawn for: an adaptive icon's layers are 108 dp square,
// so `edge` = 108 dp at the density's scale.
struct Density {
  std::string_view qualifier;
  int edge;
};
inline constexpr Density kDensities[] = {
    {"mdpi", 108}, {"hdpi", 162}, {"xhdpi", 216}, {"xxhdpi", 324}, {"xxxhdpi", 432}};

// A drawable document may name another, which may name another: a real icon's layer is at most a
// few deep (an <inset> around a <layer-list> around a picture). 64 references from an icon is far
// beyond that and still costs little; a longer chain comes only from a broken or generated folder.
inline constexpr int kMaxReferenceChain = 64;

// Resource folders by type: "mipmap" and "drawable", alone or with qualifiers ("mipmap-hdpi").
bool isMipmapFolder(std::string_view name);
bool isDrawableFolder(std::string_view name);
// The drawable folder with a mipmap or drawable folder's qualifiers: "mipmap-anydpi-v26" ->
// "drawable-anydpi-v26", so that our drawable is chosen under the same configurations as the
// resource it stands for.
std::string drawableFolderFor(std::string_view folder);

// The drawable folder for the density `density` ("xxhdpi") under the other qualifiers of a mipmap
// or drawable folder, in the order Android's qualifiers take: "mipmap-anydpi-v26" ->
// "drawable-xxhdpi-v26", "mipmap-night" -> "drawable-night-xxhdpi".
std::string drawableFolderAt(std::string_view folder, std::string_view density);

// The colour resources a values document (<resources>) defines: name and value as written.
std::vector<std::pair<std::string_view, std::string_view>> colorsIn(std::string_view resources);

// An adaptive icon's layer picture recognised by its file's name and its size where no adaptive
// icon names it (Tauri's icons/android keeps the icon document elsewhere): "ic_launcher_foreground"
// of any picture format or "<name>_foreground.png" (and the same for backgrounds), whose edge is
// that of a 108 dp layer next to the 48 dp launcher icons of its folder (2.25 times one of
// `launcherEdges`, to a pixel), or with none there, 108 dp at the folder's density.
enum class LayerPicture { kNone, kForeground, kBackground };
LayerPicture layerPictureByName(std::string_view fileName);
bool hasLayerEdge(int edge, std::span<const int> launcherEdges, std::string_view folder);

// A resource's name from its file's: up to the first dot ("ic_launcher.9.png" -> "ic_launcher").
std::string_view resourceName(std::string_view fileName);

// The name of the app's own resource a reference such as "@mipmap/ic_launcher_foreground" names;
// nothing for a theme attribute, another package's resource ("@android:color/black") or text
// that is no reference.
std::optional<std::string_view> referencedName(std::string_view reference);
// Whether a reference is one we may copy into our own drawable as it is: '@' or '?' followed by
// the characters resource and package names use.
bool isPlainReference(std::string_view reference);

// The type of the app's own resource a reference names ("@mipmap/x" -> "mipmap"), when it names
// one.
std::optional<std::string_view> referencedType(std::string_view reference);

// Our copy of an icon's own picture layer with the badge's place cleared is named after the layer,
// so that a later run finds the layer again: "@mipmap/x" <-> "badgewright_cleared_mipmap_x".
// Nothing for a reference to no resource of the app's own, or a name that is no such copy's.
std::optional<std::string> clearedLayerName(std::string_view reference);
std::optional<std::string> layerOfClearedName(std::string_view name);

// Our layer-list that stacks an icon's layer and a badge drawable, for the icon resource `icon`
// and its layer `role` ("foreground", "monochrome"): its resource name
// ("badgewright_layers_<icon>_<role>", never one of the badge drawables' or cleared copies'),
// and the reference to it.
std::string layerListName(std::string_view icon, std::string_view role);
std::string drawableReference(std::string_view name);
// Where an inline layer is kept when our layer-list stacks our cleared copy of it instead
// ("badgewright_inline_<icon>_<role>"), and that copy's name
// ("badgewright_cleared_inline_<icon>_<role>").
std::string inlineLayerName(std::string_view icon, std::string_view role);
std::string inlineClearedName(std::string_view icon, std::string_view role);

// An icon's own layer as our layer-list keeps it: the reference the icon wrote, or the element
// it drew inline, as it stood between the layer element's tags.
struct OwnLayer {
  bool isInline = false;
  std::string text;  // the reference, or the inline content
};

// Our layer-list's text. It stacks `badge` (when given) on `own`, the icon's layer as the icon
// writes it, or on `below` when given (our cleared copy of that layer), and then keeps a
// reference `own` in a comment. An inline `own` is the list's first item, with the namespace
// declarations `namespaces` (as attributes) in force where it stood; it is never stacked below
// anything. Every reference written is plain (isPlainReference).
std::string layerListXml(std::string_view own, std::string_view badge, std::string_view below = {});
std::string inlineLayerListXml(std::string_view content, std::string_view namespaces,
                               std::string_view badge);
// The icon's layer our layer-list stands for, exactly as the icon wrote it; nothing when the text
// is not such a layer-list. A list without the comment that stacks a cleared copy gives the
// layer the copy's name spells.
std::optional<OwnLayer> layerOfLayerList(std::string_view layerList);

}  // namespace android
