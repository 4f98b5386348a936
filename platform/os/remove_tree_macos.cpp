// macOS has no directory-entry call that reads into a caller's buffer; the standard library's
// removal allocates, and a failure to remove is what a shortage of memory then costs.
#include <filesystem>

#include "platform/os/files.h"

namespace platform {

bool removeTreeWithoutAllocating(const char* path) noexcept {
  try {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !ec;
  } catch (...) {
    return false;
  }
}

}  // namespace platform
