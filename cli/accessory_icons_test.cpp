/*
 * Checks isAccessoryIcon against file names only. The cases cover word splitting at separators,
 * case changes and digits, "installer" only as a first word, the case-sensitive "Template" suffix
 * after the "@2x" scale suffix is dropped, and "tray" inside a longer word.
 */
#include "cli/accessory_icons.h"

#include <gtest/gtest.h>

namespace cli {

TEST(AccessoryIcons, ByNameOnly) {
  const struct {
    const char* name;
    bool accessory;
  } cases[] = {
      {"tray.png", true},
      {"TrayIcon.ico", true},
      {"icon-tray@2x.png", true},
      {"StatusBarIcon.png", true},
      {"status_bar.png", true},
      {"ic_notification.png", true},
      {"installerIcon.ico", true},
      {"uninstallerIcon.ico", true},
      {"installerHeaderIcon.ico", true},
      {"trayTemplate.png", true},
      {"iconTemplate@2x.png", true},
      {"MenuBarTemplate.png", true},
      {"icon.png", false},
      {"icon.ico", false},
      {"128x128@2x.png", false},
      {"Square44x44Logo.png", false},
      {"StoreLogo.png", false},
      {"icon.template.png", false},  // only the name before the extension counts
      {"icontemplate.png", false},   // macOS's suffix is case-sensitive
      {"my-installer.png", false},   // "installer" only as the first word
      {"ic_launcher.png", false},
      {"systray.png", true},
      {"trayicon16.png", true},
      {"tray16.png", true},
      {"ic_stat_notification.png", true},
      {"status-bar-icon.png", true},
      // "tray" inside another word
      {"stray.png", false},
      {"ashtray.ico", false},
      {"portrayal.png", false},
      {"astray@2x.png", false},
  };
  // "tray16" splits into "tray" and "16" where letters meet digits; "stray" stays one word that
  // does not start with "tray".
  for (const auto& c : cases) EXPECT_EQ(isAccessoryIcon(c.name), c.accessory) << c.name;
}

}  // namespace cli
