/*
 * Tests, under GoogleTest, for the process and file services: runChild's exit status and captured
 * standard error, scratch folders and folders made beside a target, file writes and conditional
 * replacement, path handling, item kinds, putting a built folder over a target in one step or by
 * renames, copies, stored names and tree removal. Most tests build their items in a TempDir and
 * check the results through testing_support helpers rather than through the functions under test.
 */
#include "platform/os/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "platform/os/folder_replace.h"
#include "platform/os/posix_error.h"
#include "platform/os/process.h"
#include "tests/test_support.h"

namespace {

using testing_support::TempDir;

// Every call rewrites the same child.sh in dir, so the cases of one test run one after another
// against one path.
std::string script(const TempDir& dir, const std::string& body) {
  const std::string path = dir / "child.sh";
  testing_support::writeText(path, "#!/bin/sh\n" + body, true);
  return path;
}

// The 3,000,000-byte case needs standard error read in full while the child runs. A child ended by
// SIGTERM (15) reports 128 + 15 = 143. The last case shows that arguments arrive as given, "a b"
// whole and "" as an empty argument, printed as "a b|".
TEST(RunChild, StatusAndStandardError) {
  TempDir dir;
  const struct {
    const char* body;
    int32_t status;
    std::string err;
  } cases[] = {
      {"exit 0\n", 0, ""},
      {"printf 'bad thing\\n' >&2; exit 1\n", 1, "bad thing\n"},
      {"head -c 3000000 /dev/zero | tr '\\0' x >&2; exit 2\n", 2, std::string(3000000, 'x')},
      {"kill -TERM $$\n", 128 + 15, ""},
      {"printf '%s' \"$1|$2\" >&2; exit 4\n", 4, "a b|"},
  };
  for (const auto& c : cases) {
    // Every case gets the same two arguments; only the last script prints them.
    const auto result = platform::runChild(script(dir, c.body), {"a b", ""}, 60);
    ASSERT_TRUE(result.ok()) << c.body;
    const platform::ChildExit& exit = result.value();
    EXPECT_EQ(exit.status, c.status) << c.body;
    // The sizes are compared on their own and equality goes through EXPECT_TRUE, so a failing 3 MB
    // case reports two lengths rather than printing both strings.
    EXPECT_EQ(exit.standardError.size(), c.err.size()) << c.body;
    EXPECT_TRUE(exit.standardError == c.err) << c.body;
  }
}

TEST(RunChild, LaunchErrors) {
  TempDir dir;
  testing_support::writeText(dir / "plain", "not executable");
  // Three items that cannot be launched: a missing file, a file written without execute permission
  // and a directory. Each must fail in the posix domain with the path in its description.
  for (const std::string& path : {dir / "missing", dir / "plain", dir.path()}) {
    const auto result = platform::runChild(path, {}, 60);
    ASSERT_FALSE(result.ok()) << path;
    EXPECT_EQ(result.error().domain, "posix");
    EXPECT_NE(result.error().description.find(path), std::string::npos);
  }
}

TEST(Files, ScratchDirectoriesAreNewPrivateAndDistinct) {
  // The same item asked for twice must still give two distinct new folders.
  const auto a = platform::makeScratchDirectory("/x/out.icns");
  const auto b = platform::makeScratchDirectory("/x/out.icns");
  ASSERT_TRUE(a.ok() && b.ok());
  const Result<std::string>&ra = a, &rb = b;
  EXPECT_NE(ra.value(), rb.value());
  struct stat st;
  ASSERT_EQ(::stat(ra.value().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(testing_support::listDirectory(ra.value()).empty());
  EXPECT_TRUE((platform::removeItem(ra.value())).ok());
  EXPECT_TRUE((platform::removeItem(rb.value())).ok());
  EXPECT_FALSE(testing_support::exists(ra.value()));
}

TEST(Files, ParentDirectories) {
  // An executable at the root has "/" for its directory, never an empty one: its converter must
  // be "/iconutil", not a bare name looked up in the working directory.
  EXPECT_EQ(platform::parentDirectory("/badgewright"), "/");
  // Joining onto "/" must give "/iconutil", with no doubled or missing slash.
  EXPECT_EQ(platform::joinPath(platform::parentDirectory("/badgewright"), "iconutil"), "/iconutil");
  EXPECT_EQ(platform::parentDirectory("/usr/bin/badgewright"), "/usr/bin");
  // The running test binary's own folder, which must come back absolute.
  const auto here = platform::executableDirectory();
  ASSERT_TRUE(here);
  EXPECT_EQ(here->front(), '/');
}

TEST(Files, WritesAndReplacements) {
  TempDir dir;
  const std::vector<uint8_t> data = {1, 2, 3};
  EXPECT_TRUE((platform::writeFile(dir / "f", data)).ok());
  EXPECT_EQ(testing_support::readBytes(dir / "f"), data);
  // writeFile makes no missing parents: the error is ENOENT in the posix domain.
  const auto error = platform::writeFile(dir / "no/such/dir/f", data);
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error().domain, "posix");
  EXPECT_EQ(error.error().code, ENOENT);

  testing_support::writeText(dir / "out", "old");
  EXPECT_TRUE((platform::replaceFile(dir / "out", data)).ok());
  EXPECT_EQ(testing_support::readBytes(dir / "out"), data);
  // Only "f" and "out" are listed, so replaceFile left no scratch file beside its target.
  EXPECT_EQ(testing_support::listDirectory(dir.path()), (std::vector<std::string>{"f", "out"}));
  EXPECT_FALSE(platform::replaceFile(dir / "missing/out", data).ok());

  // A replacement put in place only once the caller's work, done while it is written, agrees.
  const std::vector<uint8_t> next = {4, 5};
  bool ran = false;
  // The comma operator sets ran and then yields false, so the replacement is declined. That still
  // counts as success, and out keeps data.
  EXPECT_TRUE((platform::replaceFileIf(dir / "out", next, [&] { return ran = true, false; })).ok());
  EXPECT_TRUE(ran);
  EXPECT_EQ(testing_support::readBytes(dir / "out"), data) << "declined";
  // An exception from meanwhile reaches the caller. The listing at 208 shows that the scratch file
  // went with it.
  EXPECT_THROW(platform::replaceFileIf(dir / "out", next, []() -> bool { throw std::bad_alloc(); }),
               std::bad_alloc);
  EXPECT_EQ(testing_support::readBytes(dir / "out"), data) << "thrown";
  EXPECT_EQ(testing_support::listDirectory(dir.path()), (std::vector<std::string>{"f", "out"}));
  EXPECT_TRUE((platform::replaceFileIf(dir / "out", next, [] { return true; })).ok());
  EXPECT_EQ(testing_support::readBytes(dir / "out"), next) << "agreed";

  EXPECT_EQ(platform::absolutePath("/a/b"), "/a/b");
  // A relative path comes back absolute, whatever the working directory is.
  EXPECT_EQ(platform::absolutePath("b").front(), '/');
  // A path ending in "." or ".." is the folder's own path, so that what is built beside it is not
  // built inside it.
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
  // Expected values are built from the resolved TempDir, because absolutePath's results are
  // compared to a path in which links in the TempDir's own path have been followed.
  char* resolved = ::realpath(dir.path().c_str(), nullptr);
  ASSERT_NE(resolved, nullptr);
  const std::string real(resolved);
  std::free(resolved);
  EXPECT_EQ(platform::absolutePath(dir / "sub/."), real + "/sub");
  EXPECT_EQ(platform::absolutePath(dir / "sub/.."), real);
  // "new" does not exist, yet ".." after "sub" is still taken away, giving real + "/new/x".
  EXPECT_EQ(platform::absolutePath(dir / "sub/../new/x"), real + "/new/x");
  // The link "here" points at dir itself, so "here/sub" and "sub/." name one folder.
  ASSERT_EQ(::symlink(dir.path().c_str(), (dir / "here").c_str()), 0);
  EXPECT_TRUE(platform::sameItem(dir / "here/sub", dir / "sub/."));
  EXPECT_FALSE(platform::sameItem(dir / "sub", dir.path()));
  // A missing item is never the same item as anything, even when both paths are spelled alike.
  EXPECT_FALSE(platform::sameItem(dir / "missing", dir / "missing"));
  // A 3-byte file read with maxBytes 2 must fail rather than be cut short. A directory must also
  // fail.
  EXPECT_FALSE(platform::readFile(dir / "f", 2).ok());
  EXPECT_FALSE(platform::readFile(dir.path(), 100).ok());
}

TEST(Files, ItemKindsAndDirectoriesBuiltBesideAnItem) {
  TempDir dir;
  testing_support::writeText(dir / "file", "x");
  ::symlink("file", (dir / "link").c_str());
  ::mkfifo((dir / "fifo").c_str(), 0600);
  using platform::ItemKind;
  // "" names the TempDir itself. A FIFO is kOther even when links are followed, and a link is
  // kOther only when it is not followed.
  const struct {
    const char* name;
    bool follow;
    ItemKind kind;
  } cases[] = {{"file", false, ItemKind::kRegularFile}, {"link", false, ItemKind::kOther},
               {"link", true, ItemKind::kRegularFile},  {"fifo", true, ItemKind::kOther},
               {"", true, ItemKind::kDirectory},        {"absent", true, ItemKind::kMissing}};
  for (const auto& c : cases)
    EXPECT_EQ(platform::itemKind(dir / c.name, c.follow), c.kind) << c.name << " " << c.follow;

  // With umask 027 a new folder would get 0777 & ~027 = 0750, so the 0700 checked at 258 shows the
  // scratch folder's mode does not depend on the umask.
  const mode_t old = ::umask(027);
  const auto beside = platform::makeDirectoryBeside(dir / "App.iconset");
  ::umask(old);
  ASSERT_TRUE(beside.ok()) << beside.error().description;
  const Result<std::string>& made = beside;
  // Named as ours, the same short name whatever the target's, and private until installed.
  EXPECT_EQ(made.value().rfind(dir / ".badgewright-scratch-", 0), 0u) << made.value();
  // The length equals the prefix plus six characters, whatever the length of "App.iconset".
  EXPECT_EQ(made.value().size(), (dir / ".badgewright-scratch-XXXXXX").size());
  struct stat st;
  ASSERT_EQ(::stat(made.value().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE((platform::renameItem(made.value(), dir / "App.iconset")).ok());
  EXPECT_EQ(platform::itemKind(dir / "App.iconset", false), ItemKind::kDirectory);
  // Renaming a missing item fails with ENOENT.
  const auto refused = platform::renameItem(dir / "absent", dir / "other");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, ENOENT);
  EXPECT_FALSE(platform::makeDirectoryBeside(dir / "no/such/App.iconset").ok());
}

// The file's bytes as a string, for comparing text content.
std::string text(const std::string& path) {
  const auto bytes = testing_support::readBytes(path);
  return {bytes.begin(), bytes.end()};
}

TEST(Files, InstallingADirectoryReplacesWhatIsThereInOneStep) {
  using platform::ItemKind;
  TempDir dir;
  // Nothing there yet: a rename, and the folder gets a new folder's mode.
  ::mkdir((dir / "new").c_str(), 0700);
  testing_support::writeText(dir / "new/a", "new");
  const mode_t old = ::umask(027);
  const auto created = platform::installDirectory(dir / "new", dir / "Set", std::nullopt);
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(created.value().warning, std::nullopt);
  ::umask(old);
  EXPECT_EQ(text(dir / "Set/a"), "new");
  struct stat st;
  ASSERT_EQ(::stat((dir / "Set").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  // A directory there: exchanged, and the old content gone.
  ::mkdir((dir / "newer").c_str(), 0755);
  testing_support::writeText(dir / "newer/b", "newer");
  const auto replaced =
      platform::installDirectory(dir / "newer", dir / "Set", platform::folderStamp(dir / "Set"));
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(replaced.value().warning, std::nullopt);
  EXPECT_EQ(testing_support::listDirectory(dir / "Set"), std::vector<std::string>{"b"});
  EXPECT_EQ(testing_support::listDirectory(dir.path()), std::vector<std::string>{"Set"});
  // What another program put at the target while the replacement was built stays: a file added
  // to the folder, or a folder where there was none.
  const auto stamp = platform::folderStamp(dir / "Set");
  testing_support::writeText(dir / "Set/theirs", "added meanwhile");
  ::mkdir((dir / "newest").c_str(), 0755);
  ::mkdir((dir / "other").c_str(), 0755);
  const auto kept = platform::installDirectory(dir / "newest", dir / "Set", stamp);
  ASSERT_FALSE(kept.ok());
  EXPECT_EQ(kept.error().code, EAGAIN);
  EXPECT_EQ(testing_support::listDirectory(dir / "Set"), (std::vector<std::string>{"b", "theirs"}));
  // Passing no stamp says nothing was there, but a folder is, so this fails with EAGAIN too.
  const auto appeared = platform::installDirectory(dir / "newest", dir / "Set", std::nullopt);
  ASSERT_FALSE(appeared.ok());
  EXPECT_EQ(appeared.error().code, EAGAIN);
  EXPECT_EQ(testing_support::listDirectory(dir / "Set"), (std::vector<std::string>{"b", "theirs"}));
  ::rmdir((dir / "newest").c_str());
  ::rmdir((dir / "other").c_str());
  // A file or a link there is refused and stays, as does what was built.
  testing_support::writeText(dir / "file", "keep");
  ::symlink("Set", (dir / "link").c_str());
  ::mkdir((dir / "built").c_str(), 0755);
  // A link to the folder "Set" is refused like a file, which shows that installDirectory does not
  // follow a link at the target.
  for (const char* target : {"file", "link"}) {
    const auto refused = platform::installDirectory(dir / "built", dir / target, std::nullopt);
    ASSERT_FALSE(refused.ok()) << target;
    EXPECT_EQ(refused.error().code, ENOTDIR) << target;
  }
  EXPECT_EQ(text(dir / "file"), "keep");
  EXPECT_EQ(platform::itemKind(dir / "link", false), ItemKind::kOther);
  EXPECT_EQ(platform::itemKind(dir / "built", false), ItemKind::kDirectory);
  // Exchanging with nothing fails and moves nothing.
  EXPECT_FALSE(platform::exchangeItems(dir / "built", dir / "absent").ok());
  EXPECT_EQ(platform::itemKind(dir / "built", false), ItemKind::kDirectory);
}

TEST(Files, WithoutASwapInOneStepFoldersAreSwappedByRenames) {
  // File systems without an exchange call (SMB, exFAT) get this path; every step is checked here.
  TempDir dir;
  // Each folder holds a file named after it, so after the swap each listing shows which folder now
  // sits at each name.
  for (const char* name : {"built", "Set"}) {
    ::mkdir((dir / name).c_str(), 0755);
    testing_support::writeText(dir / name + "/" + name, name);
  }
  const auto swapped = platform::exchangeByRenames(dir / "built", dir / "Set");
  ASSERT_TRUE(swapped.ok());
  EXPECT_EQ(swapped.value().warning, std::nullopt);
  EXPECT_EQ(testing_support::listDirectory(dir / "Set"), std::vector<std::string>{"built"});
  EXPECT_EQ(testing_support::listDirectory(dir / "built"), std::vector<std::string>{"Set"});
  EXPECT_EQ(testing_support::listDirectory(dir.path()), (std::vector<std::string>{"Set", "built"}));
  // A failure to move the new folder in puts the old one back, and leaves nothing beside.
  const auto missing = platform::exchangeByRenames(dir / "absent", dir / "Set");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, ENOENT);
  EXPECT_EQ(testing_support::listDirectory(dir / "Set"), std::vector<std::string>{"built"});
  EXPECT_EQ(testing_support::listDirectory(dir.path()), (std::vector<std::string>{"Set", "built"}));
}

TEST(Files, CopiesListingsAndPaths) {
  TempDir dir;
  ::mkdir((dir / "from").c_str(), 0755);
  ::mkdir((dir / "from/sub").c_str(), 0755);
  testing_support::writeText(dir / "from/sub/x", "x");
  testing_support::writeText(dir / "from/b", "b");
  ::symlink("b", (dir / "from/a").c_str());
  EXPECT_TRUE((platform::copyItem(dir / "from", dir / "to")).ok());
  const auto names = platform::listDirectory(dir / "to");
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(names.value(), (std::vector<std::string>{"a", "b", "sub"}));
  EXPECT_EQ(text(dir / "to/sub/x"), "x");
  EXPECT_EQ(platform::itemKind(dir / "to/a", false), platform::ItemKind::kOther);
  EXPECT_FALSE(platform::copyItem(dir / "absent", dir / "to2").ok());
  EXPECT_FALSE(platform::listDirectory(dir / "absent").ok());
  const struct {
    const char* in;
    const char* out;
  } paths[] = {{"a/b//", "a/b"}, {"/", "/"}, {"//", "/"}, {"a", "a"}, {"", ""}};
  for (const auto& p : paths) EXPECT_EQ(platform::withoutTrailingSlashes(p.in), p.out) << p.in;
}

}  // namespace

TEST(Files, StoredNamesAreTheEntriesTheFileSystemFinds) {
  TempDir dir;
  testing_support::writeText(dir / "icon.png", "x");
  ::mkdir((dir / "sub").c_str(), 0755);
  testing_support::writeText(dir / "sub/other.png", "y");
  const struct {
    const char* name;
    const char* stored;
  } cases[] = {
      {"icon.png", "icon.png"},
      // Found, but not listed under that name: the entry that is the same file.
      {"sub/../icon.png", "icon.png"},
      {"./icon.png", "icon.png"},
      // Found outside the folder's own entries, or not found: the name as given.
      {"sub/other.png", "sub/other.png"},
      {"missing.png", "missing.png"},
  };
  // The listing passed is the folder's own sorted names, as storedName requires.
  for (const auto& c : cases)
    EXPECT_EQ(platform::storedName(dir.path(), testing_support::listDirectory(dir.path()), c.name),
              c.stored)
        << c.name;
}

TEST(Files, TreeRemovalTakesEverythingButWhatLinksPointTo) {
  testing_support::TempDir dir;
  const std::string kept = dir / "kept", tree = dir / "tree";
  ASSERT_EQ(::mkdir(kept.c_str(), 0755), 0);
  testing_support::writeText(kept + "/file", "x");
  ASSERT_EQ(::mkdir(tree.c_str(), 0700), 0);
  // 300 nested levels, each holding a file, with a "side" folder at levels 0, 50 through 250,
  // which makes six side folders.
  std::string deep = tree;
  // Deeper than a walk that recurses or holds a descriptor for each level would go.
  for (int level = 0; level < 300; ++level) {
    deep += "/d";
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0) << deep;
    testing_support::writeText(deep + "/file", "");
    if (level % 50 == 0) {
      ASSERT_EQ(::mkdir((deep + "/side").c_str(), 0700), 0);
    }
  }
  // More entries than one read of the directory returns, and a link that must not be followed.
  for (int i = 0; i < 400; ++i)
    testing_support::writeText(tree + "/a-rather-long-file-name-number-" + std::to_string(i), "");
  ASSERT_EQ(::symlink(kept.c_str(), (tree + "/link").c_str()), 0);
  EXPECT_TRUE(platform::removeTreeWithoutAllocating(tree.c_str()));
  EXPECT_FALSE(testing_support::exists(tree));
  EXPECT_TRUE(testing_support::exists(kept + "/file"));
  // Removing a tree that is already gone counts as success.
  EXPECT_TRUE(platform::removeTreeWithoutAllocating(tree.c_str())) << "a missing tree is removed";
  // A plain file at the path is removed too.
  testing_support::writeText(tree, "a file");
  EXPECT_TRUE(platform::removeTreeWithoutAllocating(tree.c_str()));
  EXPECT_FALSE(testing_support::exists(tree));
}
