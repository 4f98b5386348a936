/*
 * Tests the folder transaction in three scenes: which steps planChanges names for a build against
 * a target; that applyPlan removes what the run took away, keeps what only the target holds, and
 * that a folder over a file is refused; and that an item another program changed after stampTree
 * read it undoes every step already applied. Each case stamps the target first, plans against that
 * stamp, and compares plans through described's one-line-per-step form.
 */
#include "platform/os/folder_transaction.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/test_support.h"

namespace {

using Action = platform::PlanStep::Action;
using testing_support::TempDir;
namespace fs = std::filesystem;

void put(const std::string& path, const std::string& text) {
  testing_support::putFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// What a plan does, step by step, as "<action> <path>", with "?" after a step that checks what
// it replaces.
std::vector<std::string> described(const std::vector<platform::PlanStep>& plan) {
  // Indexed by the integer value of PlanStep::Action, so these names must follow the order of its
  // enumerators.
  static const char* const names[] = {"open", "make", "put", "remove", "rmdir", "close"};
  std::vector<std::string> out;
  for (const platform::PlanStep& step : plan)
    out.push_back(std::string(names[int(step.action)]) + " " + step.path +
                  (step.expected ? "?" : ""));
  return out;
}

TEST(FolderTransaction, APlanNamesOnlyWhatTheBuildChanged) {
  // Each case arranges the target and the build, then expects exactly these steps; an empty plan
  // means the target already holds the build.
  const struct {
    const char* name;
    void (*arrange)(const std::string& target, const std::string& built);
    std::vector<std::string> plan;
  } cases[] = {
      {"the same file, linked",
       [](const std::string& t, const std::string& b) {
         put(t + "/a.png", "a");
         // The hard link makes built's a.png the very file the target holds, so it is left alone
         // as the same file.
         fs::create_hard_link(t + "/a.png", b + "/a.png");
       },
       {}},
      {"the same bytes, the same link text, a folder",
       [](const std::string& t, const std::string& b) {
         put(t + "/sub/a.json", "{}");
         put(b + "/sub/a.json", "{}");
         fs::create_symlink("a.json", t + "/sub/l");
         fs::create_symlink("a.json", b + "/sub/l");
       },
       {}},
      {"other bytes, another link text, a new file in a new folder",
       [](const std::string& t, const std::string& b) {
         put(t + "/a.png", "old");
         put(b + "/a.png", "new");
         fs::create_symlink("a.png", t + "/l");
         fs::create_symlink("b.png", b + "/l");
         // The new folder is made before the file put into it and closed after it; a.png and l
         // replace items that were read, so their steps carry a check ("?").
         put(b + "/new/b.png", "b");
       },
       {"make new", "put a.png?", "put l?", "put new/b.png", "close new"}},
      {"what the target holds and the build does not stays",
       [](const std::string& t, const std::string&) {
         put(t + "/theirs.txt", "theirs");
         put(t + "/theirs/notes.txt", "theirs");
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string target = dir / "target", built = dir / "built";
    fs::create_directories(target);
    fs::create_directories(built);
    c.arrange(target, built);
    const auto before = platform::stampTree(target);
    ASSERT_TRUE(before.ok());
    // An empty base means nothing counts as taken away by the run, so items only the target holds
    // stay, as the last case expects.
    const auto plan = platform::planChanges(built, target, before.value(), {}, 0755);
    ASSERT_TRUE(plan.ok()) << plan.error().description;
    EXPECT_EQ(described(plan.value()), c.plan);
  }
}

TEST(FolderTransaction, WhatTheRunTookAwayGoesAndFoldersNeverBecomeFiles) {
  TempDir dir;
  const std::string target = dir / "target", built = dir / "built";
  put(target + "/ours/badge.png", "ours");
  put(target + "/kept.png", "kept");
  put(target + "/theirs.txt", "theirs");
  put(built + "/kept.png", "kept");
  const auto before = platform::stampTree(target);
  ASSERT_TRUE(before.ok());
  // The build copied a base that had ours/ (which it left out) but not theirs.txt, which only
  // the target holds.
  platform::TreeStamps base = before.value();
  base.erase("theirs.txt");
  // ours/badge.png is in both before and base but not in built, so it is removed with a check, and
  // ours, then empty, is removed after it.
  auto plan = platform::planChanges(built, target, before.value(), base, 0755);
  ASSERT_TRUE(plan.ok());
  EXPECT_EQ(described(plan.value()),
            (std::vector<std::string>{"remove ours/badge.png?", "rmdir ours"}));
  bool kept = false;
  ASSERT_TRUE((platform::applyPlan(dir.path(), target, plan.value(), before.value(), &kept)).ok());
  EXPECT_EQ(testing_support::listDirectory(target),
            (std::vector<std::string>{"kept.png", "theirs.txt"}));
  // A missing target is made; a folder where the target has a file, or the reverse, is refused.
  plan = platform::planChanges(built, dir / "absent", {}, {}, 0750);
  ASSERT_TRUE(plan.ok());
  EXPECT_EQ(described(plan.value()), (std::vector<std::string>{"make ", "put kept.png", "close "}));
  // theirs.txt is a file in the target, so a built folder of that name is refused by planChanges,
  // before anything is applied.
  put(built + "/theirs.txt/inside", "x");
  const auto refused = platform::planChanges(built, target, before.value(), {}, 0755);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().description,
            "will not replace " + target + "/theirs.txt with a folder: it is not a folder");
}

TEST(FolderTransaction, AChangedItemUndoesEverythingAndASettledWorkspaceIsKeptAsItEnded) {
  TempDir dir;
  // The build lies under the workspace's tree/, where applyPlan looks for the staged items.
  const std::string target = dir / "target", workspace = dir / "ws", built = workspace + "/tree";
  put(target + "/a.png", "old a");
  put(target + "/b.png", "old b");
  put(built + "/a.png", "new a");
  put(built + "/b.png", "new b");
  put(built + "/c.png", "new c");
  const auto before = platform::stampTree(target);
  ASSERT_TRUE(before.ok());
  const auto plan = platform::planChanges(built, target, before.value(), {}, 0755);
  ASSERT_TRUE(plan.ok());
  // b.png is rewritten by another program after it was read; a.png, put first, comes back.
  fs::remove(target + "/b.png");
  put(target + "/b.png", "their b");
  bool kept = false;
  const auto failed = platform::applyPlan(workspace, target, plan.value(), before.value(), &kept);
  ASSERT_FALSE(failed.ok());
  // Everything put could be put back, so the workspace need not be kept.
  EXPECT_FALSE(kept);
  EXPECT_EQ(failed.error().description,
            "could not replace " + target + "/b.png: it changed while it was rebuilt");
  const auto text = [](const std::string& path) {
    const auto bytes = testing_support::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(text(target + "/a.png"), "old a");
  // b.png keeps the other program's bytes: the transaction never replaced it, and undoing does not
  // touch it.
  EXPECT_EQ(text(target + "/b.png"), "their b");
  EXPECT_FALSE(fs::exists(target + "/c.png"));
  // The journal it left undoes nothing more: settling leaves the target as it is.
  EXPECT_TRUE(platform::settleTransaction(workspace));
  EXPECT_EQ(text(target + "/a.png"), "old a");
  EXPECT_EQ(text(target + "/b.png"), "their b");
}

}  // namespace
