/*
 * The same swap and non-replacing rename, through the Darwin calls renamex_np and renameatx_np.
 */
#include <stdio.h>

#include "platform/os/posix_error.h"

namespace platform {

int swapItems(const char* a, const char* b) { return ::renamex_np(a, b, RENAME_SWAP); }

int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
  return ::renameatx_np(fromFolder, from, toFolder, to, RENAME_EXCL);
}

}  // namespace platform
