#include "platform/os/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>

#include "platform/os/folder_replace.h"
#include "platform/os/interrupts.h"
#include "platform/os/parallel.h"
#include "platform/os/posix_error.h"
#include "platform/os/test_seams.h"

namespace platform {
namespace {

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

constexpr mode_t kPermissionBits = 0777;

std::atomic<int> deferredFlushes{0};

// A file written durably reaches the storage now, unless a transaction flushes it later.
int flushWritten(int fd) { return deferredFlushes.load() > 0 ? 0 : flushToStorage(fd); }

// Where an item lies, the same however its path is spelled.
struct Identity {
  dev_t device;
  ino_t inode;
};

std::optional<Identity> identityOf(const std::string& path) {
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

Result<void> writeBytes(const std::string& path, std::span<const uint8_t> bytes,
                        std::optional<uint32_t> permissions, bool durable) {
  // A durable write makes a new file in a folder being built: whatever is there already, a
  // link especially, is not written through.
  const int flags = durable ? O_CREAT | O_EXCL | O_NOFOLLOW : O_CREAT | O_TRUNC;
  Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0666));
  if (fd.get() < 0 || !writeAll(fd.get(), bytes) ||
      (permissions && ::fchmod(fd.get(), *permissions & kPermissionBits) != 0) ||
      (durable && flushWritten(fd.get()) != 0))
    return posixError(errno, "could not write " + path);
  if (::close(fd.release()) != 0) return posixError(errno, "could not write " + path);
  return {};
}

// The directory reaches the disk, with the permission bits given.
Result<void> finishDirectory(const std::string& path, std::optional<uint32_t> permissions) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || (permissions && ::fchmod(fd.get(), *permissions & kPermissionBits) != 0) ||
      flushToStorage(fd.get()) != 0)
    return posixError(errno, "could not write " + path);
  return {};
}

// A file of the copy shares its data with the source's where the file system allows (a hard
// link: nothing is read or written), else holds a copy of it. Either way nothing is flushed: the
// transaction that puts the copy in place makes what it puts reach the disk.
Result<void> copyFile(const std::string& from, const std::string& to, mode_t bits) {
  if (::link(from.c_str(), to.c_str()) == 0) return {};
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (in.get() < 0) return posixError(errno, "could not copy " + from);
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) return posixError(errno, "could not write " + to);
  if (!copyBytes(in.get(), out.get())) return posixError(errno, "could not copy " + from);
  if (::fchmod(out.get(), bits) != 0 || ::close(out.release()) != 0)
    return posixError(errno, "could not write " + to);
  return {};
}

// A folder being copied: its entries and the next one to copy.
struct OpenFolder {
  std::string from, to;
  std::vector<std::string> names;
  size_t next = 0;
};

// Copies one item; a folder is made and left open on `folders`, its entries copied later.
Result<void> copyOne(const std::string& from, const std::string& to,
                     const std::optional<Identity>& except, std::vector<OpenFolder>& folders) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return posixError(errno, "could not copy " + from);
  if (except && st.st_dev == except->device && st.st_ino == except->inode) return {};
  if (S_ISREG(st.st_mode)) return copyFile(from, to, st.st_mode & kPermissionBits);
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    std::filesystem::copy_symlink(from, to, ec);
    if (ec) return posixError(ec.value(), "could not copy " + from);
    return {};
  }
  // A FIFO is made anew, as it holds nothing; a device or socket cannot be copied.
  if (S_ISFIFO(st.st_mode)) {
    if (::mkfifo(to.c_str(), st.st_mode & kPermissionBits) != 0)
      return posixError(errno, "could not write " + to);
    return {};
  }
  if (!S_ISDIR(st.st_mode))
    return IconError{"posix", EINVAL, "could not copy " + from + ": not a file, folder or link"};
  // Private: the transaction that puts the copy in place gives each folder its bits.
  if (::mkdir(to.c_str(), 0700) != 0) return posixError(errno, "could not write " + to);
  Result<std::vector<std::string>> names = listDirectory(from);
  if (!names.ok()) return names.error();
  folders.push_back({from, to, std::move(names.value()), 0});
  return {};
}

