#pragma once
// File and process services. Errors carry the service's domain, code and description.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/os/interrupts.h"

struct IconError {
  std::string domain;
  int64_t code = 0;
  std::string description;
  bool operator==(const IconError&) const = default;
};

// A value or the error that prevented it.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(IconError error) : v_(std::move(error)) {}
  bool ok() const { return v_.index() == 0; }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const IconError& error() const { return std::get<1>(v_); }
  explicit operator bool() const { return ok(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }

 private:
  std::variant<T, IconError> v_;
};

namespace platform {

// The absolute form of path: a relative path is taken against the working directory. Up to its
// last "." or ".." part the path is resolved by the system (links followed), so that the path
// ends in the item's own name ("out/." is "out" with its links resolved); the rest of the text is
// kept as it is.
std::string absolutePath(const std::string& path);
std::string joinPath(const std::string& directory, const std::string& name);
// The directory holding the item at an absolute path: "/" for an item at the root.
std::string parentDirectory(const std::string& path);

// A new, empty, uniquely named directory (mode 0700) for building a replacement of the item at
// `forItem`, in the system's temporary directory.
Result<std::string> makeScratchDirectory(const std::string& forItem);

// The name every scratch item made beside a target starts with, followed by six random
// characters: short, whatever the target's name, and known as ours when a killed run left it.
inline constexpr std::string_view kScratchPrefix = ".badgewright-scratch-";

// A new, empty, uniquely named directory (mode 0700) in the folder holding path, named with
// kScratchPrefix, for building a replacement of path.
Result<std::string> makeDirectoryBeside(const std::string& path);

// A new folder at path that only its owner may enter (0700), for a folder being built.
std::optional<IconError> makePrivateFolder(const std::string& path);

// The directory exists afterwards, with any missing parents.
std::optional<IconError> makeDirectory(const std::string& path);

// The name with its ASCII letters lowercased, as file systems that ignore case compare names.
std::string asciiLowercase(std::string name);

// Whether the name ends in the suffix, compared without regard to ASCII case.
bool hasSuffixIgnoringCase(std::string_view name, std::string_view suffix);

// The name of the entry in directory that the file system finds for `name`: name itself when
// `listed` (the directory's names, sorted, as listDirectory gives them) holds it, else the entry
// that is the same item (a file system that ignores case or Unicode normalisation, as macOS's do
// by default, finds "icon.png" for "Icon.png"); name when there is none.
std::string storedName(const std::string& directory, const std::vector<std::string>& listed,
                       const std::string& name);

// Removes the folder at path when it is empty; anything else stays as it is.
void removeEmptyFolder(const std::string& path);

// Removes the item and everything in it; symbolic links are removed, never followed.
std::optional<IconError> removeItem(const std::string& path);

// Frees the address space prepareProcess set aside for removing scratch items, the first time;
// later calls do nothing.
void releaseRemovalReserve();

// Removes path and everything under it, taking no heap memory where the platform allows (Linux;
// elsewhere it may allocate), however deep; folders of its owner that forbid changes are made
// changeable first. False when something stays, with errno naming the first failure. Never
// throws.
bool removeTreeWithoutAllocating(const char* path) noexcept;

// Removes the item and everything in it when it goes out of scope (a failure to remove is
// ignored), unless released first; so does an interrupt that ends the process meanwhile.
class RemovalGuard {
 public:
  explicit RemovalGuard(std::string path) : path_(std::move(path)), removedIfCut_(path_.c_str()) {}
  // The guard often runs because memory ran out, so removal must not need any.
  ~RemovalGuard() {
    // The memory prepareProcess set aside is given back first, for the removals elsewhere
    // that do allocate (a replaced folder, say).
    releaseRemovalReserve();
    if (!path_.empty()) removeTreeWithoutAllocating(path_.c_str());
  }
  RemovalGuard(const RemovalGuard&) = delete;
  RemovalGuard& operator=(const RemovalGuard&) = delete;
  void release() {
    removedIfCut_.cancel();
    path_.clear();
  }

