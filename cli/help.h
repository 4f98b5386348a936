#pragma once
// What --help and --version print.
#include <string>

namespace cli {

// Every option, the outputs an output path's ending chooses (from the format table) and the exit
// statuses.
std::string helpText();
// "badgewright <version>".
std::string versionText();

}  // namespace cli
