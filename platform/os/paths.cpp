/*
 * Text helpers for paths. absolutePath builds on joinPath, and the others work on plain strings
 * without touching the file system.
 */
#include "platform/os/paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

std::string absolutePath(const std::string& path) {
  std::string absolute = path;
  // An empty path becomes the working directory itself; if that cannot be read, the path is
  // returned unchanged.
  if (path.empty() || path[0] != '/') {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) return path;
    absolute = path.empty() ? cwd.string() : joinPath(cwd.string(), path);
  }
  // A "." or ".." part names no item of its own: the prefix through the last one is resolved,
  // so that a folder replaced at "out/." is built beside "out", not inside it.
  size_t cut = std::string::npos;
  for (size_t at = 0; at < absolute.size();) {
    const size_t end = std::min(absolute.find('/', at), absolute.size());
    const std::string_view part(absolute.data() + at, end - at);
    // cut ends up at the end of the last dot part. For "/a/out/." it is 8, so "/a/out/." is
    // resolved whole and nothing is appended.
    if (part == "." || part == "..") cut = end;
    at = end + 1;
  }
  if (cut == std::string::npos) return absolute;
  char* resolved = ::realpath(absolute.substr(0, cut).c_str(), nullptr);
  // If the prefix cannot be resolved, for example because it does not exist, the joined text is
  // kept unresolved.
  if (!resolved) return absolute;
  std::string out(resolved);
  std::free(resolved);
  return out + absolute.substr(cut);
}

std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string parentDirectory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string asciiLowercase(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

bool hasSuffixIgnoringCase(std::string_view name, std::string_view suffix) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  // The size check comes first, so name.end() - suffix.size() never points before the start.
  return name.size() >= suffix.size() &&
         std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(),
                    [&](char a, char b) { return lower(a) == lower(b); });
}

std::string withoutTrailingSlashes(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  return path.substr(0, end);
}

}  // namespace platform
