#include <fcntl.h>
#include <unistd.h>

#include "platform/os/posix_error.h"

namespace platform {

// fsync here stops at the drive's own cache; F_FULLFSYNC asks the drive to write that out too.
// File systems without it (some network ones) get the most they offer.
int flushToStorage(int fd) { return ::fcntl(fd, F_FULLFSYNC) == 0 ? 0 : ::fsync(fd); }

// macOS has no call that flushes a whole file system; F_FULLFSYNC on any item of it makes the
// drive write out its whole cache, which holds what was written to the other items too.
int flushFileSystem(int fd) { return flushToStorage(fd); }

}  // namespace platform
