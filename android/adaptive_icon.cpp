#include "android/adaptive_icon.h"

#include "android/resources.h"
#include "platform/codecs/markup.h"

namespace android {
namespace {

constexpr std::string_view kAndroidNamespace = "http://schemas.android.com/apk/res/android";

std::string_view localName(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The prefix the root binds to the Android namespace, with its colon; empty when none.
std::string androidPrefix(std::string_view rootTag) {
  for (const platform::Attribute& attribute : platform::attributesOf(rootTag))
    if (attribute.name.starts_with("xmlns:") && attribute.value == kAndroidNamespace)
      return std::string(attribute.name.substr(6)) + ":";
  return {};
}

}  // namespace

std::optional<AdaptiveIcon> readAdaptiveIcon(std::string_view document) {
  AdaptiveIcon icon;
  std::string rootPrefix;
  int depth = 0;
  bool rootSeen = false;
  for (size_t at = document.find('<'); at != std::string_view::npos; at = document.find('<', at)) {
    const size_t past = platform::pastMarkup(document, at);
    if (past == std::string_view::npos) return std::nullopt;
    const char kind = at + 1 < document.size() ? document[at + 1] : 0;
    const std::string_view text = document.substr(at, past - at);
    at = past;
    if (kind == '!' || kind == '?') continue;
    const platform::Tag tag = platform::readTag(text);
    if (tag.end) {
      if (--depth == 0) break;
      continue;
    }
    if (!rootSeen) {
      if (tag.name != "adaptive-icon") return std::nullopt;
      rootSeen = true;
      rootPrefix = androidPrefix(text);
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
        const std::string own = androidPrefix(text);
        const std::string& prefix = own.empty() ? rootPrefix : own;
        if (!prefix.empty())
          for (const platform::Attribute& attribute : platform::attributesOf(text))
            if (attribute.name == prefix + "drawable")
              found = {attribute.value, (text.data() - document.data()) + attribute.valueAt};
        *layer = found;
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

}  // namespace android
