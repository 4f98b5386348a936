/*
 * Atomic exchange of two paths, and a rename that never replaces, both through renameat2.
 */
#include <fcntl.h>
#include <stdio.h>

#include "platform/os/posix_error.h"

namespace platform {

int swapItems(const char* a, const char* b) {
  // Returns 0, or -1 with errno set; a file system without exchange fails with EINVAL.
  return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
}

int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
  return ::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
}

}  // namespace platform
