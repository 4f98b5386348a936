#include "iconset/convert.h"

// The static badgewright carries the converter (cli/main_static.cpp): it runs its own file with
// the converter's arguments, so that one copied file does the whole job.
std::string converterPath() { return platform::executablePath().value_or(""); }
