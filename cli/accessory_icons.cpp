#include "cli/accessory_icons.h"

#include <string>
#include <vector>

namespace cli {

namespace {

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The words of a name, lowercased: split at every other character than a letter or digit, where a
// lowercase letter meets an uppercase one ("trayIcon") and where letters meet digits ("tray16").
std::vector<std::string> wordsOf(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  char last = 0;
  for (const char c : name) {
    const bool alnum = isLower(c) || isUpper(c) || isDigit(c);
    const bool boundary = !alnum || (isLower(last) && isUpper(c)) || (isDigit(last) != isDigit(c));
    if (boundary && !word.empty()) words.push_back(std::move(word)), word.clear();
    if (alnum) word += isUpper(c) ? char(c - 'A' + 'a') : c;
    last = alnum ? c : 0;
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

bool isAccessoryIcon(std::string_view fileName) {
  std::string_view stem = fileName.substr(0, fileName.find('.'));
  const std::vector<std::string> words = wordsOf(stem);
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.starts_with("tray") || w.starts_with("systray") || w.starts_with("statusbar") ||
        w.starts_with("notification") ||
        (w == "status" && i + 1 < words.size() && words[i + 1].starts_with("bar")))
      return true;
  }
  if (!words.empty() && (words[0].starts_with("installer") || words[0].starts_with("uninstaller")))
    return true;
  // "iconTemplate@2x" as "iconTemplate".
  if (const size_t at = stem.rfind('@'); at != std::string_view::npos) stem = stem.substr(0, at);
  return stem.ends_with("Template");
}

}  // namespace cli
