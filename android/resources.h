#pragma once
// Android resource folders: which hold launcher icons, how resources are named and referred to,
// and the drawables we add beside an adaptive icon's layers.
#include <optional>
#include <string>
#include <string_view>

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

// Resource folders by type: "mipmap" and "drawable", alone or with qualifiers ("mipmap-hdpi").
bool isMipmapFolder(std::string_view name);
bool isDrawableFolder(std::string_view name);
// The drawable folder with a mipmap or drawable folder's qualifiers: "mipmap-anydpi-v26" ->
// "drawable-anydpi-v26", so that our drawable is chosen under the same configurations as the
// resource it stands for.
std::string drawableFolderFor(std::string_view folder);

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
// the reference to it, and its text. The text stacks `badge` on `own`, the icon's layer as the
// icon writes it, or on `below` when given (our cleared copy of that layer), and then keeps `own`
// in a comment. Every reference is plain (isPlainReference).
std::string layerListName(std::string_view icon, std::string_view role);
std::string drawableReference(std::string_view name);
std::string layerListXml(std::string_view own, std::string_view badge, std::string_view below = {});
// The icon's layer our layer-list stands for, exactly as the icon wrote it; nothing when the text
// is not such a layer-list. A list without the comment that stacks a cleared copy gives the
// layer the copy's name spells.
std::optional<std::string> layerOfLayerList(std::string_view layerList);

}  // namespace android