// Depth first, with the open folders on the heap rather than the stack: a tree of any depth is
// copied on a small stack.
Result<void> copyTree(const std::string& from, const std::string& to,
                      const std::optional<Identity>& except) {
  std::vector<OpenFolder> folders;
  if (Result<void> error = copyOne(from, to, except, folders); !error.ok()) return error.error();
  while (!folders.empty()) {
    OpenFolder& folder = folders.back();
    if (folder.next == folder.names.size()) {
      folders.pop_back();
      continue;
    }
    const std::string& name = folder.names[folder.next++];
    if (name.starts_with(kScratchPrefix)) continue;  // another run's, never content
    const std::string entryFrom = joinPath(folder.from, name), entryTo = joinPath(folder.to, name);
    if (Result<void> error = copyOne(entryFrom, entryTo, except, folders); !error.ok())
      return error.error();
  }
  return {};
}

// A new entry reaches the disk too; a file system that cannot sync a folder still did the
// rename, so a failure here is no failure of the job.
void syncParent(const std::string& path) {
  if (Fd parent(::open(parentDirectory(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      parent.get() >= 0)
    flushToStorage(parent.get());
}

// Nothing when path (links followed) is missing or an item of this kind; else an error saying it
// will not be replaced.
Result<void> checkReplaceable(const std::string& path, ItemKind kind) {
  const ItemKind existing = itemKind(path, true);
  if (existing == ItemKind::kMissing || existing == kind) return {};
  return IconError{"posix", existing == ItemKind::kDirectory ? EISDIR : EINVAL,
                   "will not replace " + path + ": it is not a " +
                       (kind == ItemKind::kDirectory ? "folder" : "regular file")};
}

// The old content we swapped out is ours to remove, even where its folders forbid their owner
// to change them; folders of another owner stay as they are. The folders still to visit are kept
// on the heap, so that any depth fits a small stack.
void makeFoldersRemovable(const std::string& path) {
  std::vector<std::string> pending = {path};
  while (!pending.empty()) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if ((st.st_mode & S_IRWXU) != S_IRWXU) ::chmod(folder.c_str(), (st.st_mode & 07777) | S_IRWXU);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
      pending.push_back(it->path().string());
  }
}

}  // namespace

FlushesDeferred::FlushesDeferred() { ++deferredFlushes; }
FlushesDeferred::~FlushesDeferred() { --deferredFlushes; }

bool writeAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool copyBytes(int in, int out) {
  // On the heap: the run may have a small stack.
  constexpr size_t kBufferBytes = 65536;
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kBufferBytes]);
  for (;;) {
    const ssize_t n = ::read(in, buffer.get(), kBufferBytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!writeAll(out, std::span<const uint8_t>(buffer.get(), static_cast<size_t>(n))))
      return false;
  }
}

Result<std::string> makeScratchDirectory(const std::string& forItem) {
  (void)forItem;  // the system's temporary directory serves any output location
  std::error_code ec;
  std::string base = std::filesystem::temp_directory_path(ec).string();
  if (ec || base.empty()) base = "/tmp";
  std::string templ = joinPath(base, "badgewright-XXXXXX");
  if (!::mkdtemp(templ.data()))
    return posixError(errno, "could not create a scratch directory in " + base);
  return templ;
}

Result<std::string> makeDirectoryBeside(const std::string& path) {
  const std::string parent = parentDirectory(path);
  std::string temp = joinPath(parent, std::string(kScratchPrefix) + "XXXXXX");
  if (!::mkdtemp(temp.data()))
    return posixError(errno, "could not create a directory beside " + path);
  return temp;
}

Result<void> renameItem(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return posixError(errno, "could not create " + to);
  return {};
}

