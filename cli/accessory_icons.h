#pragma once
// Pictures an icon folder holds beside the application's icon that are not the application's
// icon: a tray or status-bar glyph, a notification icon, an installer's icons, a macOS template
// image. They are copied unchanged, as a badge would spoil them (a tray icon is a small
// monochrome glyph) and the build they mark is shown by the application icon.
#include <string_view>

// Whether a file's name says it is such a picture: its name without extension contains "tray",
// "statusbar", "status-bar", "status_bar" or "notification", or starts with "installer" or
// "uninstaller" (letter case ignored); or its name without extension and scale suffix ("@2x")
// ends with "Template", as macOS names template images.
bool isAccessoryIcon(std::string_view fileName);
