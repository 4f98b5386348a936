#pragma once
#include <string>
#include <vector>

#include "platform/os/process.h"

namespace iconutil {

// The converter's command line:
//   iconutil -c icns [-o FILE] DIR.iconset
//   iconutil -c iconset [-o DIR] FILE.icns
// The result is built beside the output and renamed into place, so a failure leaves nothing at
// the output path and an existing file there untouched.
// The status is 0 on success; on failure the message is one line for standard error.
platform::Exit runIconutil(const std::vector<std::string>& arguments);

// The entry: arguments after the program name; writes the message in one write.
int iconutilMain(int argc, const char* const* argv);

}  // namespace iconutil
