#include "platform/os/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
