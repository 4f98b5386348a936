#include "android/adaptive_icon.h"

#include "android/elements.h"
#include "android/resources.h"
#include "platform/codecs/markup.h"

namespace android {
namespace {

// The namespace declarations of a start tag, by prefix (empty for the default namespace), as
// written with their quotes.
void addDeclarations(std::string_view tag, std::vector<std::pair<std::string, std::string>>& into) {
  for (const platform::Attribute& attribute : platform::attributesOf(tag)) {
    if (attribute.name != "xmlns" && !attribute.name.starts_with("xmlns:")) continue;
    const char quote = tag[attribute.valueAt - 1];
    std::string written =
        std::string(attribute.name) + "=" + quote + std::string(attribute.value) + quote;
    bool replaced = false;
    for (auto& [name, text] : into)
      if (name == attribute.name) text = written, replaced = true;
    if (!replaced) into.emplace_back(std::string(attribute.name), std::move(written));
  }
}

bool holdsElement(std::string_view content) {
  for (size_t at = content.find('<'); at != std::string_view::npos; at = content.find('<', at)) {
    const char kind = at + 1 < content.size() ? content[at + 1] : 0;
    if (kind != '!' && kind != '?' && kind != '/') return true;
    const size_t past = platform::pastMarkup(content, at);
    if (past == std::string_view::npos) return false;
    at = past;
  }
  return false;
}

std::string insertion(const Layer& layer, std::string_view reference) {
  const std::string declared =
      layer.prefix.empty() ? " xmlns:android=\"" + std::string(kAndroidNamespace) + "\"" : "";
  const std::string prefix = layer.prefix.empty() ? "android:" : layer.prefix;
  return declared + " " + prefix + "drawable=\"" + std::string(reference) + "\"";
}

}  // namespace

std::optional<AdaptiveIcon> readAdaptiveIcon(std::string_view document) {
  AdaptiveIcon icon;
  std::string rootPrefix;
  std::vector<std::pair<std::string, std::string>> rootDeclarations;
  int depth = 0;
  bool rootSeen = false;
  Layer* open = nullptr;  // the layer element whose end tag is still to come
  for (size_t at = document.find('<'); at != std::string_view::npos; at = document.find('<', at)) {
    const size_t past = platform::pastMarkup(document, at);
    if (past == std::string_view::npos) return std::nullopt;
    const char kind = at + 1 < document.size() ? document[at + 1] : 0;
    const std::string_view text = document.substr(at, past - at);
    const size_t start = at;
    at = past;
    if (kind == '!' || kind == '?') continue;
    const platform::Tag tag = platform::readTag(text);
    if (tag.end) {
      if (--depth == 1 && open) {
        open->content = document.substr(open->contentAt, start - open->contentAt);
        open->holdsElement = holdsElement(open->content);
        open = nullptr;
      }
      if (depth == 0) break;
      continue;
    }
    if (!rootSeen) {
      if (tag.name != "adaptive-icon") return std::nullopt;
      rootSeen = true;
      rootPrefix = androidPrefixOf(text, "");
      addDeclarations(text, rootDeclarations);
      if (tag.empty) break;
      depth = 1;
      continue;
    }
    if (depth == 1) {
      const std::string_view name = localName(tag.name);
      std::optional<Layer>* layer = name == "foreground"   ? &icon.foreground
                                    : name == "background" ? &icon.background
                                    : name == "monochrome" ? &icon.monochrome
                                                           : nullptr;
      if (layer && !*layer) {
        Layer found;
        found.tagAt = start;
        found.nameEnd = start + 1 + tag.name.size();
        found.prefix = androidPrefixOf(text, rootPrefix);
        std::vector<std::pair<std::string, std::string>> declarations = rootDeclarations;
        addDeclarations(text, declarations);
        for (const auto& [prefix, written] : declarations) found.namespaces += " " + written;
        if (!found.prefix.empty())
          for (const platform::Attribute& attribute : platform::attributesOf(text))
            if (attribute.name == found.prefix + "drawable")
              found.reference = attribute.value, found.at = start + attribute.valueAt;
        found.contentAt = past;
        *layer = std::move(found);
        if (!tag.empty && (*layer)->reference.empty()) open = &**layer;
      }
    }
    if (!tag.empty) ++depth;
  }
  if (!rootSeen) return std::nullopt;
  return icon;
}

std::vector<std::string_view> referencesIn(std::string_view document) {
  std::vector<std::string_view> out;
  for (size_t at = document.find('<'); at != std::string_view::npos; at = document.find('<', at)) {
    const size_t past = platform::pastMarkup(document, at);
    if (past == std::string_view::npos) break;
    const std::string_view text = document.substr(at, past - at);
    at = past;
    if (text[1] == '!' || text[1] == '?' || text[1] == '/') continue;
    for (const platform::Attribute& attribute : platform::attributesOf(text))
      if (referencedName(attribute.value)) out.push_back(attribute.value);
  }
  return out;
}

std::string withReference(std::string_view document, const Layer& layer,
                          std::string_view reference) {
  return std::string(document.substr(0, layer.at)) + std::string(reference) +
         std::string(document.substr(layer.at + layer.reference.size()));
}

std::string withInlineReplaced(std::string_view document, const Layer& layer,
                               std::string_view reference) {
  return std::string(document.substr(0, layer.nameEnd)) + insertion(layer, reference) +
         std::string(document.substr(layer.nameEnd, layer.contentAt - layer.nameEnd)) +
         std::string(document.substr(layer.contentAt + layer.content.size()));
}

std::optional<std::string> withInlineRestored(std::string_view document, const Layer& layer,
                                              std::string_view content) {
  if (layer.reference.empty() || layer.contentAt < layer.at || !layer.content.empty())
    return std::nullopt;
  const size_t to = layer.at + layer.reference.size() + 1;
  const size_t removed = to - layer.nameEnd;
  std::string restored = std::string(document.substr(0, layer.nameEnd)) +
                         std::string(document.substr(to, layer.contentAt - to)) +
                         std::string(content) + std::string(document.substr(layer.contentAt));
  // Read again: the element must be the same inline layer, which the edit would have made into
  // `document`.
  const std::optional<AdaptiveIcon> icon = readAdaptiveIcon(restored);
  if (!icon) return std::nullopt;
  for (const std::optional<Layer>* was : {&icon->background, &icon->foreground, &icon->monochrome})
    if (*was && (*was)->tagAt == layer.tagAt)
      return (*was)->reference.empty() && (*was)->content == content &&
                     (*was)->contentAt == layer.contentAt - removed &&
                     insertion(**was, layer.reference) == document.substr(layer.nameEnd, removed)
                 ? std::optional<std::string>(std::move(restored))
                 : std::nullopt;
  return std::nullopt;
}

}  // namespace android
