#include "catalog/contents.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/codecs/limits.h"

namespace catalog {
namespace {

IconError invalid(const std::string& why) { return IconError{"catalog", 1, why}; }

// A name that stays inside the set's folder.
bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// Only the two strings of each item count, so that the key never depends on how the text
// spelled them. Taken by pointer (null when there are none): copying a value recurses once per
// level of nesting, and the text may nest as deep as its size allows.
std::optional<std::string> appearanceKey(const nlohmann::json* appearances) {
  if (!appearances || appearances->is_null()) return std::string();
  if (!appearances->is_array()) return std::nullopt;
  std::string key;
  for (const nlohmann::json& item : *appearances) {
    if (!item.is_object()) return std::nullopt;
    const auto name = item.find("appearance");
    const auto value = item.find("value");
    if (!key.empty()) key += ",";
    key += (name != item.end() && name->is_string() ? name->get_ref<const std::string&>() : "") +
           "=" +
           (value != item.end() && value->is_string() ? value->get_ref<const std::string&>() : "");
  }
  return key;
}

// Whether the entry is for macOS, by either of the ways Xcode writes it.
bool isForMac(const nlohmann::json& image) {
  const auto is = [&](const char* key, std::string_view value) {
    const auto found = image.find(key);
    return found != image.end() && found->is_string() &&
           found->get_ref<const std::string&>() == value;
  };
  return is("idiom", "mac") || is("platform", "macos");
}

}  // namespace

bool isTinted(std::string_view appearance) {
  for (size_t start = 0; start <= appearance.size();) {
    size_t end = appearance.find(',', start);
    if (end == std::string_view::npos) end = appearance.size();
    if (appearance.substr(start, end - start) == "luminosity=tinted") return true;
    start = end + 1;
  }
  return false;
}

Result<std::vector<Reference>> parseContents(std::span<const uint8_t> json) {
  // Read as chars: some versions of the parser need std::char_traits of the element type, which
  // libc++ defines for character types only.
  const std::string_view text(reinterpret_cast<const char*>(json.data()), json.size());
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded()) return invalid("not valid JSON");
  if (!root.is_object()) return invalid("not a JSON object");
  const auto images = root.find("images");
  std::vector<Reference> references;
  if (images == root.end()) return references;
  if (!images->is_array()) return invalid("\"images\" is not a list");
  for (const nlohmann::json& image : *images) {
    if (!image.is_object()) return invalid("an image entry is not an object");
    const auto file = image.find("filename");
    if (file == image.end()) continue;
    if (!file->is_string() || !plainName(file->get_ref<const std::string&>()))
      return invalid("a file name is not a plain file name");
    const auto appearances = image.find("appearances");
    const std::optional<std::string> key =
        appearanceKey(appearances == image.end() ? nullptr : &*appearances);
    if (!key) return invalid("\"appearances\" is not a list of objects");
    const std::string& name = file->get_ref<const std::string&>();
    const auto listed = std::find_if(references.begin(), references.end(),
                                     [&](const Reference& r) { return r.fileName == name; });
    if (listed != references.end()) {
      listed->mac = listed->mac || isForMac(image);
      continue;
    }
    if (references.size() == platform::kLimits.maxCatalogFiles)
      return invalid("more files than an icon set holds");
    references.push_back({name, *key, isForMac(image)});
  }
  return references;
}

}  // namespace catalog
