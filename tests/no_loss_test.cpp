// Nothing is lost, whatever happens around a run: runs on one target at once, links, devices
// and FIFOs at the output, interrupts, a converter that never ends, small stacks, deep trees.
// Runs that must stop at a known point use the seamed build (platform/os/test_seams.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "icns/icns.h"
#include "platform/codecs/codecs.h"
#include "tests/test_support.h"

namespace {

using testing_support::badgewright;
using testing_support::ProcessResult;
using testing_support::RunOptions;
using testing_support::sample;
using testing_support::ScratchCheck;
using testing_support::scratchIn;
using testing_support::Started;
using testing_support::TempDir;

namespace fs = std::filesystem;

#ifdef BADGEWRIGHT_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::vector<std::string> job(const std::string& input, const std::string& output,
                             const std::string& label = "3") {
  return {"--input", input, "--output", output, "--label", label, "--color", "#2563EB"};
}

std::vector<std::string> command(const std::string& binary, const std::vector<std::string>& rest) {
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), rest.begin(), rest.end());
  return argv;
}

// Each run started here gets a temporary directory of its own, which must be empty once it has
// ended.
struct Scratch {
  TempDir tmp;
  RunOptions options(std::vector<std::string> env = {}) const {
    RunOptions o;
    o.env = std::move(env);
    o.env.push_back("TMPDIR=" + tmp.path());
    return o;
  }
  bool empty() const { return testing_support::listDirectory(tmp.path()).empty(); }
};

