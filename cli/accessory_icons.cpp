#include "cli/accessory_icons.h"

#include <array>
#include <string>

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

constexpr std::array<std::string_view, 5> kWordsInside = {"tray", "statusbar", "status-bar",
                                                          "status_bar", "notification"};
constexpr std::array<std::string_view, 2> kFirstWords = {"installer", "uninstaller"};

}  // namespace

bool isAccessoryIcon(std::string_view fileName) {
  std::string_view stem = fileName.substr(0, fileName.find('.'));
  const std::string name = lowered(stem);
  for (std::string_view word : kWordsInside)
    if (name.find(word) != std::string::npos) return true;
  for (std::string_view word : kFirstWords)
    if (name.starts_with(word)) return true;
  // "iconTemplate@2x" as "iconTemplate".
  if (const size_t at = stem.rfind('@'); at != std::string_view::npos) stem = stem.substr(0, at);
  return stem.ends_with("Template");
}
