#include <fcntl.h>
#include <stdio.h>

#include "platform/os/posix_error.h"

namespace platform {

int swapItems(const char* a, const char* b) {
  return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
}

}  // namespace platform