// A point where a seamed run stops: it writes a byte into `reached` and waits for a byte on
// `resume`.
class Pause {
 public:
  explicit Pause(const std::string& point) : point_(point) {
    ::mkfifo((dir_ / "reached").c_str(), 0600);
    ::mkfifo((dir_ / "resume").c_str(), 0600);
    reached_ = ::open((dir_ / "reached").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~Pause() { ::close(reached_); }
  std::string env() const { return "BADGEWRIGHT_PAUSE=" + point_ + ":" + folder(); }
  const std::string& folder() const { return dir_.path(); }
  // Whether the run got there within the time; the limit only turns a hang into a failure.
  bool reached(int seconds = 60) const {
    pollfd fd{reached_, POLLIN, 0};
    if (::poll(&fd, 1, seconds * 1000) != 1 || !(fd.revents & POLLIN)) return false;
    char byte;
    return ::read(reached_, &byte, 1) == 1;
  }
  void resume() const {
    // The run opens `resume` right after writing `reached`; until then there is no reader.
    for (int tries = 0; tries < 6000; ++tries) {
      const int fd = ::open((dir_ / "resume").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        const char byte = 1;
        EXPECT_EQ(::write(fd, &byte, 1), 1);
        ::close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the run never waited at " << point_;
  }

 private:
  TempDir dir_;
  std::string point_;
  int reached_ = -1;
};

void copyTree(const std::string& from, const std::string& to) {
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// Every item under a folder by relative path: a file's bytes, "/" for a folder, "->" and the
// target for a link, "|" for a FIFO.
std::map<std::string, std::string> tree(const std::string& root) {
  std::map<std::string, std::string> items;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string name = it->path().lexically_relative(root).string();
    const fs::file_status st = it->symlink_status();
    if (fs::is_symlink(st)) {
      items[name] = "->" + fs::read_symlink(it->path()).string();
    } else if (fs::is_directory(st)) {
      items[name] = "/";
    } else if (fs::is_fifo(st)) {
      items[name] = "|";
    } else {
      const auto bytes = testing_support::readBytes(it->path().string());
      items[name] = std::string(bytes.begin(), bytes.end());
    }
  }
  return items;
}

nlohmann::json jsonOf(const std::string& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in, nullptr, false);
}

// Whether every picture a set or bundle names is there, and how many badge groups it has.
struct Checked {
  bool referencesResolve = true;
  int badgeGroups = 0;
};
Checked checkBundle(const std::string& bundle) {
  Checked c;
  const nlohmann::json json = jsonOf(bundle + "/icon.json");
  if (json.is_discarded()) return {false, 0};
  for (const auto& group : json["groups"]) {
    c.badgeGroups += group.value("name", "") == "badgewright badge";
    for (const auto& layer : group["layers"])
      c.referencesResolve &=
          fs::is_regular_file(bundle + "/Assets/" + layer["image-name"].get<std::string>());
  }
  return c;
}
Checked checkSet(const std::string& set) {
  Checked c;
  const nlohmann::json json = jsonOf(set + "/Contents.json");
  if (json.is_discarded()) return {false, 0};
  for (const auto& image : json["images"])
    if (image.contains("filename"))
      c.referencesResolve &= fs::is_regular_file(set + "/" + image["filename"].get<std::string>());
  return c;
}

// A private copy of the samples, with files the set and the bundle do not reference.
struct Samples {
  TempDir dir;
  std::string set = dir / "Assets.xcassets/AppIcon.appiconset";
  std::string bundle = dir / "App.icon";
  Samples() {
    fs::create_directory(dir / "Assets.xcassets");
    copyTree(sample("AppIcon.appiconset"), set);
    copyTree(sample("App.icon"), bundle);
    testing_support::writeText(set + "/README.txt", "keep me");
    fs::copy_file(sample("App.png"), set + "/source-artwork.png");
    testing_support::writeText(bundle + "/Assets/notes.txt", "keep me too");
  }
};

// Every item of `before` is still there, as it was but for the pictures a run redraws.
void expectNothingLost(const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& after, const std::string& what) {
  for (const auto& [name, content] : before) {
    const auto found = after.find(name);
    EXPECT_NE(found, after.end()) << what << ": " << name << " is gone";
    const bool redrawn =
        (name.ends_with(".png") && name != "source-artwork.png") || name == "icon.json";
    if (found != after.end() && !redrawn) {
      EXPECT_EQ(found->second, content) << what << ": " << name;
    }
  }
}

struct FileIdentity {
  ino_t inode;
  int64_t modified;
  mode_t mode;
  uid_t owner;
  gid_t group;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity identityOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {st.st_ino, int64_t(fs::last_write_time(path).time_since_epoch().count()), st.st_mode,
          st.st_uid, st.st_gid};
}

std::vector<uint8_t> squarePng(int edge) {
  return *platform::encodePng(testing_support::solidPicture(edge, edge, 40, 60, 200, 255), edge,
                              edge);
}

// An icon folder as an app keeps it: a picture to badge, and items no run changes.
void makeIcons(const std::string& root) {
  testing_support::putFile(root + "/icon.png", squarePng(64));
  testing_support::putFile(root + "/sub/32x32.png", squarePng(32));
  testing_support::putFile(root + "/Info.plist", {'<', 'p', '/', '>'});
  testing_support::putFile(root + "/sub/notes.txt", {'n'});
  const timespec longAgo[2] = {{1700000000, 0}, {1700000000, 0}};
  ::utimensat(AT_FDCWD, (root + "/Info.plist").c_str(), longAgo, AT_SYMLINK_NOFOLLOW);
}

TEST(NoLoss, RunsOnOneTargetTakeTurns) {
  Samples s;
  for (const std::string& target : {s.set, s.bundle}) {
    const auto before = tree(target);
    // The first run holds the target from reading to swapping; the second must find it taken
    // and wait, and then start from what the first put in place.
    const Pause loaded("loaded"), busy("lock-busy");
    Scratch tmp1, tmp2;
    Started first(command(testing_support::seamedBadgewrightBinary(), job(target, target, "1")),
                  tmp1.options({loaded.env()}));
    ASSERT_TRUE(loaded.reached()) << target;
    Started second(command(testing_support::seamedBadgewrightBinary(), job(target, target, "2")),
                   tmp2.options({busy.env()}));
    ASSERT_TRUE(busy.reached()) << target << ": the second run did not wait for the first";
    busy.resume();
    loaded.resume();
    const ProcessResult a = first.finish(), b = second.finish();
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_TRUE(tmp1.empty() && tmp2.empty());
    expectNothingLost(before, tree(target), target);
    const Checked c = target == s.bundle ? checkBundle(target) : checkSet(target);
    EXPECT_TRUE(c.referencesResolve) << target;
    if (target == s.bundle) {
      EXPECT_EQ(c.badgeGroups, 1);
    }
    EXPECT_TRUE(scratchIn(fs::path(target).parent_path().string()).empty());
  }
}

TEST(NoLoss, ManyRunsAtOnceOnOneTargetLoseNothing) {
  Samples s;
  const auto setBefore = tree(s.set), bundleBefore = tree(s.bundle);
  const std::string fresh = s.dir / "New.appiconset";
  // Two dozen sanitized runs at once take most of a minute on two cores.
  constexpr int kRuns = 8, kRounds = kSanitized ? 2 : 3;
  for (int round = 0; round < kRounds; ++round) {
    if (round == 0) fs::remove_all(fresh);
    std::vector<std::unique_ptr<Scratch>> scratch;
    std::vector<std::unique_ptr<Started>> runs;
    for (int i = 0; i < kRuns; ++i) {
      const std::string label = std::to_string(round * kRuns + i);
      // In place on the set and the bundle, and (in the first round) all making one new set.
      const std::vector<std::vector<std::string>> jobs = {
          job(s.set, s.set, label), job(s.bundle, s.bundle, label), job(s.set, fresh, label)};
      for (const auto& j : jobs) {
        scratch.push_back(std::make_unique<Scratch>());
        runs.push_back(std::make_unique<Started>(command(testing_support::badgewrightBinary(), j),
                                                 scratch.back()->options()));
      }
    }
    for (auto& run : runs) {
      const ProcessResult r = run->finish();
      EXPECT_EQ(r.status, 0) << "round " << round << ": " << r.err;
    }
    for (const auto& t : scratch) EXPECT_TRUE(t->empty());
    expectNothingLost(setBefore, tree(s.set), "the set, round " + std::to_string(round));
    expectNothingLost(bundleBefore, tree(s.bundle), "the bundle, round " + std::to_string(round));
    expectNothingLost(setBefore, tree(fresh), "the new set, round " + std::to_string(round));
    EXPECT_TRUE(checkSet(s.set).referencesResolve);
    EXPECT_TRUE(checkSet(fresh).referencesResolve);
    const Checked bundle = checkBundle(s.bundle);
    EXPECT_TRUE(bundle.referencesResolve);
    EXPECT_EQ(bundle.badgeGroups, 1);
    EXPECT_TRUE(scratchIn(s.dir / "Assets.xcassets").empty());
    EXPECT_TRUE(scratchIn(s.dir.path()).empty());
  }
}

// A socket bound at path (its descriptor, -1 when that fails), to be closed by the caller.
int bindSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  std::copy(path.begin(), path.end(), address.sun_path);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (sock >= 0 && ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(sock);
    return -1;
  }
  return sock;
}

struct ItemType {
  mode_t type;
  dev_t device;
};
ItemType typeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return {st.st_mode & S_IFMT, st.st_rdev};
}

TEST(NoLoss, AnOutputThatIsNoFileOrFolderIsRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.icns").c_str(), 0600), 0);
  ::mkdir((dir / "folder.icns").c_str(), 0755);
  ::symlink("/dev/stdout", (dir / "stdout-link.icns").c_str());
  testing_support::writeText(dir / "file.appiconset", "x");
  testing_support::writeText(dir / "file.icon", "x");
  testing_support::writeText(dir / "file.iconset", "x");
  const std::string socketPath = dir / "socket.icns";
  const int sock = bindSocket(socketPath);
  ASSERT_GE(sock, 0);
  // Root could replace /dev/null itself should the refusal ever fail: root gets a device of
  // its own.
  std::string device = "/dev/null";
  if (::geteuid() == 0) {
    device = dir / "null-device";
    struct stat null;
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, null.st_rdev), 0);
  }
  ::symlink(device.c_str(), (dir / "device-link.icns").c_str());
  const std::string file = ": it is not a regular file\n", folder = ": it is not a folder\n";
  const struct {
    std::string input, output, message;
  } cases[] = {
      {sample("App.png"), device, "icns write failed: will not replace " + device + file},
      {sample("App.png"), dir / "fifo.icns",
       "icns write failed: will not replace " + dir / "fifo.icns" + file},
      {sample("App.png"), dir / "folder.icns",
       "icns write failed: will not replace " + dir / "folder.icns" + file},
      {sample("App.png"), socketPath, "icns write failed: will not replace " + socketPath + file},
      {sample("App.png"), dir / "device-link.icns",
       "icns write failed: will not replace " + dir / "device-link.icns" + file},
      {sample("App.png"), dir / "stdout-link.icns",
       "icns write failed: will not replace " + dir / "stdout-link.icns" + file},
      {sample("AppIcon.appiconset"), dir / "file.appiconset",
       "asset catalog write failed: will not replace " + dir / "file.appiconset" + folder},
      {sample("App.icon"), dir / "file.icon",
       "icon bundle write failed: will not replace " + dir / "file.icon" + folder},
      {sample("App.png"), dir / "file.iconset",
       "icon set write failed: will not replace " + dir / "file.iconset" + folder},
  };
  for (const auto& c : cases) {
    const ItemType before = typeOf(c.output);
    const auto listed = testing_support::listDirectory(dir.path());
    const ProcessResult result = badgewright(job(c.input, c.output));
    EXPECT_EQ(result.status, 5) << c.output;
    EXPECT_EQ(result.err, c.message);
    const ItemType after = typeOf(c.output);
    EXPECT_TRUE(after.type == before.type && after.device == before.device) << c.output;
    EXPECT_EQ(testing_support::listDirectory(dir.path()), listed) << c.output;
  }
  ::close(sock);
}

