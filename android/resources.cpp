#include "android/resources.h"

#include "platform/codecs/markup.h"

namespace android {
namespace {

bool isFolderOfType(std::string_view name, std::string_view type) {
  return name.starts_with(type) && (name.size() == type.size() || name[type.size()] == '-');
}

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

}  // namespace

bool isMipmapFolder(std::string_view name) { return isFolderOfType(name, "mipmap"); }
bool isDrawableFolder(std::string_view name) { return isFolderOfType(name, "drawable"); }

std::string drawableFolderFor(std::string_view folder) {
  const size_t dash = folder.find('-');
  return "drawable" + std::string(dash == std::string_view::npos ? "" : folder.substr(dash));
}

std::string_view resourceName(std::string_view fileName) {
  return fileName.substr(0, fileName.find('.'));
}

bool isPlainReference(std::string_view reference) {
  if (reference.size() < 2 || (reference[0] != '@' && reference[0] != '?')) return false;
  for (char c : reference.substr(1))
    if (!isNameChar(c) && c != '/' && c != ':' && c != '+') return false;
  return true;
}

std::optional<std::string_view> referencedName(std::string_view reference) {
  if (!isPlainReference(reference) || reference[0] != '@') return std::nullopt;
  std::string_view rest = reference.substr(1);
  if (rest.starts_with('+')) rest.remove_prefix(1);
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos || rest.substr(0, slash).find(':') != std::string_view::npos)
    return std::nullopt;
  const std::string_view name = rest.substr(slash + 1);
  if (name.empty() || name.find_first_of("/:+") != std::string_view::npos) return std::nullopt;
  return name;
}

std::optional<std::string_view> referencedType(std::string_view reference) {
  if (!referencedName(reference)) return std::nullopt;
  std::string_view rest = reference.substr(1);
  if (rest.starts_with('+')) rest.remove_prefix(1);
  return rest.substr(0, rest.find('/'));
}

namespace {
constexpr std::string_view kCleared = "cleared_";
}

std::optional<std::string> clearedLayerName(std::string_view reference) {
  const std::optional<std::string_view> type = referencedType(reference);
  if (!type || type->find('_') != std::string_view::npos) return std::nullopt;
  return std::string(kOurPrefix) + std::string(kCleared) + std::string(*type) + "_" +
         std::string(*referencedName(reference));
}

std::optional<std::string> layerOfClearedName(std::string_view name) {
  const std::string prefix = std::string(kOurPrefix) + std::string(kCleared);
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string_view rest = name.substr(prefix.size());
  const size_t underscore = rest.find('_');
  if (underscore == std::string_view::npos || underscore == 0 || underscore + 1 == rest.size())
    return std::nullopt;
  std::string reference = "@";
  reference.append(rest.substr(0, underscore)).append("/").append(rest.substr(underscore + 1));
  return reference;
}

std::string layerListName(std::string_view icon, std::string_view role) {
  return std::string(kOurPrefix) + "layers_" + std::string(icon) + "_" + std::string(role);
}

std::string drawableReference(std::string_view name) { return "@drawable/" + std::string(name); }

namespace {
// The comment that keeps the icon's own layer in a list that stacks our cleared copy of it.
constexpr std::string_view kOwnLayerNote = "The icon's own layer: ";
}  // namespace

std::string layerListXml(std::string_view own, std::string_view badge, std::string_view below) {
  const auto item = [](std::string_view drawable) {
    return "    <item android:drawable=\"" + std::string(drawable) + "\"/>\n";
  };
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- Made by badgewright: the icon's own layer with the badge above it. -->\n"
      "<layer-list xmlns:android=\"http://schemas.android.com/apk/res/android\">\n";
  if (!below.empty())
    xml += "    <!-- " + std::string(kOwnLayerNote) + std::string(own) + " -->\n" + item(below);
  else
    xml += item(own);
  return xml + item(badge) + "</layer-list>\n";
}

std::optional<std::string> layerOfLayerList(std::string_view layerList) {
  bool inList = false;
  std::optional<std::string> noted;
  for (size_t at = layerList.find('<'); at != std::string_view::npos;
       at = layerList.find('<', at)) {
    const size_t past = platform::pastMarkup(layerList, at);
    if (past == std::string_view::npos) return std::nullopt;
    const std::string_view text = layerList.substr(at, past - at);
    at = past;
    if (inList && text.starts_with("<!--") && text.size() >= 7) {
      std::string_view note = text.substr(4, text.size() - 7);
      note.remove_prefix(std::min(note.find_first_not_of(' '), note.size()));
      note = note.substr(0, note.find_last_not_of(' ') + 1);
      if (note.starts_with(kOwnLayerNote) && isPlainReference(note.substr(kOwnLayerNote.size())))
        noted = std::string(note.substr(kOwnLayerNote.size()));
      continue;
    }
    if (text[1] == '!' || text[1] == '?') continue;
    const platform::Tag tag = platform::readTag(text);
    if (!inList) {
      if (tag.name != "layer-list" || tag.end) return std::nullopt;
      inList = true;
      continue;
    }
    if (tag.name != "item" || tag.end) return std::nullopt;
    for (const platform::Attribute& attribute : platform::attributesOf(text))
      if (attribute.name == "android:drawable" && isPlainReference(attribute.value)) {
        if (noted) return noted;
        if (std::optional<std::string_view> name = referencedName(attribute.value))
          if (std::optional<std::string> cleared = layerOfClearedName(*name)) return cleared;
        return std::string(attribute.value);
      }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace android
