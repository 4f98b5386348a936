/*
 * Linux flushes: fsync for one file, and syncfs for its whole file system.
 */
#include <unistd.h>

#include "platform/os/posix_error.h"

namespace platform {

int flushToStorage(int fd) { return ::fsync(fd); }

int flushFileSystem(int fd) { return ::syncfs(fd); }

}  // namespace platform
