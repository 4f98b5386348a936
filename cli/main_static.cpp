#include <string_view>

#include "cli/driver.h"
#include "iconutil/iconutil.h"

// The static badgewright is the converter too, when run with the converter's arguments
// ("-c icns -o <out> <iconset>", which are no options of badgewright's) or under its name.
int main(int argc, char** argv) {
  const std::string_view name = argc > 0 ? argv[0] : "", last = name.substr(name.rfind('/') + 1);
  const bool converter = (argc > 1 && std::string_view(argv[1]) == "-c") || last == "iconutil";
  return converter ? iconutil::iconutilMain(argc, argv) : cli::badgewrightMain(argc, argv);
}
