#pragma once
// File services: items read, written, copied, listed and removed. Errors carry the service's
// domain, code and description.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/os/errors.h"
#include "platform/os/paths.h"

namespace platform {

// A new folder at path that only its owner may enter (0700), for a folder being built.
Result<void> makePrivateFolder(const std::string& path);

// The directory exists afterwards, with any missing parents.
Result<void> makeDirectory(const std::string& path);

// The name of the entry in directory that the file system finds for `name`: name itself when
// `listed` (the directory's names, sorted, as listDirectory gives them) holds it, else the entry
// that is the same item (a file system that ignores case or Unicode normalisation, as macOS's do
// by default, finds "icon.png" for "Icon.png"); name when there is none.
std::string storedName(const std::string& directory, const std::vector<std::string>& listed,
                       const std::string& name);

// Removes the folder at path when it is empty; anything else stays as it is.
void removeEmptyFolder(const std::string& path);

// Removes the item and everything in it; symbolic links are removed, never followed.
Result<void> removeItem(const std::string& path);

// Renames from to to, within one file system; an existing file at to is replaced.
Result<void> renameItem(const std::string& from, const std::string& to);

// Copies a file or a directory with everything in it to `to`, which must not exist, for a
// folder being built: symbolic links are copied as links, each file shares its data with the
// source's where the file system allows (a hard link, which must never be written to in place:
// replace it) or is a copy with its permission bits, folders are private (0700), a FIFO is made
// anew, and nothing is flushed. The item at `except`, however either path spells it, and our own
// scratch items are left out wherever they lie under from, so that a copy can be built inside its
// own source.
Result<void> copyItem(const std::string& from, const std::string& to,
                      const std::string& except = "");

// Whether the two paths name one existing item, links followed, however they spell it.
bool sameItem(const std::string& a, const std::string& b);

// The permission bits (read, write and search for owner, group and others) of the item at path,
// links followed; nothing when there is no such item.
std::optional<uint32_t> permissionBits(const std::string& path);

// The names in a directory (without "." and ".."), sorted bytewise.
Result<std::vector<std::string>> listDirectory(const std::string& path);

enum class ItemKind { kMissing, kRegularFile, kDirectory, kOther };
// What is at path; with followLinks unset a symbolic link is kOther.
ItemKind itemKind(const std::string& path, bool followLinks);

// Writes exactly these bytes to path (created or truncated; not atomic).
Result<void> writeFile(const std::string& path, std::span<const uint8_t> bytes);

// Writes a new file at path (an error when anything, a link included, is there already); the
// bytes reach the disk before it returns; with permissions, the file gets those permission bits.
Result<void> writeFileDurably(const std::string& path, std::span<const uint8_t> bytes,
                              std::optional<uint32_t> permissions = std::nullopt);

// The path with the symbolic links at its end followed to the item they finally name (which
// may be missing); the path itself when it is no link.
Result<std::string> resolveLinks(const std::string& path);

// The item an output at path replaces: path with the links at its end followed
// (resolveLinks); an error when an item of another kind than `kind` is there, as named or as
// the links lead.
Result<std::string> outputTarget(const std::string& path, ItemKind kind);

// Writes bytes to a new scratch file beside path and renames it over path, so that path holds
// either its old content or all of the new bytes. A link at path is written through: the item it
// finally names is replaced and the link stays. An existing file keeps its permission bits (and,
// for root, its owner); an item that is no regular file is refused before anything is written.
// The scratch file never outlives the call, nor an interrupt.
Result<void> replaceFile(const std::string& path, std::span<const uint8_t> bytes);

// As replaceFile, with meanwhile run while the scratch file is written and flushed (on another
// thread where one can start): path is replaced only when it returns true. When it returns
// false, path is left as it was, the scratch file is removed and no error is returned (the
// caller knows why); when it throws, the same, and the exception goes on to the caller. When no
// scratch file can be made, the error is returned and meanwhile is not run.
Result<void> replaceFileIf(const std::string& path, std::span<const uint8_t> bytes,
                           const std::function<bool()>& meanwhile);

// The whole content of a regular file of at most maxBytes.
Result<std::vector<uint8_t>> readFile(const std::string& path, uint64_t maxBytes);

}  // namespace platform
