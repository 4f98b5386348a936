#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "platform/os/posix_error.h"

namespace platform {

std::optional<IconError> exchangeItems(const std::string& a, const std::string& b) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0)
    return posixError(errno, "could not replace " + b);
  return std::nullopt;
}

}  // namespace platform