Result<Written> exchangeItems(const std::string& a, const std::string& b) {
  if (swapItems(a.c_str(), b.c_str()) == 0) return Written{};
  const int code = errno;
  struct stat st;
  if ((code == ENOTSUP || code == EINVAL || code == ENOSYS) && ::lstat(a.c_str(), &st) == 0 &&
      S_ISDIR(st.st_mode) && ::lstat(b.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return exchangeByRenames(a, b);
  return posixError(code, "could not replace " + b);
}

Result<Written> exchangeByRenames(const std::string& a, const std::string& b) {
  // An empty folder is made first, for a name no one else takes: a directory renamed onto an
  // empty one replaces it.
  std::string kept = joinPath(parentDirectory(b), ".badgewright-kept-XXXXXX");
  if (!::mkdtemp(kept.data())) return posixError(errno, "could not replace " + b);
  const InterruptsDeferred deferred;
  if (::rename(b.c_str(), kept.c_str()) != 0) {
    const int code = errno;
    ::rmdir(kept.c_str());
    return posixError(code, "could not replace " + b);
  }
  if (::rename(a.c_str(), b.c_str()) != 0) {
    const int code = errno;
    if (::rename(kept.c_str(), b.c_str()) != 0)
      return posixError(code, "could not replace " + b + " (its old content is at " + kept + ")");
    return posixError(code, "could not replace " + b);
  }
  if (::rename(kept.c_str(), a.c_str()) != 0)
    return Written{
        posixError(errno, "could not move the old content of " + b + " from " + kept).description};
  return Written{};
}

std::optional<FolderStamp> folderStamp(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  std::error_code ec;
  const auto changed = std::filesystem::last_write_time(path, ec);
  return FolderStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     ec ? 0 : static_cast<int64_t>(changed.time_since_epoch().count())};
}

Result<Written> installDirectory(const std::string& built, const std::string& target,
                                 const std::optional<FolderStamp>& before,
                                 std::optional<uint32_t> permissions) {
  seams::pauseAt("install");
  const ItemKind existing = itemKind(target, false);
  if (existing != ItemKind::kMissing && existing != ItemKind::kDirectory)
    return posixError(ENOTDIR, "could not replace " + target);
  if (Result<void> error = finishDirectory(built, permissions.value_or(0755 & ~currentUmask()));
      !error.ok())
    return error.error();
  // Whatever another program (one that takes no lock of ours) put at target since `before` was
  // taken is its own: it is never removed.
  const auto changed = [&] {
    return IconError{"posix", EAGAIN,
                     "could not replace " + target + ": it changed while it was rebuilt"};
  };
  if (existing == ItemKind::kMissing) {
    if (::rename(built.c_str(), target.c_str()) != 0) {
      if (errno == EEXIST || errno == ENOTEMPTY) return changed();
      return posixError(errno, "could not create " + target);
    }
    syncParent(target);
    return Written{};
  }
  Result<Written> swapped = exchangeItems(built, target);
  if (!swapped.ok()) return swapped;
  syncParent(target);
  // The old content was left elsewhere (a swap by renames cut short), not at built.
  if (swapped.value().warning) return swapped;
  // built now holds the old content.
  if (folderStamp(built) != before) {
    if (!exchangeItems(built, target).ok())
      return Written{target + " changed while it was rebuilt; its old content is kept at " + built};
    return changed();
  }
  makeFoldersRemovable(built);
  if (Result<void> error = removeItem(built); !error.ok())
    return Written{error.error().description};
  return Written{};
}

Result<void> copyItem(const std::string& from, const std::string& to, const std::string& except) {
  return copyTree(from, to, identityOf(except));
}

bool sameItem(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::optional<uint32_t> permissionBits(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint32_t>(st.st_mode & kPermissionBits);
}

Result<std::vector<std::string>> listDirectory(const std::string& path) {
  std::error_code ec;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) return posixError(ec.value(), "could not list " + path);
  std::sort(names.begin(), names.end());
  return names;
}

std::string storedName(const std::string& directory, const std::vector<std::string>& listed,
                       const std::string& name) {
  if (std::binary_search(listed.begin(), listed.end(), name)) return name;
  const std::optional<Identity> wanted = identityOf(joinPath(directory, name));
  if (!wanted) return name;
  for (const std::string& entry : listed)
    if (const auto found = identityOf(joinPath(directory, entry));
        found && found->device == wanted->device && found->inode == wanted->inode)
      return entry;
  return name;
}

ItemKind itemKind(const std::string& path, bool followLinks) {
  struct stat st;
  if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
    return ItemKind::kMissing;
  if (S_ISREG(st.st_mode)) return ItemKind::kRegularFile;
  if (S_ISDIR(st.st_mode)) return ItemKind::kDirectory;
  return ItemKind::kOther;
}

Result<void> makePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0) return posixError(errno, "could not write " + path);
  return {};
}

Result<void> makeDirectory(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return posixError(ec.value(), "could not create directory " + path);
  return {};
}

void removeEmptyFolder(const std::string& path) { ::rmdir(path.c_str()); }

Result<void> removeItem(const std::string& path) {
  // One remover everywhere, so that a failure names its first cause on every platform (standard
  // libraries differ: libc++ reports the folder left non-empty, not why).
  if (removeTreeWithoutAllocating(path.c_str())) return {};
  return posixError(errno, "could not remove " + path);
}

