#pragma once
// Advisory locks that make runs writing into the same folder take turns.
#include <string>
#include <vector>

namespace platform {

// Exclusive locks on folders, each released when the owner goes (or the process ends, however
// it ends). Move-only.
class FolderLocks {
 public:
  FolderLocks() = default;
  FolderLocks(FolderLocks&& other) noexcept : fds_(std::move(other.fds_)) {}
  FolderLocks& operator=(FolderLocks&& other) noexcept;
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;
  ~FolderLocks();

 private:
  friend FolderLocks lockFolders(const std::vector<std::string>& folders);
  std::vector<int> fds_;
};

// Locks each folder (the same folder named twice once), waiting while another process holds
// it. Folders are taken in one order for every process, so two runs never wait on each other.
// A folder that cannot be opened or locked is skipped: whatever made it so stops the writes
// there too, with their own error.
FolderLocks lockFolders(const std::vector<std::string>& folders);

// Removes the scratch items (named with kScratchPrefix) in folder that are older than this
// process: what runs ended by SIGKILL left. Only for a folder this process holds locked, so
// that no live run of ours is working there. Nothing else is touched.
void removeStaleScratch(const std::string& folder);

}  // namespace platform
