#include "platform/os/interrupts.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/test_support.h"

namespace {

// In a child process: an interrupt that a thread of its own (as a library starts them) takes
// while our thread holds interrupts off must wait for our thread, then end the run as any
// interrupt does, removing what was registered.
TEST(Interrupts, OneTakenByAnotherThreadWaitsForOursToLetItThrough) {
  testing_support::TempDir dir;
  const std::string scratch = dir / "scratch";
  testing_support::writeText(scratch, "x");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(ready[0]);
    platform::installInterruptHandlers();
    const platform::RemoveOnInterrupt removed(scratch.c_str());
    // Started before interrupts are held off, so with them open, as a library's pool is.
    std::atomic<bool> go{false};
    std::thread library([&go] {
      while (!go.load()) std::this_thread::yield();
      ::pthread_kill(::pthread_self(), SIGTERM);
    });
    {
      const platform::InterruptsDeferred held;
      go.store(true);
      library.join();
      // Still here, and the scratch still there, while interrupts are held off.
      const char state = ::access(scratch.c_str(), F_OK) == 0 ? 'h' : 'x';
      [[maybe_unused]] const ssize_t n = ::write(ready[1], &state, 1);
    }
    ::pause();
    std::_Exit(0);
  }
  ::close(ready[1]);
  char state = 0;
  EXPECT_EQ(::read(ready[0], &state, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(state, 'h');
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_FALSE(testing_support::exists(scratch));
}

}  // namespace
