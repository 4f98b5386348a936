#pragma once
// Pictures an icon folder holds beside the application's icon that are not the application's
// icon: a tray or status-bar glyph, a notification icon, an installer's icons, a macOS template
// image. They are copied unchanged, as a badge would spoil them (a tray icon is a small
// monochrome glyph) and the build they mark is shown by the application icon.
#include <string_view>

namespace cli {

// Whether a file's name says it is such a picture. Its name before the first dot is split into
// words (at characters other than letters and digits, where a lowercase letter meets an uppercase
// one, and where letters meet digits), letter case ignored: a word that starts with "tray",
// "systray", "statusbar" or "notification", or "status" before a word that starts with "bar", or
// a first word that starts with "installer" or "uninstaller"; or the name without extension and
// scale suffix ("@2x") ends with "Template", as macOS names template images.
bool isAccessoryIcon(std::string_view fileName);

}  // namespace cli
