/*
 * Runs a copy of the running executable as a worker: start spawns it with one socket end on its
 * standard input and output and a pipe on its standard error, then sends the limits before
 * anything else. In the child, enterWorker reads and applies them. In the parent, a failed send or
 * receive calls stop, which reaps the worker and sets ending_ from its wait status, processor time
 * and the tail of its standard error.
 */
#include "platform/os/worker.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/os/handle.h"
#include "platform/os/interrupts.h"
#include "platform/os/posix_error.h"

extern char** environ;

namespace platform {
namespace {

// What is kept of a worker's standard error: its last bytes, where a dying library says why.
constexpr size_t kKeptErrorBytes = 4096;
// How long a worker whose socket closed gets to exit by itself before it is killed.
constexpr int kExitGraceMs = 2000;

// The limits as they travel to the worker.
struct LimitsMessage {
  // Checked by enterWorker, so a process whose standard input holds other bytes returns false
  // there.
  uint32_t magic;
  int32_t cpuSeconds;
  uint64_t addressSpaceBytes;
};
constexpr uint32_t kMagic = 0x62775772;  // "bwWr"
#ifdef MSG_NOSIGNAL
// A send to a worker that has exited then fails with EPIPE instead of raising SIGPIPE.
constexpr int kNoSignal = MSG_NOSIGNAL;
#else
constexpr int kNoSignal = 0;  // macOS: the run ignores SIGPIPE (prepareProcess)
#endif

#ifdef __linux__
// The address space the process has mapped, from /proc/self/statm (in pages).
uint64_t mappedBytes() {
  // The first field of statm is the total size in pages, e.g. 50000 pages of 4096 bytes give
  // 204800000; 0 when unreadable.
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long long pages = 0;
  const int read = std::fscanf(statm, "%llu", &pages);
  std::fclose(statm);
  return read == 1 ? pages * uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
}
#else
uint64_t mappedBytes() { return 0; }
#endif

}  // namespace

// Behind a pointer so a move hands it on; stop and the destructor delete it after reaping, and it
// is null when allocation failed.
struct Worker::Registration {
  explicit Registration(pid_t pid) : stop(pid) {}
  StopOnInterrupt stop;
};

Result<Worker> Worker::start(const std::string& name, const WorkerLimits& limits) {
#ifdef __linux__
  // The very file this process runs, even when its path was replaced or removed meanwhile.
  const std::optional<std::string> executable = std::string("/proc/self/exe");
#else
  const std::optional<std::string> executable = executablePath();
#endif
  if (!executable) return IconError{"posix", ENOENT, "could not find the running executable"};
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
    return posixError(errno, "could not create a socket");
  Fd ours(pair[0]), theirs(pair[1]);
  int errorPipe[2];
  if (::pipe(errorPipe) != 0) return posixError(errno, "could not create a pipe");
  Fd errorRead(errorPipe[0]), errorWrite(errorPipe[1]);
  // None of them may leak into the worker beyond the dup2 onto its standard streams.
  for (int fd : {pair[0], pair[1], errorPipe[0], errorPipe[1]}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  if (const int failed = posix_spawn_file_actions_init(&actions))
    return posixError(failed, "could not start a worker");
  const Handle<posix_spawn_file_actions_t, posix_spawn_file_actions_destroy> actionsOwner(&actions);
  posix_spawnattr_t attributes;
  if (const int failed = posix_spawnattr_init(&attributes))
    return posixError(failed, "could not start a worker");
  const Handle<posix_spawnattr_t, posix_spawnattr_destroy> attributesOwner(&attributes);
  // none unblocks every signal in the worker; defaults resets the listed ones to their default
  // action, in case the run ignores or catches them.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Ended by the signals the run sends or its limits raise, whatever the run inherited.
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGXCPU}) sigaddset(&defaults, s);
  // One socket end serves as both standard input and output. Each step runs only after the one
  // before succeeded, so spawned keeps the first error number.
  int spawned = posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDIN_FILENO);
  if (spawned == 0)
    spawned = posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDOUT_FILENO);
  if (spawned == 0)
    spawned = posix_spawn_file_actions_adddup2(&actions, errorWrite.get(), STDERR_FILENO);
  if (spawned == 0)
    spawned = posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Group 0 makes the worker lead a new group whose id is its pid, which kill(-pid_) in stop and
  // the destructor relies on.
  if (spawned == 0) spawned = posix_spawnattr_setpgroup(&attributes, 0);
  if (spawned == 0) spawned = posix_spawnattr_setsigmask(&attributes, &none);
  if (spawned == 0) spawned = posix_spawnattr_setsigdefault(&attributes, &defaults);
  char* argv[] = {const_cast<char*>(name.c_str()), nullptr};
  Worker worker;
  worker.limits_ = limits;
  pid_t pid = -1;
  {
    // An interrupt between the start and the registration would leave the worker running.
    const InterruptsDeferred deferred;
    if (spawned == 0)
      spawned = ::posix_spawn(&pid, executable->c_str(), &actions, &attributes, argv, environ);
    if (spawned == 0) {
      worker.pid_ = pid;
      // nothrow: an allocation failure leaves registration_ null and the worker unregistered
      // instead of throwing while interrupts are deferred.
      worker.registration_ = new (std::nothrow) Registration(pid);
    }
  }
  if (spawned != 0) return posixError(spawned, "could not start " + *executable);
  worker.socket_ = ours.release();
  worker.standardError_ = errorRead.release();
  const LimitsMessage message{kMagic, limits.cpuSeconds, limits.addressSpaceBytes};
  if (!worker.send({reinterpret_cast<const uint8_t*>(&message), sizeof message}))
    return IconError{"posix", EPIPE, "the worker ended as it started"};
  return worker;
}

