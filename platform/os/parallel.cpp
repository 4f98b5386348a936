#include "platform/os/parallel.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace platform {

void forEachInParallel(size_t count, size_t threads, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  const auto drain = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  std::vector<std::thread> helpers;
  if (threads > 1 && count > 1) {
    // The helpers take no signals: an interrupt is handled on the main thread, where the run
    // holds it off while it replaces files.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    try {
      helpers.reserve(std::min(threads, count) - 1);
      for (size_t t = 1; t < threads && t < count; ++t) helpers.emplace_back(drain);
    } catch (const std::exception&) {
      // Fewer helpers, or none: the pieces left go to the threads there are.
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  drain();
  for (std::thread& helper : helpers) helper.join();
}

size_t hardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace platform
