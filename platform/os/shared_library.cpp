/*
 * Opens a library by trying each candidate name in turn with dlopen, resolving all its symbols at
 * once and keeping them out of the global namespace; address looks one symbol up with dlsym.
 */
#include "platform/os/shared_library.h"

#include <dlfcn.h>

#include <string>
#include <vector>

#include "platform/os/test_seams.h"

namespace platform {

Result<SharedLibrary> SharedLibrary::open(const LibraryToOpen& library) {
  const std::string dylib(library.dylib);
  const std::vector<std::string> names =
      seams::libraries(library.seam, {std::string(library.soname), dylib,
                                      "/opt/homebrew/lib/" + dylib, "/usr/local/lib/" + dylib});
  for (const std::string& name : names)
    if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) return SharedLibrary(handle);
  // Reached only when no name opened; the message names the format, the library, its soname and
  // the package to install.
  return IconError{"library", 1,
                   std::string(library.format) + " needs " + std::string(library.name) + " (" +
                       std::string(library.soname) + ", Debian's " + std::string(library.package) +
                       "), which is not installed"};
}

void* SharedLibrary::address(const char* symbol) const { return dlsym(handle_, symbol); }

}  // namespace platform
