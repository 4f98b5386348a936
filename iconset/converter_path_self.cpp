#include "iconset/convert.h"
#include "platform/os/files.h"
#include "platform/os/process.h"

namespace iconset {

// The static badgewright carries the converter (cli/main_static.cpp), so that one copied file
// does the whole job; an iconutil copied beside it is a smaller process to start (about 1 ms
// less), and is run when it is there.
std::string converterPath() {
  if (const std::optional<std::string> directory = platform::executableDirectory()) {
    const std::string beside = platform::joinPath(*directory, "iconutil");
    if (platform::itemKind(beside, true) == platform::ItemKind::kRegularFile) return beside;
  }
  return platform::executablePath().value_or("");
}

}  // namespace iconset