TEST(NoLoss, ALinkAtTheOutputIsWrittenThroughAndTheFileKeepsItsModeAndOwner) {
  TempDir dir;
  fs::create_directory(dir / "real");
  const std::string real = dir / "real/App.icns";
  const auto original = testing_support::readBytes(sample("App.icns"));
  testing_support::writeBytes(real, original);
  ::chmod(real.c_str(), 0600);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
  }
  ::symlink("real/App.icns", (dir / "link.icns").c_str());
  ::symlink("real/New.icns", (dir / "dangling.icns").c_str());
  for (const char* link : {"link.icns", "dangling.icns"}) {
    const ProcessResult result = badgewright(job(sample("App.png"), dir / link));
    EXPECT_EQ(result.status, 0) << link << ": " << result.err;
    EXPECT_EQ(typeOf(dir / link).type, S_IFLNK) << link;
  }
  EXPECT_EQ(fs::read_symlink(dir / "link.icns"), "real/App.icns");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  for (const std::string& written : {real, dir / "real/New.icns"}) {
    const auto bytes = testing_support::readBytes(written);
    EXPECT_NE(bytes, original);
    EXPECT_TRUE(icns::parse(bytes).ok()) << written;
  }
  // A link to a folder output is written through the same way.
  copyTree(sample("AppIcon.appiconset"), dir / "real/Set.appiconset");
  ::symlink("real/Set.appiconset", (dir / "Linked.appiconset").c_str());
  const ProcessResult set = badgewright(job(dir / "Linked.appiconset", dir / "Linked.appiconset"));
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(typeOf(dir / "Linked.appiconset").type, S_IFLNK);
  EXPECT_NE(testing_support::readBytes(dir / "real/Set.appiconset/icon_16x16.png"),
            testing_support::readBytes(sample("AppIcon.appiconset/icon_16x16.png")));
  EXPECT_EQ(testing_support::listDirectory(dir.path()),
            (std::vector<std::string>{"Linked.appiconset", "dangling.icns", "link.icns", "real"}));
  EXPECT_EQ(testing_support::listDirectory(dir / "real"),
            (std::vector<std::string>{"App.icns", "New.icns", "Set.appiconset"}));
}

