/*
 * Gives the absolute path of the system's iconutil as the converter executable.
 */
#include "iconset/convert.h"

namespace iconset {

std::string converterPath() { return "/usr/bin/iconutil"; }

}  // namespace iconset
