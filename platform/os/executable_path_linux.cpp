/*
 * Finds the running program's path through the /proc/self/exe link, and the folder holding it.
 */
#include <unistd.h>

#include <string>

#include "platform/os/paths.h"
#include "platform/os/process.h"

namespace platform {

std::optional<std::string> executablePath() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink adds no terminator, and a result that fills the whole buffer may be cut short, so it
  // is refused.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return std::nullopt;
  path.resize(static_cast<size_t>(n));
  return path;
}

std::optional<std::string> executableDirectory() {
  const std::optional<std::string> path = executablePath();
  if (!path) return std::nullopt;
  return parentDirectory(*path);
}

}  // namespace platform
