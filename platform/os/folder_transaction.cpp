#include "platform/os/folder_transaction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "platform/os/interrupts.h"
#include "platform/os/posix_error.h"
#include "platform/os/test_seams.h"

namespace platform {
namespace {

using Action = PlanStep::Action;

// The workspace's folder the run builds in, as planChanges names the staged items.
constexpr std::string_view kBuilt = "tree";
constexpr std::string_view kJournal = "journal";
constexpr std::string_view kCommitted = "committed";
constexpr std::string_view kJournalMagic = "badgewright transaction 1";

// A stat time in nanoseconds: Linux names the fields st_mtim and st_ctim, macOS st_mtimespec
// and st_ctimespec.
template <class Stat>
int64_t nanoseconds(const Stat& st, bool changed) {
  const auto total = [](const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
  if constexpr (requires { st.st_mtim; })
    return total(changed ? st.st_ctim : st.st_mtim);
  else
    return total(changed ? st.st_ctimespec : st.st_mtimespec);
}

ItemStamp stampOf(const struct stat& st) {
  ItemStamp s;
  s.kind = S_ISREG(st.st_mode)   ? ItemKind::kRegularFile
           : S_ISDIR(st.st_mode) ? ItemKind::kDirectory
                                 : ItemKind::kOther;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = static_cast<uint64_t>(st.st_size);
  s.links = st.st_nlink;
  s.modified = nanoseconds(st, false);
  s.changed = nanoseconds(st, true);
  s.mode = st.st_mode;
  s.owner = st.st_uid;
  s.group = st.st_gid;
  return s;
}

PlanStep stepOn(Action action, std::string path, uint32_t mode = 0) {
  PlanStep step;
  step.action = action;
  step.path = std::move(path);
  step.mode = mode;
  return step;
}

bool isScratchName(std::string_view name) { return name.starts_with(kScratchPrefix); }

std::string parentOf(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string::npos ? "" : relative.substr(0, slash);
}
std::string nameOf(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string::npos ? relative : relative.substr(slash + 1);
}
std::string under(const std::string& root, const std::string& relative) {
  return relative.empty() ? root : joinPath(root, relative);
}

bool isLink(const ItemStamp& s) { return S_ISLNK(s.mode); }
bool isFifo(const ItemStamp& s) { return S_ISFIFO(s.mode); }

std::optional<std::string> linkText(const std::string& path) {
  std::string text(size_t(4096), '\0');
  const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
  if (n < 0 || size_t(n) == text.size()) return std::nullopt;
  text.resize(size_t(n));
  return text;
}

// Whether two regular files hold the same bytes; the target's is opened without following a
// link, as another program may have put one there.
bool sameBytes(const std::string& a, const std::string& b, uint64_t size) {
  Fd first(::open(a.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  Fd second(::open(b.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (first.get() < 0 || second.get() < 0) return false;
  constexpr size_t kChunk = 65536;
  const std::unique_ptr<uint8_t[]> x(new uint8_t[kChunk]), y(new uint8_t[kChunk]);
  uint64_t done = 0;
  while (done < size) {
    const size_t want = size_t(std::min<uint64_t>(kChunk, size - done));
    if (::pread(first.get(), x.get(), want, off_t(done)) != ssize_t(want) ||
        ::pread(second.get(), y.get(), want, off_t(done)) != ssize_t(want) ||
        std::memcmp(x.get(), y.get(), want) != 0)
      return false;
    done += want;
  }
  return true;
}

// Whether the item built at `built` is already what the target holds at `path`, as `before` saw it.
bool alreadyThere(const std::string& built, const ItemStamp& made, const std::string& path,
                  const ItemStamp& before) {
  if (made.kind == ItemKind::kRegularFile) {
    if (before.kind != ItemKind::kRegularFile) return false;
    if (made.device == before.device && made.inode == before.inode) return true;
    return made.size == before.size && sameBytes(built, path, made.size);
  }
  if ((made.mode & S_IFMT) != (before.mode & S_IFMT)) return false;
  if (isLink(made)) return linkText(built) == linkText(path);
  return isFifo(made);  // a FIFO holds nothing; a socket or device is never built
}

// The folders under one target, each opened once, step by step from the target without
// following a link: nothing the plan does goes through a link another program put in a path.
class Folders {
 public:
  explicit Folders(std::string target) : target_(std::move(target)) {}
  // The descriptor of the folder at relative path, or -1 with errno.
  int open(const std::string& relative) {
    if (auto found = open_.find(relative); found != open_.end()) return found->second.get();
    Fd fd;
    if (relative.empty()) {
      fd.reset(::open(target_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    } else {
      const int parent = open(parentOf(relative));
      if (parent < 0) return -1;
      fd.reset(::openat(parent, nameOf(relative).c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (fd.get() < 0) return -1;
    return open_.emplace(relative, std::move(fd)).first->second.get();
  }
  void forget(const std::string& relative) { open_.erase(relative); }
  // Every folder opened reaches the storage: the entries the plan changed in them.
  void flush() {
    for (auto& [relative, fd] : open_) flushToStorage(fd.get());
  }

 private:
  std::string target_;
  std::map<std::string, Fd> open_;
};

// Where the new items of a folder get their owner and group: as root, the folder's; otherwise
// the group of a set-group-ID folder, as the system gives it to an item made there.
struct FolderOwner {
  uint32_t owner = 0, group = 0;
  bool setGroup = false;
};

FolderOwner ownerFor(const std::string& relativeFolder, const TreeStamps& before,
                     const std::string& target) {
  // A new folder takes its owner from the nearest folder that was there.
  for (std::string at = relativeFolder;; at = parentOf(at)) {
    if (auto found = before.find(at);
        found != before.end() && found->second.kind == ItemKind::kDirectory)
      return {found->second.owner, found->second.group, (found->second.mode & S_ISGID) != 0};
    if (at.empty()) break;
  }
  struct stat st {};
  if (::stat(parentDirectory(target).c_str(), &st) != 0) return {};
  return {st.st_uid, st.st_gid, (st.st_mode & S_ISGID) != 0};
}

void giveOwner(int folderFd, const char* name, const FolderOwner& owner) {
  if (::geteuid() == 0)
    ::fchownat(folderFd, name, owner.owner, owner.group, AT_SYMLINK_NOFOLLOW);
  else if (owner.setGroup)
    ::fchownat(folderFd, name, uid_t(-1), owner.group, AT_SYMLINK_NOFOLLOW);
}

std::string oldName(size_t step) { return "old-" + std::to_string(step); }

// What an error adds when an undo could not put everything back: where the rest is.
std::string keptAt(const std::string& workspace) {
  return "; what could not be put back is kept in " + workspace;
}

IconError changedError(const std::string& path) {
  return IconError{"posix", EAGAIN,
                   "could not replace " + path + ": it changed while it was rebuilt"};
}

// The journal: the target, then each step's fields, each ended by a NUL (no path holds one),
// then an end mark; written whole and flushed before the first step, so a journal without its
// end mark means that nothing was done.
std::string journalText(const std::string& target, const std::vector<PlanStep>& plan) {
  std::string text;
  const auto field = [&](const std::string& value) {
    text += value;
    text += '\0';
  };
  field(std::string(kJournalMagic));
  field(target);
  field(std::to_string(plan.size()));
  for (const PlanStep& step : plan) {
    field(std::to_string(int(step.action)));
    field(step.path);
    field(step.staged);
    field(step.expected ? "1" : "0");
    field(std::to_string(step.mode));
    field(std::to_string(step.owner));
    field(std::to_string(step.group));
    field(std::to_string(step.stagedInode));
  }
  field("end");
  return text;
}

struct Journal {
  std::string target;
  std::vector<PlanStep> plan;
};

std::optional<uint64_t> number(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + uint64_t(c - '0');
  }
  return n;
}

std::optional<Journal> parseJournal(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> fields;
  std::string current;
  for (uint8_t b : bytes) {
    if (b == 0) {
      fields.push_back(std::move(current));
      current.clear();
    } else {
      current += char(b);
    }
  }
  constexpr size_t kPerStep = 8;
  if (fields.size() < 4 || fields[0] != kJournalMagic || fields.back() != "end")
    return std::nullopt;
  const std::optional<uint64_t> count = number(fields[2]);
  if (!count || fields.size() != 4 + *count * kPerStep) return std::nullopt;
  Journal journal{fields[1], {}};
  for (uint64_t i = 0; i < *count; ++i) {
    const std::string* f = &fields[3 + i * kPerStep];
    const auto action = number(f[0]), mode = number(f[4]), owner = number(f[5]),
               group = number(f[6]), inode = number(f[7]);
    if (!action || *action > uint64_t(Action::kCloseFolder) || !mode || !owner || !group || !inode)
      return std::nullopt;
    PlanStep step;
    step.action = Action(*action);
    step.path = f[1];
    step.staged = f[2];
    if (f[3] == "1") step.expected = ItemStamp{};
    step.mode = uint32_t(*mode);
    step.owner = uint32_t(*owner);
    step.group = uint32_t(*group);
    step.stagedInode = *inode;
    journal.plan.push_back(std::move(step));
  }
  return journal;
}

bool exists(int folderFd, const std::string& name, struct stat* st = nullptr) {
  struct stat local;
  return ::fstatat(folderFd, name.c_str(), st ? st : &local, AT_SYMLINK_NOFOLLOW) == 0;
}

// Puts back what the first `done` steps changed, last first. Each undo looks at what is there,
// so that it is right whether its step was done, half done or not done at all, and a step is
// never undone over what another program put in its place. False when something could not be
// put back: the workspace then holds it, and must be kept.
bool undo(int workspace, const std::string& target, const std::vector<PlanStep>& plan,
          size_t done) {
  Folders folders(target);
  bool whole = true;
  // Folders opened or made for the transaction stay open until everything in them is put back.
  for (size_t i = 0; i < done; ++i)
    if (plan[i].action == Action::kOpenFolder || plan[i].action == Action::kMakeFolder)
      if (const int fd = folders.open(plan[i].path); fd >= 0)
        ::fchmod(fd, (plan[i].mode & 07777) | S_IRWXU);
  std::vector<const PlanStep*> madeAgain;  // folders the run removed, given their bits last
  for (size_t i = done; i-- > 0;) {
    const PlanStep& step = plan[i];
    const std::string name = nameOf(step.path);
    switch (step.action) {
      case Action::kOpenFolder:
        if (const int fd = folders.open(step.path); fd >= 0) ::fchmod(fd, step.mode & 07777);
        break;
      case Action::kCloseFolder:
        break;
      case Action::kMakeFolder:
        folders.forget(step.path);
        if (step.path.empty()) {
          ::rmdir(target.c_str());
        } else if (const int parent = folders.open(parentOf(step.path)); parent >= 0) {
          ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
        }
        break;
      case Action::kRemoveFolder: {
        const int parent = folders.open(parentOf(step.path));
        if (parent < 0 || exists(parent, name)) break;
        if (::mkdirat(parent, name.c_str(), 0700) != 0) {
          whole = false;
          break;
        }
        ::fchownat(parent, name.c_str(), step.owner, step.group, AT_SYMLINK_NOFOLLOW);
        madeAgain.push_back(&step);
        break;
      }
      case Action::kPut:
      case Action::kRemove: {
        const int parent = folders.open(parentOf(step.path));
        struct stat old, now;
        const bool kept = ::fstatat(workspace, oldName(i).c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
        const bool there = parent >= 0 && exists(parent, name, &now);
        if (kept) {
          // The old item comes back where nothing is, where our item is, or where it still is
          // itself (kept aside by a second link). Anything else there is another program's,
          // newer than both: the old item is left to go with the workspace.
          const bool ours = there && (now.st_ino == step.stagedInode || now.st_ino == old.st_ino);
          const bool back = !there || (ours && step.action == Action::kPut);
          if (back &&
              (parent < 0 || ::renameat(workspace, oldName(i).c_str(), parent, name.c_str()) != 0))
            whole = false;
        } else if (step.action == Action::kPut && !step.expected && there &&
                   now.st_ino == step.stagedInode && !exists(workspace, step.staged)) {
          ::unlinkat(parent, name.c_str(), 0);
        }
        break;
      }
    }
  }
  for (const PlanStep* step : madeAgain)
    if (const int fd = folders.open(step->path); fd >= 0) ::fchmod(fd, step->mode & 07777);
  return whole;
}

// Makes the staged item of a put ready: its own data (never shared with the base it was copied
// from), and the owner, group and mode it is to have.
Result<void> prepare(int workspace, size_t index, PlanStep& step, const TreeStamps& before,
                     const std::string& target) {
  struct stat st;
  if (::fstatat(workspace, step.staged.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return posixError(errno, "could not write " + under(target, step.path));
  if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
    const std::string own = "own-" + std::to_string(index);
    Fd in(::openat(workspace, step.staged.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    Fd out(::openat(workspace, own.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600));
    if (in.get() < 0 || out.get() < 0 || !copyBytes(in.get(), out.get()) ||
        ::fchmod(out.get(), st.st_mode & 07777) != 0)
      return posixError(errno, "could not write " + under(target, step.path));
    step.staged = own;
    if (::fstat(out.get(), &st) != 0)
      return posixError(errno, "could not write " + under(target, step.path));
  }
  const char* staged = step.staged.c_str();
  if (step.expected) {
    const ItemStamp& old = *step.expected;
    if (::geteuid() == 0)
      ::fchownat(workspace, staged, old.owner, old.group, AT_SYMLINK_NOFOLLOW);
    else if (old.group != st.st_gid)
      ::fchownat(workspace, staged, uid_t(-1), old.group, AT_SYMLINK_NOFOLLOW);
    // A file that replaces a file keeps its mode; one that replaces a link keeps its own.
    if (S_ISREG(st.st_mode) && old.kind == ItemKind::kRegularFile &&
        ::fchmodat(workspace, staged, old.mode & 07777, 0) != 0)
      return posixError(errno, "could not write " + under(target, step.path));
  } else {
    giveOwner(workspace, staged, ownerFor(parentOf(step.path), before, target));
    // A file keeps its mode through a change of owner, which clears set-id bits.
    if (S_ISREG(st.st_mode)) ::fchmodat(workspace, staged, st.st_mode & 0777, 0);
  }
  step.stagedInode = st.st_ino;
  return {};
}

// Does one step; an error when it cannot be done or when what it replaces changed.
Result<void> doStep(int workspace, Folders& folders, const std::string& target, size_t index,
                    const PlanStep& step, const TreeStamps& before) {
  const std::string name = nameOf(step.path);
  const std::string shown = under(target, step.path);
  if (step.action == Action::kMakeFolder && step.path.empty()) {
    if (::mkdir(target.c_str(), 0700) != 0) {
      if (errno == EEXIST) return changedError(target);
      return posixError(errno, "could not create " + target);
    }
    const FolderOwner owner = ownerFor(parentOf(""), {}, target);
    if (::geteuid() == 0) ::chown(target.c_str(), owner.owner, owner.group);
    return {};
  }
  const bool onFolder = step.action == Action::kOpenFolder || step.action == Action::kCloseFolder;
  const int folder = folders.open(onFolder ? step.path : parentOf(step.path));
  if (folder < 0) return posixError(errno, "could not write " + shown);
  switch (step.action) {
    case Action::kOpenFolder:
    case Action::kCloseFolder: {
      mode_t bits =
          step.action == Action::kOpenFolder ? (step.mode & 07777) | S_IRWXU : step.mode & 07777;
      // A folder made in a set-group-ID folder keeps the bit the system gave it, as mkdir would.
      struct stat st;
      if (step.action == Action::kCloseFolder && !before.count(step.path) &&
          ::fstat(folder, &st) == 0)
        bits |= st.st_mode & S_ISGID;
      if (::fchmod(folder, bits) != 0) return posixError(errno, "could not write " + shown);
      return {};
    }
    case Action::kMakeFolder: {
      if (::mkdirat(folder, name.c_str(), 0700) != 0)
        return errno == EEXIST ? changedError(shown)
                               : posixError(errno, "could not create " + shown);
      giveOwner(folder, name.c_str(), ownerFor(parentOf(step.path), before, target));
      return {};
    }
    case Action::kRemoveFolder:
      // Something another program put there keeps the folder.
      ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
      return {};
    case Action::kPut:
    case Action::kRemove: {
      struct stat st;
      const bool there = exists(folder, name, &st);
      if (step.expected ? !there || !stampOf(st).sameVersion(*step.expected) : there)
        return changedError(shown);
      if (step.action == Action::kRemove) {
        if (::renameat(folder, name.c_str(), workspace, oldName(index).c_str()) != 0)
          return posixError(errno, "could not remove " + shown);
        return {};
      }
      if (!step.expected) {
        if (renameWithoutReplacing(workspace, step.staged.c_str(), folder, name.c_str()) != 0)
          return errno == EEXIST ? changedError(shown)
                                 : posixError(errno, "could not create " + shown);
        return {};
      }
      // The old item is kept under a second name, so that the new one takes its place in one
      // step and the old one can come back.
      const bool linked = ::linkat(folder, name.c_str(), workspace, oldName(index).c_str(), 0) == 0;
      if (!linked && ::renameat(folder, name.c_str(), workspace, oldName(index).c_str()) != 0)
        return posixError(errno, "could not replace " + shown);
      if (::renameat(workspace, step.staged.c_str(), folder, name.c_str()) != 0) {
        const IconError error = posixError(errno, "could not replace " + shown);
        // A failed step leaves nothing to undo: the old item goes back where it was.
        if (linked)
          ::unlinkat(workspace, oldName(index).c_str(), 0);
        else
          ::renameat(workspace, oldName(index).c_str(), folder, name.c_str());
        return error;
      }
      return {};
    }
  }
  return {};
}

Result<void> writeWorkspaceFile(int workspace, std::string_view name, const std::string& text) {
  Fd fd(::openat(workspace, std::string(name).c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0 ||
      !writeAll(fd.get(), {reinterpret_cast<const uint8_t*>(text.data()), text.size()}) ||
      flushToStorage(fd.get()) != 0 || flushToStorage(workspace) != 0)
    return posixError(errno, "could not write the journal");
  return {};
}

}  // namespace

bool ItemStamp::sameVersion(const ItemStamp& other) const {
  // Not the change time: the copy a run builds links the item's data, which changes it.
  return device == other.device && inode == other.inode && size == other.size &&
         modified == other.modified && mode == other.mode && owner == other.owner &&
         group == other.group;
}

Result<TreeStamps> stampTree(const std::string& root, const std::string& except) {
  TreeStamps stamps;
  struct stat st;
  if (::lstat(root.c_str(), &st) != 0) {
    if (errno == ENOENT) return stamps;
    return posixError(errno, "could not read " + root);
  }
  struct stat left {};
  const bool hasExcept = !except.empty() && ::lstat(except.c_str(), &left) == 0;
  stamps.emplace("", stampOf(st));
  if (!S_ISDIR(st.st_mode)) return stamps;
  // Folders still to read, on the heap: any depth fits a small stack.
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    Result<std::vector<std::string>> names = listDirectory(under(root, folder));
    if (!names.ok()) return names.error();
    for (const std::string& name : names.value()) {
      if (isScratchName(name)) continue;
      const std::string relative = folder.empty() ? name : folder + "/" + name;
      if (::lstat(under(root, relative).c_str(), &st) != 0)
        continue;  // gone meanwhile: not there as read
      if (hasExcept && st.st_dev == left.st_dev && st.st_ino == left.st_ino) continue;
      stamps.emplace(relative, stampOf(st));
      if (S_ISDIR(st.st_mode)) pending.push_back(relative);
    }
  }
  return stamps;
}

Result<std::vector<PlanStep>> planChanges(const std::string& built, const std::string& target,
                                          const TreeStamps& before, const TreeStamps& base,
                                          uint32_t newRootMode) {
  std::vector<PlanStep> made, put, removed, closed;
  const auto folderMode = [&](const std::string& relative, uint32_t own) {
    if (relative.empty()) return newRootMode & 07777;
    const auto found = base.find(relative);
    return found != base.end() && found->second.kind == ItemKind::kDirectory
               ? found->second.mode & 07777
               : own & 07777;
  };
  if (before.find("") == before.end()) {
    made.push_back(stepOn(Action::kMakeFolder, "", folderMode("", 0)));
    closed.push_back(stepOn(Action::kCloseFolder, "", folderMode("", 0)));
  }
  Result<TreeStamps> builtStamps = stampTree(built);
  if (!builtStamps.ok()) return builtStamps.error();
  // In path order, so that a folder comes before what is in it.
  for (const auto& [relative, item] : builtStamps.value()) {
    if (relative.empty()) continue;
    const std::string from = joinPath(built, relative), to = joinPath(target, relative);
    const auto there = before.find(relative);
    const bool folderThere = there != before.end() && there->second.kind == ItemKind::kDirectory;
    if (item.kind == ItemKind::kDirectory) {
      if (there != before.end() && !folderThere)
        return IconError{"posix", ENOTDIR,
                         "will not replace " + to + " with a folder: it is not a folder"};
      if (!folderThere) {
        const uint32_t mode = folderMode(relative, item.mode);
        made.push_back(stepOn(Action::kMakeFolder, relative, mode));
        closed.push_back(stepOn(Action::kCloseFolder, relative, mode));
      }
      continue;
    }
    if (folderThere)
      return IconError{"posix", EISDIR, "will not replace " + to + ": it is a folder"};
    if (there != before.end() && alreadyThere(from, item, to, there->second)) continue;
    PlanStep step = stepOn(Action::kPut, relative);
    step.staged = std::string(kBuilt) + "/" + relative;
    if (there != before.end()) step.expected = there->second;
    put.push_back(std::move(step));
  }
  // Children before their folders.
  for (auto it = base.rbegin(); it != base.rend(); ++it) {
    const auto& [relative, was] = *it;
    const auto there = before.find(relative);
    if (relative.empty() || builtStamps.value().count(relative) || there == before.end()) continue;
    if (was.kind == ItemKind::kDirectory) {
      if (there->second.kind != ItemKind::kDirectory) continue;
      PlanStep step = stepOn(Action::kRemoveFolder, relative, there->second.mode & 07777);
      step.owner = there->second.owner;
      step.group = there->second.group;
      removed.push_back(std::move(step));
    } else if (there->second.kind != ItemKind::kDirectory) {
      PlanStep step = stepOn(Action::kRemove, relative);
      step.expected = there->second;
      removed.push_back(std::move(step));
    }
  }

  // A folder of the process's own user that forbids changes is opened for the steps in it, as
  // its owner could, and closed again.
  std::set<std::string> touched;
  for (const auto* steps : {&made, &put, &removed})
    for (const PlanStep& step : *steps)
      if (!step.path.empty()) touched.insert(parentOf(step.path));
  std::vector<PlanStep> opened;
  const uint32_t user = ::geteuid();
  for (const std::string& folder : touched) {
    const auto found = before.find(folder);
    if (found == before.end() || user == 0 || found->second.owner != user ||
        (found->second.mode & (S_IWUSR | S_IXUSR)) == (S_IWUSR | S_IXUSR))
      continue;
    opened.push_back(stepOn(Action::kOpenFolder, folder, found->second.mode & 07777));
    closed.push_back(stepOn(Action::kCloseFolder, folder, found->second.mode & 07777));
  }
  std::vector<PlanStep> plan;
  // Nothing to do but give a new target its bits is still a target to make.
  if (put.empty() && removed.empty() && made.empty()) return plan;
  for (auto* steps : {&opened, &made, &put, &removed})
    plan.insert(plan.end(), steps->begin(), steps->end());
  // Deepest first, so that a folder made private is closed after what is in it.
  std::reverse(closed.begin(), closed.end());
  plan.insert(plan.end(), closed.begin(), closed.end());
  return plan;
}

Result<void> applyPlan(const std::string& workspace, const std::string& target,
                       const std::vector<PlanStep>& planned, const TreeStamps& before,
                       bool* keepWorkspace) {
  if (planned.empty()) return {};
  Fd space(::open(workspace.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (space.get() < 0) return posixError(errno, "could not open " + workspace);
  std::vector<PlanStep> plan = planned;
  for (size_t i = 0; i < plan.size(); ++i)
    if (plan[i].action == Action::kPut)
      if (Result<void> error = prepare(space.get(), i, plan[i], before, target); !error.ok())
        return error.error();
  if (flushFileSystem(space.get()) != 0) return posixError(errno, "could not write " + workspace);
  if (Result<void> error = writeWorkspaceFile(space.get(), kJournal, journalText(target, plan));
      !error.ok())
    return error.error();

  const InterruptsDeferred deferred;
  Folders folders(target);
  for (size_t i = 0; i < plan.size(); ++i) {
    if (Result<void> error = doStep(space.get(), folders, target, i, plan[i], before);
        !error.ok()) {
      if (!undo(space.get(), target, plan, i)) {
        error.error().description += keptAt(workspace);
        *keepWorkspace = true;
      }
      return error.error();
    }
    seams::stopAfter("transaction", int(i) + 1);
  }
  folders.flush();
  if (Result<void> error = writeWorkspaceFile(space.get(), kCommitted, ""); !error.ok()) {
    if (!undo(space.get(), target, plan, plan.size())) {
      error.error().description += keptAt(workspace);
      *keepWorkspace = true;
    }
    return error.error();
  }
  seams::stopAfter("transaction", int(plan.size()) + 1);
  return {};
}

bool hasJournal(const std::string& workspace) {
  return itemKind(joinPath(workspace, std::string(kJournal)), false) == ItemKind::kRegularFile;
}

bool settleTransaction(const std::string& workspace) {
  Fd space(::open(workspace.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (space.get() < 0 || exists(space.get(), std::string(kCommitted)) ||
      !exists(space.get(), std::string(kJournal)))
    return true;
  Result<std::vector<uint8_t>> bytes =
      readFile(joinPath(workspace, std::string(kJournal)), uint64_t(1) << 30);
  if (!bytes.ok()) return false;
  const std::optional<Journal> journal = parseJournal(bytes.value());
  // A journal cut short was being written when the run ended: no step had begun.
  if (!journal) {
    // A journal without its end mark was being written when the run ended: no step had begun.
    constexpr std::string_view kEnd{"\0end\0", 5};
    const std::vector<uint8_t>& b = bytes.value();
    return !(b.size() >= kEnd.size() &&
             std::equal(kEnd.begin(), kEnd.end(), b.end() - std::ptrdiff_t(kEnd.size())));
  }
  return undo(space.get(), journal->target, journal->plan, journal->plan.size());
}

}  // namespace platform

namespace platform {

Result<Written> replaceDirectory(const std::string& outputPath,
                                 const std::function<Result<void>(const std::string& built)>& build,
                                 std::optional<uint32_t> permissions, const std::string& base,
                                 const std::set<std::string>* leftAlone) {
  Result<std::string> found =
      outputTarget(withoutTrailingSlashes(absolutePath(outputPath)), ItemKind::kDirectory);
  if (!found.ok()) return found.error();
  const std::string& target = found.value();
  Result<std::string> workspace = makeDirectoryBeside(target);
  if (!workspace.ok()) return workspace.error();
  RemovalGuard guard(workspace.value());
  const std::string built = joinPath(workspace.value(), std::string(kBuilt));
  if (::mkdir(built.c_str(), 0700) != 0) return posixError(errno, "could not create " + built);
  Result<TreeStamps> before = stampTree(target);
  if (!before.ok()) return before.error();
  Result<TreeStamps> baseStamps = TreeStamps{};
  if (!base.empty()) baseStamps = sameItem(base, target) ? before : stampTree(base, target);
  if (!baseStamps.ok()) return baseStamps.error();
  {
    const FlushesDeferred deferred;
    if (Result<void> error = build(built); !error.ok()) return error.error();
  }
  seams::pauseAt("install");
  if (leftAlone)
    for (const std::string& relative : *leftAlone) baseStamps.value().erase(relative);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  Result<std::vector<PlanStep>> plan = planChanges(
      built, target, before.value(), baseStamps.value(), permissions.value_or(0755 & ~mask));
  if (!plan.ok()) return plan.error();
  bool keep = false;
  if (Result<void> error =
          applyPlan(workspace.value(), target, plan.value(), before.value(), &keep);
      !error.ok()) {
    if (keep) guard.release();
    return error.error();
  }
  const Result<void> left = removeItem(workspace.value());
  guard.release();
  if (!left.ok()) return Written{left.error().description};
  return Written{};
}

}  // namespace platform