TEST(NoLoss, LinksInsideABundleOrSetAreCopiedAsLinksAndNeverWrittenThrough) {
  TempDir dir;
  fs::create_directory(dir / "shared");
  fs::copy_file(sample("App.icon/Assets/App.png"), dir / "shared/App.png");
  fs::create_directory(dir / "App.icon");
  fs::copy_file(sample("App.icon/icon.json"), dir / "App.icon/icon.json");
  ::symlink("../shared", (dir / "App.icon/Assets").c_str());
  const auto shared = tree(dir / "shared");
  const auto bundle = tree(dir / "App.icon");
  for (const std::string& output : {dir / "Out.icon", dir / "App.icon"}) {
    const ProcessResult result = badgewright(job(dir / "App.icon", output));
    EXPECT_EQ(result.status, 5) << output;
    EXPECT_EQ(result.err, "icon bundle write failed: Assets in " + dir / "App.icon" +
                              " is not a folder (a link is not followed): the badge goes only "
                              "into a real folder\n");
    EXPECT_EQ(tree(dir / "shared"), shared);
    EXPECT_EQ(tree(dir / "App.icon"), bundle);
  }
  EXPECT_EQ(testing_support::listDirectory(dir.path()),
            (std::vector<std::string>{"App.icon", "shared"}));
  // In a set, links the set does not reference are copied as links.
  copyTree(sample("AppIcon.appiconset"), dir / "Set.appiconset");
  ::symlink("../shared", (dir / "Set.appiconset/extras").c_str());
  ::symlink("../shared/App.png", (dir / "Set.appiconset/linked.png").c_str());
  const ProcessResult set = badgewright(job(dir / "Set.appiconset", dir / "Out.appiconset"));
  EXPECT_EQ(set.status, 0) << set.err;
  auto out = tree(dir / "Out.appiconset");
  EXPECT_EQ(out["extras"], "->../shared");
  EXPECT_EQ(out["linked.png"], "->../shared/App.png");
  EXPECT_EQ(tree(dir / "shared"), shared);
}