 private:
  std::string path_;
  RemoveOnInterrupt removedIfCut_;
};

// While one lives, what the process writes durably (writeFileDurably, replaceFile) is not
// flushed file by file: it is being built in a private folder that a transaction puts in place,
// flushing the whole file system once. Nests; any thread.
class FlushesDeferred {
 public:
  FlushesDeferred();
  ~FlushesDeferred();
  FlushesDeferred(const FlushesDeferred&) = delete;
  FlushesDeferred& operator=(const FlushesDeferred&) = delete;
};

// Renames from to to, within one file system; an existing file at to is replaced.
std::optional<IconError> renameItem(const std::string& from, const std::string& to);

// What a write that succeeded has to tell, if anything: old content it could not remove, say.
// A warning, not an error: the output is in place.
struct Written {
  std::optional<std::string> warning;
};

// Swaps the items at a and b, which must both exist on one file system, in one step: no
// moment exists at which either path is missing. Where the file system cannot swap (SMB,
// exFAT, some network file systems), two directories are swapped by renames instead, with a
// moment at which b is missing.
Result<Written> exchangeItems(const std::string& a, const std::string& b);

// Which folder is at a path and when an entry was last added to, removed from or renamed in it.
struct FolderStamp {
  uint64_t device = 0, inode = 0;
  int64_t changed = 0;  // in the file system's clock, at its finest resolution
  bool operator==(const FolderStamp&) const = default;
};
// Nothing when no folder is there.
std::optional<FolderStamp> folderStamp(const std::string& path);

// Puts the directory built at `built` (beside target, as makeDirectoryBeside makes it) at
// target in one step: a rename when nothing is at target, else an exchange with the directory
// there, whose old content is then removed, its folders first made writable by their owner.
// `before` is the target's stamp from before the replacement was built: a folder that appeared
// at target since, or one whose entries changed, is put back and kept, with an error, as is
// anything that is no directory.
// Before that, built gets `permissions` (by default those of a new folder, 0755 less the umask)
// and reaches the disk (its files must have been written durably). An item at target that is not a
// directory is refused. On failure target is as it was and built is left to its owner. Old content
// that could not be removed (or a changed target that could not be put back) leaves the new
// directory in place, with a warning that says where that content is.
Result<Written> installDirectory(const std::string& built, const std::string& target,
                                 const std::optional<FolderStamp>& before,
                                 std::optional<uint32_t> permissions = std::nullopt);

// The folder output at outputPath (links at the path's end followed) made to hold what `build`
// puts in a new private folder, in one transaction (platform/os/folder_transaction.h): items
// already as built are left alone, an item of `base` (the folder the build copies from: the
// target itself for a run in place; none for a build from nothing) that the build left out is
// removed, and everything else the target holds is kept. A missing target is made with
// `permissions` (by default those of a new folder, 0755 less the umask). Nothing built outlives
// the call, nor an interrupt; on failure the target is as it was. A warning when the old items
// could not be cleared away after the transaction. `leftAlone`, when given, is filled by `build`
// with the paths (relative to base) of base's items it did not copy because it changes nothing in
// them; they stay as the target holds them.
Result<Written> replaceDirectory(
    const std::string& outputPath,
    const std::function<std::optional<IconError>(const std::string& built)>& build,
    std::optional<uint32_t> permissions = std::nullopt, const std::string& base = "",
    const std::set<std::string>* leftAlone = nullptr);

// Copies a file or a directory with everything in it to `to`, which must not exist, for a
// folder being built: symbolic links are copied as links, each file shares its data with the
// source's where the file system allows (a hard link, which must never be written to in place:
// replace it) or is a copy with its permission bits, folders are private (0700), a FIFO is made
// anew, and nothing is flushed. The item at `except`, however either path spells it, and our own
// scratch items are left out wherever they lie under from, so that a copy can be built inside its
// own source.
std::optional<IconError> copyItem(const std::string& from, const std::string& to,
                                  const std::string& except = "");

// Whether the two paths name one existing item, links followed, however they spell it.
bool sameItem(const std::string& a, const std::string& b);

// The permission bits (read, write and search for owner, group and others) of the item at path,
// links followed; nothing when there is no such item.
std::optional<uint32_t> permissionBits(const std::string& path);

// The names in a directory (without "." and ".."), sorted bytewise.
Result<std::vector<std::string>> listDirectory(const std::string& path);

// The path without trailing slashes; "/" stays "/".
std::string withoutTrailingSlashes(const std::string& path);

enum class ItemKind { kMissing, kRegularFile, kDirectory, kOther };
// What is at path; with followLinks unset a symbolic link is kOther.
ItemKind itemKind(const std::string& path, bool followLinks);

// Writes exactly these bytes to path (created or truncated; not atomic).
std::optional<IconError> writeFile(const std::string& path, std::span<const uint8_t> bytes);

// Writes a new file at path (an error when anything, a link included, is there already); the
// bytes reach the disk before it returns; with permissions, the file gets those permission bits.
std::optional<IconError> writeFileDurably(const std::string& path, std::span<const uint8_t> bytes,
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
std::optional<IconError> replaceFile(const std::string& path, std::span<const uint8_t> bytes);

// As replaceFile, with meanwhile run while the scratch file is written and flushed (on another
// thread where one can start): path is replaced only when it returns true. When it returns
// false, path is left as it was, the scratch file is removed and no error is returned (the
// caller knows why); when it throws, the same, and the exception goes on to the caller. When no
// scratch file can be made, the error is returned and meanwhile is not run.
std::optional<IconError> replaceFileIf(const std::string& path, std::span<const uint8_t> bytes,
                                       const std::function<bool()>& meanwhile);

// The whole content of a regular file of at most maxBytes.
Result<std::vector<uint8_t>> readFile(const std::string& path, uint64_t maxBytes);

struct ChildExit {
  int32_t status;  // exit status; 128 + signal number for a child ended by a signal
  // What the child wrote to its standard error, up to 16 MiB; read to the end of the pipe, or
  // only up to its exit when it exits with status 0.
  std::string standardError;
};

// Starts the executable with these arguments (no shell, argv[0] = path) as the leader of a
// process group of its own, its standard error on a pipe drained while it runs, standard input
// /dev/null and standard output inherited, and waits for it to end. A child still running after
// timeLimitSeconds is stopped with stopChildGroup and gives an error of code ETIMEDOUT; an
// interrupt meanwhile stops it too.
Result<ChildExit> runChild(const std::string& executable, const std::vector<std::string>& arguments,
                           int timeLimitSeconds);

// The directory holding the running executable, as an absolute path with links resolved.
std::optional<std::string> executableDirectory();
// The running executable itself, as an absolute path with links resolved.
std::optional<std::string> executablePath();

// Prepares the process for a run: a closed or broken standard error and a file-size limit
// surface as failed writes rather than signals, and /dev/null is opened on each of descriptors
// 0, 1 and 2 that is closed, so that no file opened later takes one of their numbers and
// receives what was meant for a standard stream. It also sets aside the address space a removal
// needs (releaseRemovalReserve).
void prepareProcess();

// Runs work with standard error pointed at /dev/null, for libraries that print messages of
// their own which a successful run must not show.
void withStandardErrorSilenced(const std::function<void()>& work);

// Writes the message to standard error in one write; a failure is not reported, as nothing
// could report it.
void writeStandardError(std::string_view message);

// How a run of one of our executables ends: its exit status, and the message it writes to
// standard error (empty for none).
struct Outcome {
  int status = 0;
  std::string message;
};

}  // namespace platform
