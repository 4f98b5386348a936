#include "platform/os/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <tuple>

#include "platform/os/files.h"
#include "platform/os/folder_replace.h"
#include "platform/os/folder_transaction.h"
#include "platform/os/test_seams.h"

namespace platform {
namespace {

// When this process started. Whole seconds: an item changed in the second the process started
// counts as not older.
const time_t processStart = ::time(nullptr);

bool isScratchName(const std::string& name) {
  constexpr size_t kRandom = 6;  // mkdtemp's and mkstemp's XXXXXX
  return name.size() == kScratchPrefix.size() + kRandom && name.starts_with(kScratchPrefix);
}

}  // namespace

FolderLocks& FolderLocks::operator=(FolderLocks&& other) noexcept {
  std::swap(fds_, other.fds_);
  std::swap(held_, other.held_);
  return *this;
}

bool FolderLocks::holds(const std::string& path) const {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return std::find(held_.begin(), held_.end(),
                   std::pair<uint64_t, uint64_t>(st.st_dev, st.st_ino)) != held_.end();
}

FolderLocks::~FolderLocks() {
  for (int fd : fds_) ::close(fd);
}

FolderLocks lockFolders(const std::vector<std::string>& folders) {
  struct Opened {
    dev_t device;
    ino_t inode;
    int fd;
  };
  std::vector<Opened> opened;
  FolderLocks locks;
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) continue;
    locks.fds_.push_back(fd);  // closed with the locks whatever happens next
    if (::fstat(fd, &st) == 0) opened.push_back({st.st_dev, st.st_ino, fd});
  }
  std::sort(opened.begin(), opened.end(), [](const Opened& a, const Opened& b) {
    return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
  });
  for (size_t i = 0; i < opened.size(); ++i) {
    if (i > 0 && opened[i].device == opened[i - 1].device && opened[i].inode == opened[i - 1].inode)
      continue;
    int locked = ::flock(opened[i].fd, LOCK_EX | LOCK_NB);
    if (locked != 0 && errno == EWOULDBLOCK) {
      seams::pauseAt("lock-busy");
      while ((locked = ::flock(opened[i].fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
    }
    if (locked == 0) locks.held_.emplace_back(opened[i].device, opened[i].inode);
  }
  return locks;
}

void removeStaleScratch(const std::string& folder) {
  Result<std::vector<std::string>> names = listDirectory(folder);
  if (!names.ok()) return;
  for (const std::string& name : names.value()) {
    if (!isScratchName(name)) continue;
    const std::string path = joinPath(folder, name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    // A workspace with a journal is a killed run's, whatever its time: no run of ours works here
    // while this one holds the lock. Its transaction is undone first (one it had committed is
    // kept); a workspace whose journal cannot be read or undone is left, with the old items it
    // holds.
    const bool journal = S_ISDIR(st.st_mode) && hasJournal(path);
    if ((journal || st.st_mtime < processStart) && (!journal || settleTransaction(path)))
      removeTreeWithoutAllocating(path.c_str());
  }
}

}  // namespace platform
