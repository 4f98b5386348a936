#include "platform/os/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(ForEachInParallel, CallsEveryPieceOnceWhateverTheThreads) {
  for (size_t threads : {size_t{1}, size_t{2}, size_t{8}, size_t{100}}) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{50}}) {
      std::vector<std::atomic<int>> calls(count);
      platform::forEachInParallel(count, threads, [&](size_t i) { ++calls[i]; });
      for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(calls[i].load(), 1) << threads << " threads, piece " << i << " of " << count;
    }
  }
}

// A piece that shares out work of its own waits for it while the caller waits for the piece, and
// the tasks each call posts can outlive it in the queue: every piece still runs once, and no
// task left behind touches a call that has returned (the sanitizer build reports it).
TEST(ForEachInParallel, APieceMayShareOutWorkOfItsOwn) {
  for (int round = 0; round < 20; ++round) {
    std::vector<std::atomic<int>> calls(4 * 16);
    platform::forEachInParallel(4, 4, [&](size_t outer) {
      platform::forEachInParallel(16, 4, [&](size_t inner) { ++calls[outer * 16 + inner]; });
    });
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].load(), 1) << i;
  }
}

TEST(RunBeside, RunsOnePartOnAThreadOfItsOwnAndReturnsWhenBothHave) {
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id besideOn, hereOn;
  std::atomic<bool> besideDone{false};
  platform::runBeside(
      [&] {
        besideOn = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        besideDone = true;
      },
      [&] { hereOn = std::this_thread::get_id(); });
  EXPECT_TRUE(besideDone);
  EXPECT_EQ(hereOn, caller);
  EXPECT_NE(besideOn, caller);
}

TEST(TaskQueue, WithoutHelpersTasksRunInOrderOnTheWaitingThread) {
  platform::TaskQueue queue(0);
  std::vector<int> ran;
  for (int i = 0; i < 5; ++i) queue.post([&ran, i] { ran.push_back(i); });
  EXPECT_TRUE(ran.empty());
  queue.helpUntil([&] { return ran.size() >= 3; });
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  queue.helpUntil([&] { return ran.size() == 5; });
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(TaskQueue, HelpersAndTheWaiterRunEveryTaskOnce) {
  for (size_t helpers : {size_t{1}, size_t{3}}) {
    platform::TaskQueue queue(helpers);
    std::vector<std::atomic<int>> calls(200);
    std::atomic<size_t> done{0};
    for (size_t i = 0; i < calls.size(); ++i)
      queue.post([&, i] {
        ++calls[i];
        ++done;
      });
    queue.helpUntil([&] { return done == calls.size(); });
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].load(), 1) << i;
  }
}

TEST(TaskQueue, TasksStillQueuedAtTheEndAreDropped) {
  int ran = 0;
  {
    platform::TaskQueue queue(0);
    queue.post([&ran] { ++ran; });
  }
  EXPECT_EQ(ran, 0);
}

}  // namespace
