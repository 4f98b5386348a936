#include "platform/os/interrupts.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/os/folder_replace.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// A run holds a few scratch items at once: the scratch directory, a folder built beside its
// target, a converter's file.
constexpr int kSlots = 8;
std::atomic<const char*> registered[kSlots];
std::atomic<pid_t> child{0};
// Workers (platform/os/worker.h) beside the converter.
constexpr int kChildSlots = 4;
std::atomic<pid_t> children[kChildSlots];
// How long a stopped child gets to remove its own scratch before it is killed.
constexpr int kChildGraceMs = 2000;

// The thread that installed the handlers: ours, the one that holds interrupts off where a step
// must not be cut. Threads that libraries start (librsvg's, GLib's) have them open.
pthread_t ownThread;

// Only async-signal-safe calls from here on: the run was cut anywhere.
void onInterrupt(int signal) {
  // Taken by a library's thread: passed to ours, which handles it at once or, while it holds
  // interrupts off, when it lets them through.
  if (!pthread_equal(pthread_self(), ownThread)) {
    pthread_kill(ownThread, signal);
    return;
  }
  if (const pid_t pid = child.load(); pid > 0) stopChildGroup(pid);
  for (std::atomic<pid_t>& slot : children)
    if (const pid_t pid = slot.load(); pid > 0) stopChildGroup(pid);
  for (std::atomic<const char*>& slot : registered)
    if (const char* path = slot.load()) removeTreeWithoutAllocating(path);
  ::_exit(128 + signal);
}

}  // namespace

void installInterruptHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  ownThread = pthread_self();
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  for (int s : kSignals) {
    struct sigaction previous {};
    // Ignored by whoever started us (nohup, a background job): that choice stands.
    if (::sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

RemoveOnInterrupt::RemoveOnInterrupt(const char* path) : slot_(-1) {
  for (int i = 0; i < kSlots && slot_ < 0; ++i) {
    const char* expected = nullptr;
    if (registered[i].compare_exchange_strong(expected, path)) slot_ = i;
  }
}

void RemoveOnInterrupt::cancel() {
  if (slot_ >= 0) registered[slot_].store(nullptr);
  slot_ = -1;
}

StopOnInterrupt::StopOnInterrupt(int64_t processGroup) : slot_(-1) {
  for (int i = 0; i < kChildSlots && slot_ < 0; ++i) {
    pid_t expected = 0;
    if (children[i].compare_exchange_strong(expected, static_cast<pid_t>(processGroup))) slot_ = i;
  }
}

void StopOnInterrupt::cancel() {
  if (slot_ >= 0) children[slot_].store(0);
  slot_ = -1;
}

InterruptsDeferred::InterruptsDeferred() {
  sigset_t set, old;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  ::sigprocmask(SIG_BLOCK, &set, &old);
  for (int i = 0; i < 3; ++i)
    if (sigismember(&old, kSignals[i]) == 1) wasHeld_ |= 1u << i;
}

InterruptsDeferred::~InterruptsDeferred() {
  sigset_t set;
  sigemptyset(&set);
  for (int i = 0; i < 3; ++i)
    if (!(wasHeld_ & (1u << i))) sigaddset(&set, kSignals[i]);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void setInterruptChild(int64_t processGroup) { child.store(static_cast<pid_t>(processGroup)); }

void stopChildGroup(int64_t processGroup) {
  const auto pid = static_cast<pid_t>(processGroup);
  ::kill(-pid, SIGTERM);
  // The child is left unreaped until the end, so that its process group's number stays its own
  // for the SIGKILL that ends whatever of the group ignored SIGTERM.
  const timespec step{0, 10'000'000};
  for (int waited = 0; waited < kChildGraceMs; waited += 10) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid == pid)
      break;
    ::nanosleep(&step, nullptr);
  }
  ::kill(-pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace platform
