#include <stdio.h>

#include "platform/os/posix_error.h"

namespace platform {

int swapItems(const char* a, const char* b) { return ::renamex_np(a, b, RENAME_SWAP); }

}  // namespace platform
