#pragma once
// Paths and names as text: joined, made absolute, compared as file systems compare them.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The absolute form of path: a relative path is taken against the working directory. Up to its
// last "." or ".." part the path is resolved by the system (links followed), so that the path
// ends in the item's own name ("out/." is "out" with its links resolved); the rest of the text is
// kept as it is.
std::string absolutePath(const std::string& path);
std::string joinPath(const std::string& directory, const std::string& name);
// The directory holding the item at an absolute path: "/" for an item at the root.
std::string parentDirectory(const std::string& path);

// The name with its ASCII letters lowercased, as file systems that ignore case compare names.
std::string asciiLowercase(std::string name);

// Whether the name ends in the suffix, compared without regard to ASCII case.
bool hasSuffixIgnoringCase(std::string_view name, std::string_view suffix);

// The path without trailing slashes; "/" stays "/".
std::string withoutTrailingSlashes(const std::string& path);

}  // namespace platform
