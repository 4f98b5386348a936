#include <stdio.h>

#include <cerrno>

#include "platform/os/posix_error.h"

namespace platform {

std::optional<IconError> exchangeItems(const std::string& a, const std::string& b) {
  if (::renamex_np(a.c_str(), b.c_str(), RENAME_SWAP) != 0)
    return posixError(errno, "could not replace " + b);
  return std::nullopt;
}

}  // namespace platform