Result<void> writeFile(const std::string& path, std::span<const uint8_t> bytes) {
  return writeBytes(path, bytes, std::nullopt, false);
}

Result<void> writeFileDurably(const std::string& path, std::span<const uint8_t> bytes,
                              std::optional<uint32_t> permissions) {
  return writeBytes(path, bytes, permissions, true);
}

Result<std::string> resolveLinks(const std::string& path) {
  std::string at = path;
  // As many links as the system itself follows in one path.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string link(size_t(4096), '\0');
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0) return posixError(errno, "could not read the link " + at);
    if (size_t(n) == link.size()) return posixError(ENAMETOOLONG, "could not read the link " + at);
    link.resize(size_t(n));
    at = !link.empty() && link[0] == '/' ? link : joinPath(parentDirectory(at), link);
  }
  return posixError(ELOOP, "could not follow " + path);
}

Result<std::string> outputTarget(const std::string& path, ItemKind kind) {
  // Checked as named first: a link the system resolves itself (/dev/stdout) names no path.
  if (Result<void> error = checkReplaceable(path, kind); !error.ok()) return error.error();
  Result<std::string> target = resolveLinks(path);
  if (!target.ok()) return target;
  if (Result<void> error = checkReplaceable(target.value(), kind); !error.ok())
    return error.error();
  return target;
}

Result<void> replaceFileIf(const std::string& path, std::span<const uint8_t> bytes,
                           const std::function<bool()>& meanwhile) {
  Result<std::string> target = outputTarget(path, ItemKind::kRegularFile);
  if (!target.ok()) return target.error();
  std::string temp =
      joinPath(parentDirectory(target.value()), std::string(kScratchPrefix) + "XXXXXX");
  Fd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return posixError(errno, "could not create a file beside " + path);
  const RemoveOnInterrupt removedIfCut(temp.c_str());
  // An existing file keeps its permission bits, and its owner where we may give it one.
  struct stat old;
  const bool replacing = ::stat(target.value().c_str(), &old) == 0;
  const mode_t bits = replacing ? old.st_mode & kPermissionBits : 0666 & ~currentUmask();
  int error = 0;
  const auto write = [&] {
    if ((replacing && ::geteuid() == 0 && ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) ||
        ::fchmod(fd.get(), bits) != 0 || !writeAll(fd.get(), bytes) || flushWritten(fd.get()) != 0)
      error = errno;
  };
  bool keep = true;
  if (meanwhile) {
    // Flushing mostly waits on the storage, so the caller's work fits in that wait.
    std::exception_ptr thrown;
    runBeside(
        [&] {
          try {
            keep = meanwhile();
          } catch (...) {
            thrown = std::current_exception();
          }
        },
        write);
    if (thrown) {
      ::unlink(temp.c_str());
      std::rethrow_exception(thrown);
    }
  } else {
    write();
  }
  if (::close(fd.release()) != 0 && error == 0) error = errno;
  if (!keep) {
    ::unlink(temp.c_str());
    return {};
  }
  if (error == 0 && ::rename(temp.c_str(), target.value().c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return posixError(error, "could not write " + path);
  }
  return {};
}

Result<void> replaceFile(const std::string& path, std::span<const uint8_t> bytes) {
  return replaceFileIf(path, bytes, nullptr);
}

Result<Fd> openRegularFile(const std::string& path, uint64_t& size) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return posixError(errno, "could not open " + path);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return posixError(errno, "could not read " + path);
  if (!S_ISREG(st.st_mode)) return posixError(EINVAL, "not a regular file: " + path);
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  size = static_cast<uint64_t>(st.st_size);
  return fd;
}

Result<void> readInto(int fd, std::vector<uint8_t>& bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return posixError(errno, "could not read " + path);
    if (n == 0) break;  // the file shrank while being read
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return {};
}

Result<std::vector<uint8_t>> readFile(const std::string& path, uint64_t maxBytes) {
  uint64_t size = 0;
  Result<Fd> fd = openRegularFile(path, size);
  if (!fd.ok()) return fd.error();
  if (size > maxBytes || size > SIZE_MAX) return posixError(EFBIG, "too large: " + path);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (Result<void> error = readInto(fd.value().get(), bytes, path); !error.ok())
    return error.error();
  return bytes;
}

}  // namespace platform
