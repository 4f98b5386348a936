/*
 * Finds the running program's path from dyld, with links resolved, and the folder holding it.
 */
#include <mach-o/dyld.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/os/paths.h"
#include "platform/os/process.h"

namespace platform {

std::optional<std::string> executablePath() {
  char raw[PATH_MAX];
  uint32_t size = sizeof raw;
  // A path longer than PATH_MAX fails here rather than being cut short.
  if (_NSGetExecutablePath(raw, &size) != 0) return std::nullopt;
  char resolved[PATH_MAX];
  // realpath removes links and relative parts from the dyld path.
  if (!::realpath(raw, resolved)) return std::nullopt;
  return std::string(resolved);
}

std::optional<std::string> executableDirectory() {
  const std::optional<std::string> path = executablePath();
  if (!path) return std::nullopt;
  return parentDirectory(*path);
}

}  // namespace platform