Worker::Worker(Worker&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      socket_(std::exchange(other.socket_, -1)),
      standardError_(std::exchange(other.standardError_, -1)),
      limits_(other.limits_),
      waitedMs_(other.waitedMs_),
      errorTail_(std::move(other.errorTail_)),
      ending_(std::move(other.ending_)),
      registration_(std::exchange(other.registration_, nullptr)) {}

// Closes the socket first, then kills the whole group and reaps the worker, retrying waitpid on
// EINTR so no zombie is left.
Worker::~Worker() {
  if (socket_ >= 0) ::close(socket_);
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  delete registration_;
  if (standardError_ >= 0) ::close(standardError_);
}

// Waits up to waitMs only for the first chunk, then 0, so it returns once the pipe is empty; end
// of file or an error closes it and sets -1.
void Worker::drainStandardError(int waitMs) {
  if (standardError_ < 0) return;
  char buffer[4096];
  pollfd readable{standardError_, POLLIN, 0};
  while (::poll(&readable, 1, waitMs) > 0) {
    const ssize_t n = ::read(standardError_, buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      ::close(standardError_);
      standardError_ = -1;
      return;
    }
    errorTail_.append(buffer, size_t(n));
    // Only the last 4096 bytes stay: 3000 kept plus 2000 read make 5000, and the first 904 are
    // erased.
    if (errorTail_.size() > kKeptErrorBytes)
      errorTail_.erase(0, errorTail_.size() - kKeptErrorBytes);
    waitMs = 0;
  }
}

// Unless timedOut, checks every 10 ms, about 200 times, for the worker to exit by itself;
// otherwise kills its group and waits for it.
void Worker::stop(bool timedOut) {
  if (pid_ <= 0) return;
  int status = 0;
  rusage usage{};
  pid_t done = 0;
  if (!timedOut)
    for (int waited = 0; waited < kExitGraceMs; waited += 10) {
      done = ::wait4(pid_, &status, WNOHANG, &usage);
      // done stays 0 while the worker runs; a reaped worker or an error other than EINTR ends the
      // wait.
      if (done != 0 && !(done < 0 && errno == EINTR)) break;
      ::usleep(10'000);
    }
  if (done <= 0) {
    ::kill(-pid_, SIGKILL);
    while ((done = ::wait4(pid_, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  delete registration_;
  registration_ = nullptr;
  drainStandardError(100);
  // The last line it wrote, without GLib's decoration of process names and levels.
  std::string line = errorTail_;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // Keeps what follows the last newline: "warning\nout of memory\n" becomes "out of memory".
  line = line.substr(line.rfind('\n') == std::string::npos ? 0 : line.rfind('\n') + 1);
  const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  const bool signalled = done > 0 && WIFSIGNALED(status);
  // The first match decides: the wall-clock limit; SIGXCPU, or SIGKILL after at least the allowed
  // processor time, the hard limit lying a second past the soft; any "alloc" in the tail; else the
  // last line or the signal number.
  if (timedOut)
    ending_ = {WorkerEnd::kWallTime, ""};
  else if (signalled && (WTERMSIG(status) == SIGXCPU ||
                         (WTERMSIG(status) == SIGKILL && cpu >= limits_.cpuSeconds)))
    ending_ = {WorkerEnd::kProcessorTime, ""};
  else if (errorTail_.find("alloc") != std::string::npos)
    ending_ = {WorkerEnd::kMemory, line};
  else
    ending_ = {WorkerEnd::kOther,
               line.empty() && signalled ? "signal " + std::to_string(WTERMSIG(status)) : line};
}

// Loops over partial sends; a zero or failed send stops the worker with its grace period. Returns
// false at once when it has already ended.
bool Worker::send(std::span<const uint8_t> bytes) {
  while (pid_ > 0 && !bytes.empty()) {
    const ssize_t n = ::send(socket_, bytes.data(), bytes.size(), kNoSignal);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      stop(false);
      return false;
    }
    bytes = bytes.subspan(size_t(n));
  }
  return pid_ > 0;
}

bool Worker::receive(std::span<uint8_t> into) {
  using Clock = std::chrono::steady_clock;
  while (pid_ > 0 && !into.empty()) {
    // waitedMs_ adds up across all receives, so wallSeconds 30 gives 30000 ms for every reply
    // together.
    const int64_t left = int64_t(limits_.wallSeconds) * 1000 - waitedMs_;
    if (left <= 0) {
      stop(true);
      return false;
    }
    pollfd fds[2] = {{socket_, POLLIN, 0}, {standardError_, POLLIN, 0}};
    const auto before = Clock::now();
    // Each poll waits at most a second; watching standard error too drains it meanwhile, so a
    // worker writing much there does not block on a full pipe.
    const int ready = ::poll(fds, standardError_ >= 0 ? 2 : 1, int(std::min<int64_t>(left, 1000)));
    waitedMs_ +=
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();
    if (ready < 0 && errno != EINTR) {
      stop(false);
      return false;
    }
    if (ready <= 0) continue;
    if (standardError_ >= 0 && fds[1].revents) drainStandardError(0);
    if (!fds[0].revents) continue;
    const ssize_t n = ::read(socket_, into.data(), into.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      stop(false);
      return false;
    }
    into = into.subspan(size_t(n));
  }
  return pid_ > 0;
}

bool readFromParent(std::span<uint8_t> into) {
  while (!into.empty()) {
    const ssize_t n = ::read(STDIN_FILENO, into.data(), into.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into = into.subspan(size_t(n));
  }
  return true;
}

bool writeToParent(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(size_t(n));
  }
  return true;
}

bool enterWorker() {
#ifdef __linux__
  // Ends with its parent, however that ends.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  LimitsMessage limits{};
  if (!readFromParent({reinterpret_cast<uint8_t*>(&limits), sizeof limits}) ||
      limits.magic != kMagic)
    return false;
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  // SIGXCPU at the limit, SIGKILL a second later should it be caught.
  rlimit cpu{};
  if (limits.cpuSeconds > 0 && ::getrlimit(RLIMIT_CPU, &cpu) == 0) {
    const auto soft = rlim_t(limits.cpuSeconds);
    // A hard limit cannot be raised without privilege, so the pair is set only when the hard limit
    // is infinite or at least soft + 1: 60 gives soft 60, hard 61.
    if (cpu.rlim_max == RLIM_INFINITY || soft + 1 <= cpu.rlim_max) {
      cpu = {soft, soft + 1};
      ::setrlimit(RLIMIT_CPU, &cpu);
    }
  }
  // Counted from what is mapped now: the executable and its libraries, and the reservations
  // of the sanitizers in a sanitized build. A limit inherited from the run stays when lower.
  rlimit space{};
  if (limits.addressSpaceBytes > 0 && ::getrlimit(RLIMIT_AS, &space) == 0) {
    // Example: 200 MB mapped and 1 GB allowed set the soft limit near 1.2 GB; a lower soft limit
    // already in place is kept.
    const rlim_t wanted = rlim_t(mappedBytes() + limits.addressSpaceBytes);
    if (space.rlim_cur == RLIM_INFINITY || wanted < space.rlim_cur) {
      space.rlim_cur = wanted;
      ::setrlimit(RLIMIT_AS, &space);
    }
  }
  return true;
}

}  // namespace platform