// A zombie is not alive. Without /proc (macOS) it counts as alive until reaped, which its new
// parent, the init process, does at once.
bool alive(int pid) {
  if (::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close == std::string::npos || line.size() < close + 3 || line[close + 2] != 'Z';
}

// Whether the process is gone within the time; the limit only turns a hang into a failure.
bool ends(int pid) {
  for (int i = 0; i < 1000 && alive(pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !alive(pid);
}

int pidIn(const std::string& path) {
  std::ifstream in(path);
  int pid = 0;
  in >> pid;
  return pid;
}

// A fake converter that records its process and that of a child of its own that ignores
// SIGTERM, says it has started, and never ends. Neither holds the run's standard output, which
// the test reads to its end. Runs of the test build are pointed at it (env()).
struct HungConverter {
  TempDir stage;
  Pause started{"converter"};
  HungConverter() {
    testing_support::writeText(stage / "iconutil",
                               "#!/bin/sh\n"
                               "exec >/dev/null\n"
                               "(trap '' TERM; exec sleep 1000) &\n"
                               "echo $! > '" +
                                   stage / "grandchild" +
                                   "'\n"
                                   "echo $$ > '" +
                                   stage / "child" +
                                   "'\n"
                                   "echo x > '" +
                                   started.folder() +
                                   "/reached'\n"
                                   "exec sleep 1000\n",
                               true);
  }
  // Nothing outlives the test, whatever the run did.
  ~HungConverter() {
    for (const char* name : {"child", "grandchild"})
      if (const int pid = pidIn(stage / name); pid > 0 && alive(pid)) ::kill(pid, SIGKILL);
  }
  std::string env() const { return testing_support::converterEnv(stage / "iconutil"); }
  void expectStopped() const {
    EXPECT_TRUE(ends(pidIn(stage / "child"))) << "the converter still runs";
    EXPECT_TRUE(ends(pidIn(stage / "grandchild"))) << "the converter's child still runs";
  }
};

TEST(NoLoss, AnInterruptStopsTheConverterAndLeavesNothing) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const HungConverter converter;
    TempDir dir;
    testing_support::writeText(dir / "out.icns", "precious");
    Scratch tmp;
    Started run(command(testing_support::seamedBadgewrightBinary(),
                        job(sample("App.png"), dir / "out.icns")),
                tmp.options({converter.env()}));
    ASSERT_TRUE(converter.started.reached()) << sig;
    ::kill(run.pid(), sig);
    const ProcessResult result = run.finish();
    EXPECT_EQ(result.status, 128 + sig);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(tmp.empty()) << sig;
    EXPECT_EQ(testing_support::readBytes(dir / "out.icns"),
              (std::vector<uint8_t>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(testing_support::listDirectory(dir.path()), std::vector<std::string>{"out.icns"});
    converter.expectStopped();
  }
}

TEST(NoLoss, AConverterThatNeverEndsIsStoppedAfterTheTimeLimit) {
  const HungConverter converter;
  TempDir dir;
  testing_support::writeText(dir / "out.icns", "precious");
  RunOptions limited;
  limited.env = {"BADGEWRIGHT_LIMIT_CONVERTER=1", converter.env()};
  limited.wallSeconds = 30;  // a run that waits for ever dies of SIGALRM and fails here
  const ProcessResult result = badgewright(job(sample("App.png"), dir / "out.icns"), limited,
                                           testing_support::seamedBadgewrightBinary());
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.err, "icns write failed: " + converter.stage / "iconutil" +
                            " did not finish within 1 s and was stopped\n");
  EXPECT_EQ(testing_support::listDirectory(dir.path()), std::vector<std::string>{"out.icns"});
  converter.expectStopped();
}

TEST(NoLoss, AnInterruptWhileAFolderIsBuiltLeavesTheTargetAsItWas) {
  Samples s;
  ::chmod(s.set.c_str(), 0700);
  const auto before = tree(s.set);
  const std::string catalog = s.dir / "Assets.xcassets";
  const auto listed = testing_support::listDirectory(catalog);
  const Pause install("install");
  Scratch tmp;
  Started run(command(testing_support::seamedBadgewrightBinary(), job(s.set, s.set)),
              tmp.options({install.env()}));
  ASSERT_TRUE(install.reached());
  // The copy of a private set is private from the start.
  const auto building = scratchIn(catalog);
  ASSERT_EQ(building.size(), 1u);
  struct stat st {};
  ASSERT_EQ(::stat((catalog + "/" + building[0]).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::kill(run.pid(), SIGTERM);
  EXPECT_EQ(run.finish().status, 128 + SIGTERM);
  EXPECT_EQ(tree(s.set), before);
  EXPECT_EQ(testing_support::listDirectory(catalog), listed);
  EXPECT_TRUE(tmp.empty());
  ASSERT_EQ(::stat(s.set.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(NoLoss, WhatAnotherProgramWritesToTheTargetDuringARunIsKept) {
  // Xcode or a sync client takes no lock of ours. What it adds is no business of the run; an
  // item the run replaces or makes, changed meanwhile, stops the run with everything as it was.
  const auto rewrite = [](const std::string& path) {
    // As editors write: a new file renamed over the old one.
    testing_support::writeText(path + ".tmp", "theirs");
    fs::rename(path + ".tmp", path);
  };
  const struct {
    const char* name;
    const char* output;  // relative to the catalog
    std::function<void(const std::string& set, const std::string& output)> meanwhile;
    std::string failure;  // the item the run names; empty: the run succeeds
  } cases[] = {
      {"a file added to the set", "AppIcon.appiconset",
       [&](const std::string& set, const std::string&) { rewrite(set + "/added.txt"); }, ""},
      {"a file added to a subfolder", "AppIcon.appiconset",
       [&](const std::string& set, const std::string&) { rewrite(set + "/extra/added.txt"); }, ""},
      {"a picture rewritten", "AppIcon.appiconset",
       [&](const std::string& set, const std::string&) { rewrite(set + "/icon_16x16.png"); },
       "/icon_16x16.png"},
      {"a picture made private", "AppIcon.appiconset",
       [](const std::string& set, const std::string&) {
         ::chmod((set + "/icon_16x16.png").c_str(), 0600);
       },
       "/icon_16x16.png"},
      {"the new output made as a folder", "Copy.appiconset",
       [](const std::string&, const std::string& output) { fs::create_directory(output); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Samples s;
    fs::create_directory(s.set + "/extra");
    const std::string output = s.dir / "Assets.xcassets/" + c.output;
    const Pause install("install");
    Scratch tmp;
    Started run(command(testing_support::seamedBadgewrightBinary(), job(s.set, output)),
                tmp.options({install.env()}));
    ASSERT_TRUE(install.reached());
    c.meanwhile(s.set, output);
    const auto before = tree(s.set);
    const std::optional<FileIdentity> changed =
        c.failure.empty() ? std::nullopt : std::optional(identityOf(output + c.failure));
    install.resume();
    const ProcessResult result = run.finish();
    if (!c.failure.empty()) {
      EXPECT_EQ(result.status, 5);
      EXPECT_EQ(result.err, "asset catalog write failed: could not replace " + output + c.failure +
                                ": it changed while it was rebuilt\n");
      EXPECT_EQ(tree(s.set), before);
      EXPECT_EQ(identityOf(output + c.failure), *changed);
    } else if (output != s.set) {
      // Another program's folder, empty when the run read the catalog, is its own.
      EXPECT_EQ(result.status, 5);
      EXPECT_EQ(result.err, "asset catalog write failed: could not replace " + output +
                                ": it changed while it was rebuilt\n");
      EXPECT_TRUE(fs::is_directory(output));
    } else {
      EXPECT_EQ(result.status, 0) << result.err;
      expectNothingLost(before, tree(s.set), c.name);
      EXPECT_NE(tree(s.set).at("icon_16x16.png"), before.at("icon_16x16.png"));
    }
    EXPECT_TRUE(scratchIn(s.dir / "Assets.xcassets").empty());
    EXPECT_TRUE(tmp.empty());
  }
}

TEST(NoLoss, AKilledRunsScratchIsClearedByTheNextRunOnThatTargetAndNothingElse) {
  Samples s;
  const std::string catalog = s.dir / "Assets.xcassets";
  {
    const Pause install("install");
    Scratch tmp;
    Started run(command(testing_support::seamedBadgewrightBinary(), job(s.set, s.set)),
                tmp.options({install.env()}));
    ASSERT_TRUE(install.reached());
    ::kill(run.pid(), SIGKILL);
    EXPECT_EQ(run.finish().status, 128 + SIGKILL);
  }
  const auto left = scratchIn(catalog);
  ASSERT_EQ(left.size(), 1u);
  // Left a minute ago; beside it, items that are not a killed run's scratch.
  const timespec aMinuteAgo[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (catalog + "/" + left[0]).c_str(), aMinuteAgo, 0), 0);
  const timespec anHourAhead[2] = {{::time(nullptr) + 3600, 0}, {::time(nullptr) + 3600, 0}};
  for (const char* name : {".badgewright-scratch-x", ".badgewright-scratch-future", "notes.txt"})
    testing_support::writeText(catalog + "/" + name, "not ours to remove");
  ::utimensat(AT_FDCWD, (catalog + "/.badgewright-scratch-future").c_str(), anHourAhead, 0);
  const ProcessResult result = badgewright(job(s.set, s.set));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(testing_support::listDirectory(catalog),
            (std::vector<std::string>{".badgewright-scratch-future", ".badgewright-scratch-x",
                                      "AppIcon.appiconset", "notes.txt"}));
}

// A set of `count` distinct square pictures of `edge` pixels.
void writeSet(const std::string& folder, int count, int edge) {
  fs::create_directory(folder);
  std::string contents = "{\"images\":[";
  for (int i = 0; i < count; ++i) {
    const std::string name = "icon" + std::to_string(i) + ".png";
    const auto png = platform::encodePng(
        testing_support::solidPicture(edge, edge, uint8_t(40 * i), 90, 200, 255), edge, edge);
    testing_support::writeBytes(folder + "/" + name, *png);
    contents += (i ? "," : "") + std::string("{\"filename\":\"") + name +
                "\",\"idiom\":\"universal\",\"platform\":\"ios\",\"size\":\"1024x1024\"}";
  }
  testing_support::writeText(folder + "/Contents.json", contents + "]}");
}

TEST(NoLoss, ASetIsDrawnOnePictureAtATime) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory would be counted too";
  TempDir dir;
  writeSet(dir / "One.appiconset", 1, 4096);
  writeSet(dir / "Four.appiconset", 4, 4096);
  const ProcessResult one = badgewright(job(dir / "One.appiconset", dir / "A.appiconset"));
  const ProcessResult four = badgewright(job(dir / "Four.appiconset", dir / "B.appiconset"));
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(four.status, 0) << four.err;
  EXPECT_EQ(testing_support::listDirectory(dir / "B.appiconset").size(), 5u);
  // Holding every drawn picture until the end would cost 64 MiB more for each.
  EXPECT_LT(four.peakKilobytes, one.peakKilobytes + 32 * 1024)
      << one.peakKilobytes << " kB for one picture";
}

TEST(NoLoss, LongNamesSmallStacksAndDeepFoldersWork) {
  TempDir dir;
  copyTree(sample("AppIcon.appiconset"), dir / "Set.appiconset");
  // An unreferenced folder deeper than a recursive walk should go, and a FIFO.
  std::string deep = dir / "Set.appiconset/deep";
  for (int i = 0; i < 200; ++i) deep += "/d";
  fs::create_directories(deep);
  testing_support::writeText(deep + "/leaf.txt", "leaf");
  ASSERT_EQ(::mkfifo((dir / "Set.appiconset/pipe").c_str(), 0640), 0);
  const auto before = tree(dir / "Set.appiconset");
  const std::string longIcns = dir / (std::string(245, 'x') + ".icns");
  const std::string longSet = dir / (std::string(240, 'y') + ".appiconset");
  RunOptions smallStack;
  // The sanitizers' frames are larger than the tool's own.
  smallStack.stackBytes = kSanitized ? -1 : 64 * 1024;
  const struct {
    std::string input, output;
    RunOptions options;
  } cases[] = {
      {sample("App.png"), longIcns, {}},
      {dir / "Set.appiconset", longSet, {}},
      {sample("App.png"), dir / "small-stack.icns", smallStack},
      {dir / "Set.appiconset", dir / "Set.appiconset", smallStack},
  };
  for (const auto& c : cases) {
    const ProcessResult result = badgewright(job(c.input, c.output), c.options);
    EXPECT_EQ(result.status, 0) << c.output << ": " << result.err;
    EXPECT_TRUE(fs::exists(c.output)) << c.output;
  }
  expectNothingLost(before, tree(dir / "Set.appiconset"), "in place");
  expectNothingLost(before, tree(longSet), "the long-named copy");
  EXPECT_EQ(tree(longSet).at("pipe"), "|");
  // An item that cannot be copied fails the run, and the half-built copy, deep folder and all,
  // goes.
  const std::string socketPath = dir / "Set.appiconset/z.sock";
  const int sock = bindSocket(socketPath);
  ASSERT_GE(sock, 0);
  const auto listed = testing_support::listDirectory(dir.path());
  const ProcessResult refused = badgewright(job(dir / "Set.appiconset", dir / "Out.appiconset"));
  EXPECT_EQ(refused.status, 5);
  EXPECT_EQ(refused.err, "asset catalog write failed: could not copy " + socketPath +
                             ": not a file, folder or link\n");
  EXPECT_EQ(testing_support::listDirectory(dir.path()), listed);
  ::close(sock);
}

}  // namespace

TEST(NoLoss, AFolderOutputChangesOnlyWhatItBadges) {
  TempDir dir;
  makeIcons(dir / "out/icons");
  testing_support::writeText(dir / "out/NOTES.txt", "the user's");
  const auto inputBefore = tree(dir / "out/icons");
  // Into the folder that holds the input: the input and the user's file stay.
  ProcessResult result = badgewright(job(dir / "out/icons", dir / "out"));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(tree(dir / "out/icons"), inputBefore);
  EXPECT_EQ(tree(dir / "out").at("NOTES.txt"), "the user's");
  EXPECT_NE(tree(dir / "out").at("icon.png"), inputBefore.at("icon.png"));
  // In place: the folders and every file the run does not change keep inode, time and mode.
  const std::string icons = dir / "out/icons";
  // A folder's time tells when an entry in it last changed, which the run does.
  const auto kept = [&] {
    std::map<std::string, FileIdentity> ids;
    for (const char* name : {"", "/sub", "/Info.plist", "/sub/notes.txt"}) {
      ids[name] = identityOf(icons + name);
      if (S_ISDIR(ids[name].mode)) ids[name].modified = 0;
    }
    return ids;
  };
  const auto keptBefore = kept();
  result = badgewright(job(icons, icons));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(kept(), keptBefore);
  EXPECT_NE(tree(icons).at("icon.png"), inputBefore.at("icon.png"));
  EXPECT_NE(tree(icons).at("sub/32x32.png"), inputBefore.at("sub/32x32.png"));
  // An output inside its input is not copied into itself.
  result = badgewright(job(icons, icons + "/badged"));
  ASSERT_EQ(result.status, 0) << result.err.substr(0, 300);
  EXPECT_TRUE(fs::is_regular_file(icons + "/badged/icon.png"));
  EXPECT_FALSE(fs::exists(icons + "/badged/badged"));
}

TEST(NoLoss, NothingIsWrittenThroughALinkThatBecameAnIconDuringTheRun) {
  TempDir dir;
  makeIcons(dir / "icons");
  testing_support::putFile(dir / "victim.png", squarePng(48));
  ASSERT_EQ(::mkdir((dir / "RealSet.appiconset").c_str(), 0755), 0);
  copyTree(sample("AppIcon.appiconset"), dir / "icons/Set.appiconset");
  fs::create_symlink("../victim.png", dir / "icons/link.png");
  fs::create_symlink("../RealSet.appiconset", dir / "icons/Linked.appiconset");
  copyTree(sample("AppIcon.appiconset"), dir / "RealSet.appiconset/inner");
  const auto victim = testing_support::readBytes(dir / "victim.png");
  const auto realSet = tree(dir / "RealSet.appiconset");
  const Pause copied("copied");
  Scratch tmp;
  Started run(
      command(testing_support::seamedBadgewrightBinary(), job(dir / "icons", dir / "icons")),
      tmp.options({copied.env()}));
  ASSERT_TRUE(copied.reached());
  // Another program puts real icons where the links were.
  fs::remove(dir / "icons/link.png");
  testing_support::putFile(dir / "icons/link.png", squarePng(48));
  fs::remove(dir / "icons/Linked.appiconset");
  copyTree(sample("AppIcon.appiconset"), dir / "icons/Linked.appiconset");
  copied.resume();
  const ProcessResult result = run.finish();
  EXPECT_EQ(testing_support::readBytes(dir / "victim.png"), victim);
  EXPECT_EQ(tree(dir / "RealSet.appiconset"), realSet);
  // What the other program wrote is kept or refused, never overwritten unseen.
  if (result.status == 0) {
    EXPECT_EQ(testing_support::readBytes(dir / "icons/link.png"), squarePng(48));
  } else {
    EXPECT_EQ(result.status, 5) << result.err;
  }
  EXPECT_TRUE(tmp.empty());
  EXPECT_EQ(scratchIn(dir.path()), std::vector<std::string>{});
  EXPECT_EQ(scratchIn(dir / "icons"), std::vector<std::string>{});
}

TEST(NoLoss, ATransactionCutShortIsUndoneOrFinishedByTheNextRun) {
  // Stopped (as by SIGKILL or a power cut) after each step of putting a badged set in place,
  // and once after the transaction was committed: the next run into the same folder leaves the
  // set all-old or all-new, and no scratch.
  Samples s;
  const std::string catalog = s.dir / "Assets.xcassets";
  const std::string pristine = s.dir / "pristine";
  copyTree(s.set, pristine);
  const auto old = tree(s.set);
  Samples fresh;
  ASSERT_EQ(badgewright(job(fresh.set, fresh.set)).status, 0);
  const auto badged = tree(fresh.set);
  int undone = 0, finished = 0;
  for (int stop = 1; stop < 100; ++stop) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop));
    fs::remove_all(s.set);
    copyTree(pristine, s.set);
    RunOptions stopped;
    stopped.env = {"BADGEWRIGHT_STOP=transaction:" + std::to_string(stop)};
    // Killed with its workspace beside the set, for the next run to clear.
    const ProcessResult killed =
        badgewright(job(s.set, s.set), stopped, testing_support::seamedBadgewrightBinary(),
                    ScratchCheck::kTemporaryDirectoryOnly);
    if (killed.status == 0) {  // past the last step
      EXPECT_EQ(tree(s.set), badged);
      break;
    }
    ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    ASSERT_EQ(scratchIn(catalog).size(), 1u);
    // The killed run's workspace is older than the next run.
    const timespec aMinuteAgo[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ::utimensat(AT_FDCWD, (catalog + "/" + scratchIn(catalog)[0]).c_str(), aMinuteAgo, 0);
    const ProcessResult next = badgewright(job(sample("App.png"), catalog + "/other.icns"));
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(scratchIn(catalog).empty());
    fs::remove(catalog + "/other.icns");
    const auto now = tree(s.set);
    if (now == old) {
      ++undone;
    } else {
      EXPECT_EQ(now, badged);
      ++finished;
    }
  }
  EXPECT_GE(undone, 10);   // a step for each of the ten pictures, at least
  EXPECT_EQ(finished, 1);  // stopped after the commit
}

TEST(NoLoss, AKilledRunIsSettledAtOnceAndNeverOverWhatAnotherProgramWroteSince) {
  Samples s;
  const std::string catalog = s.dir / "Assets.xcassets";
  RunOptions stopped;
  stopped.env = {"BADGEWRIGHT_STOP=transaction:2"};
  // Killed with its workspace beside the set, for the next run to clear.
  const ProcessResult killed =
      badgewright(job(s.set, s.set), stopped, testing_support::seamedBadgewrightBinary(),
                  ScratchCheck::kTemporaryDirectoryOnly);
  ASSERT_EQ(killed.status, 128 + SIGKILL);
  // Another program writes every picture, the one the killed run had put in place too; the next
  // run comes within the same second.
  for (const auto& [name, content] : tree(s.set))
    if (name.ends_with(".png")) {
      testing_support::writeText(s.set + "/theirs.tmp", "theirs");
      fs::rename(s.set + "/theirs.tmp", s.set + "/" + name);
    }
  const auto theirs = tree(s.set);
  const ProcessResult next = badgewright(job(sample("App.png"), catalog + "/other.icns"));
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(scratchIn(catalog).empty());
  EXPECT_EQ(tree(s.set), theirs);
}

TEST(NoLoss, AnEditInPlaceKeepsOwnersAndModesAsAUserExpects) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root writes files it does not own";
  // A shared bundle of user 65534, its Assets folder set-group-ID for group 65533.
  TempDir dir;
  const std::string bundle = dir / "App.icon";
  copyTree(sample("App.icon"), bundle);
  for (const auto& e : fs::recursive_directory_iterator(bundle))
    ::lchown(e.path().c_str(), 65534, 65534);
  ::chown(bundle.c_str(), 65534, 65534);
  ::chown((bundle + "/Assets").c_str(), 65534, 65533);
  ::chmod((bundle + "/Assets").c_str(), 02775);
  ::chmod((bundle + "/icon.json").c_str(), 0640);
  const auto assetsBefore = identityOf(bundle + "/Assets");
  const ProcessResult result = badgewright(job(bundle, bundle));
  ASSERT_EQ(result.status, 0) << result.err;
  // Replaced: its owner, group and mode.
  const FileIdentity json = identityOf(bundle + "/icon.json");
  EXPECT_EQ(json.owner, 65534u);
  EXPECT_EQ(json.group, 65534u);
  EXPECT_EQ(json.mode & 07777, 0640u);
  // New: the folder's owner and its set-group-ID group; the folder itself as it was.
  const FileIdentity badge = identityOf(bundle + "/Assets/badgewright-badge.png");
  EXPECT_EQ(badge.owner, 65534u);
  EXPECT_EQ(badge.group, 65533u);
  EXPECT_EQ(identityOf(bundle + "/Assets").inode, assetsBefore.inode);
  EXPECT_EQ(identityOf(bundle + "/Assets").mode, assetsBefore.mode);
  EXPECT_EQ(identityOf(bundle).owner, 65534u);
}

TEST(NoLoss, AReadOnlySubfolderIsWrittenAsItsOwnerCould) {
  const bool root = ::geteuid() == 0;
  const testing_support::UnprivilegedStage stage;
  if (const std::string reason = stage.unreachableReason(); root && !reason.empty())
    GTEST_SKIP() << reason;
  TempDir open;
  ::chmod(open.path().c_str(), 0755);
  const std::string parent = open / "app";
  const std::string icons = parent + "/icons";
  makeIcons(icons);
  if (root)
    for (const auto& e : fs::recursive_directory_iterator(parent))
      ::lchown(e.path().c_str(), 65534, 65534);
  if (root) ::chown(parent.c_str(), 65534, 65534);
  ::chmod((icons + "/sub").c_str(), 0555);
  const auto before = tree(icons);
  RunOptions unprivileged;
  unprivileged.asNobody = true;
  const ProcessResult result =
      badgewright(job(icons, icons), unprivileged,
                  root ? stage.badgewright() : testing_support::badgewrightBinary());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(tree(icons).at("sub/32x32.png"), before.at("sub/32x32.png"));
  EXPECT_EQ(identityOf(icons + "/sub").mode & 07777, 0555u);
  ::chmod((icons + "/sub").c_str(), 0755);
}

TEST(NoLoss, DeepFoldersAndFailedOverlaysLeaveNothingBehind) {
  TempDir dir;
  // A plain folder 150 levels deep, badged on a small stack.
  std::string deep = dir / "icons";
  for (int i = 0; i < 150; ++i) deep += "/d";
  testing_support::putFile(deep + "/icon.png", squarePng(32));
  RunOptions smallStack;
  smallStack.stackBytes = kSanitized ? -1 : 64 * 1024;
  ProcessResult result = badgewright(job(dir / "icons", dir / "icons"), smallStack);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(testing_support::readBytes(deep + "/icon.png"), squarePng(32));
  // A failed run into a build type's resources that were not there takes away the folders it
  // made for them, and its message names the user's file.
  const std::string res = dir / "app/src/main/res";
  testing_support::putFile(res + "/mipmap-hdpi/ic_launcher.png", squarePng(72));
  std::vector<uint8_t> broken = squarePng(48);
  broken.resize(broken.size() - 20);
  testing_support::putFile(res + "/mipmap-mdpi/ic_launcher.png", broken);
  result = badgewright(job(res, dir / "app/src/debug/res"));
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "could not load input: " + res + "/mipmap-mdpi/ic_launcher.png\n");
  EXPECT_FALSE(fs::exists(dir / "app/src/debug"));
}
