// macOS has no directory-entry call that reads into a caller's buffer; the standard library's
// removal allocates, and a failure to remove is what a shortage of memory then costs.
#include <cerrno>
#include <filesystem>

#include "platform/os/folder_replace.h"

namespace platform {

bool removeTreeWithoutAllocating(const char* path) noexcept {
  try {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec) errno = ec.value();
    return !ec;
  } catch (...) {
    errno = ENOMEM;
    return false;
  }
}

}  // namespace platform
