#pragma once
// Folder outputs replaced in one step: the scratch they are built in, its removal whatever
// happens, and the swap or transaction that puts the new folder in place.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/os/errors.h"
#include "platform/os/interrupts.h"

namespace platform {

// A new, empty, uniquely named directory (mode 0700) for building a replacement of the item at
// `forItem`, in the system's temporary directory.
Result<std::string> makeScratchDirectory(const std::string& forItem);

// The name every scratch item made beside a target starts with, followed by six random
// characters: short, whatever the target's name, and known as ours when a killed run left it.
inline constexpr std::string_view kScratchPrefix = ".badgewright-scratch-";

// A new, empty, uniquely named directory (mode 0700) in the folder holding path, named with
// kScratchPrefix, for building a replacement of path.
Result<std::string> makeDirectoryBeside(const std::string& path);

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
Result<Written> replaceDirectory(const std::string& outputPath,
                                 const std::function<Result<void>(const std::string& built)>& build,
                                 std::optional<uint32_t> permissions = std::nullopt,
                                 const std::string& base = "",
                                 const std::set<std::string>* leftAlone = nullptr);

}  // namespace platform
