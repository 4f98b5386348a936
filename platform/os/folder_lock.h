#pragma once
// Advisory locks that make runs writing into the same folder take turns.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Exclusive locks on folders, each released when the owner goes (or the process ends, however
// it ends). Move-only.
class FolderLocks {
 public:
  FolderLocks() = default;
  FolderLocks(FolderLocks&& other) noexcept
      : fds_(std::move(other.fds_)), held_(std::move(other.held_)) {}
  FolderLocks& operator=(FolderLocks&& other) noexcept;
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;
  ~FolderLocks();
  // Whether the folder at path is one of those locked.
  bool holds(const std::string& path) const;

 private:
  friend FolderLocks lockFolders(const std::vector<std::string>& folders);
  std::vector<int> fds_;
  std::vector<std::pair<uint64_t, uint64_t>> held_;  // device and inode of each folder locked
};

// Locks each folder (the same folder named twice once), waiting while another process holds
// it. Folders are taken in one order for every process, so two runs never wait on each other.
// A folder that cannot be opened or locked (a file system without locks) is skipped: runs
// there do not take turns.
FolderLocks lockFolders(const std::vector<std::string>& folders);

// Removes the scratch items (named with kScratchPrefix) in folder that are older than this
// process: what runs ended by SIGKILL left. Only for a folder this process holds locked
// (FolderLocks::holds), so that no live run of ours is working there. Nothing else is touched.
void removeStaleScratch(const std::string& folder);

}  // namespace platform
