#pragma once
// A folder output changed in one transaction. What a run writes is built first in a private
// folder beside the target; the difference between that and what the target held when it was
// read becomes a plan (items to put, replace and remove, folders to make and remove), which is
// applied with a journal beside the target, so that the target ends all-old or all-new whatever
// stops the run. Items the plan does not name are never touched.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/files.h"

namespace platform {

// One item under a folder as it was read; links are not followed.
struct ItemStamp {
  ItemKind kind = ItemKind::kMissing;  // a link, FIFO or other item is kOther
  uint64_t device = 0, inode = 0, size = 0, links = 0;
  int64_t modified = 0, changed = 0;  // nanoseconds, in the file system's clock
  uint32_t mode = 0;                  // st_mode: the type, the permission and set-id bits
  uint32_t owner = 0, group = 0;
  // Whether both stamps are of one version of one item: nothing was written to it, or put in
  // its place, between them.
  bool sameVersion(const ItemStamp& other) const;
};

// Every item under root by its path relative to root ("mipmap-hdpi/ic_launcher.png"), folders
// included, never following a link; the items at `except` (however it is spelled) and our own
// scratch items are left out, with what is under them. Empty when nothing is at root.
using TreeStamps = std::map<std::string, ItemStamp>;
Result<TreeStamps> stampTree(const std::string& root, const std::string& except = "");

struct PlanStep {
  enum class Action {
    kOpenFolder,    // a folder of its owner that forbids changes, opened for the transaction
    kMakeFolder,    // a new folder, private until kCloseFolder gives it its bits
    kPut,           // a new item, or one that replaces the item there
    kRemove,        // an item the run takes away
    kRemoveFolder,  // a folder left empty by what the run took away
    kCloseFolder,   // a folder given back (or given) its permission bits
  };
  Action action = Action::kPut;
  std::string path;  // relative to the target; empty for the target itself
  // kPut: the new item, relative to the transaction's workspace.
  std::string staged;
  // kPut and kRemove: what was at path when it was read; nothing when nothing was there.
  std::optional<ItemStamp> expected;
  uint32_t mode = 0;              // the folder's bits: kMakeFolder, kRemoveFolder, k*Folder
  uint32_t owner = 0, group = 0;  // kMakeFolder and kRemoveFolder
  uint64_t stagedInode = 0;       // kPut: the inode of the staged item, known when it is put
};

// The steps that make `target` hold what `built` holds. `before` is what the target held when
// the run read it, `base` what the folder `built` was copied from held (the target itself for a
// run in place): an item of both that `built` lacks was taken away by the run, and goes;
// anything else the target holds and `built` lacks stays. An item already as built (the same
// file, or the same bytes, link text or kind) is left alone. A folder in built where the target
// has no folder, or the reverse, is refused. Files under built that share their data with
// another item (hard links to the base) are copied when they are put.
Result<std::vector<PlanStep>> planChanges(const std::string& built, const std::string& target,
                                          const TreeStamps& before, const TreeStamps& base,
                                          uint32_t newRootMode);

// Applies the plan to target (an existing folder, or a missing one that a kMakeFolder of path
// "" makes) using the folder `workspace` beside it, which holds the built items under "tree/"
// and takes the journal and the old items; `before` is what planChanges was given. Items put get
// the owner, group and mode of the item they replace; new items those of their folder where the
// process may give them (as root; a set-group-ID folder's group to a member of that group).
// Each item put or removed is checked just before: one that another program changed since
// `before` undoes the transaction, with an error that names it. On any failure the target is as
// it was, but for what could not be put back (its folder forbids it, say), which stays in the
// workspace, with *keepWorkspace set and the error saying so. Interrupts are held off while it
// runs. The workspace is left to its owner.
Result<void> applyPlan(const std::string& workspace, const std::string& target,
                       const std::vector<PlanStep>& plan, const TreeStamps& before,
                       bool* keepWorkspace);

// For the workspace of a run that was killed: a transaction it had begun is undone, one it had
// committed is kept. The workspace is left to its owner to remove. False when the journal says
// a transaction was under way but could not be read, or when not everything could be put back:
// the workspace then holds what was not, and must be kept.
bool settleTransaction(const std::string& workspace);

// Whether the folder is a workspace that began a transaction: one that holds a journal.
bool hasJournal(const std::string& workspace);

}  // namespace platform
