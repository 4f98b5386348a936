#include "platform/os/parallel.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <exception>

namespace platform {
namespace {

// Starts threads with every signal blocked, so that they inherit that mask: an interrupt is
// handled on the main thread, where the run holds it off while it replaces files. A thread that
// cannot start leaves its work to the others.
void startBlockingSignals(std::vector<std::thread>& threads, size_t count,
                          const std::function<void()>& body) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    threads.reserve(threads.size() + count);
    for (size_t t = 0; t < count; ++t) threads.emplace_back(body);
  } catch (const std::exception&) {
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

void forEachInParallel(size_t count, size_t threads, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  const auto drain = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  std::vector<std::thread> helpers;
  if (threads > 1 && count > 1) startBlockingSignals(helpers, std::min(threads, count) - 1, drain);
  drain();
  for (std::thread& helper : helpers) helper.join();
}

size_t hardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

TaskQueue::TaskQueue(size_t helpers) : wanted_(helpers) {}

TaskQueue::~TaskQueue() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

TaskQueue& TaskQueue::shared() {
  static TaskQueue queue(hardwareThreads() - 1);
  return queue;
}

void TaskQueue::startHelpers() {
  started_ = true;
  startBlockingSignals(helpers_, wanted_, [this] { helperLoop(); });
}

void TaskQueue::post(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    if (!started_) startHelpers();
    queue_.push_back(std::move(task));
  }
  changed_.notify_all();
}

void TaskQueue::runFront(std::unique_lock<std::mutex>& lock) {
  std::function<void()> task = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  task();
  lock.lock();
  // Whoever waits on this task's work checks again.
  changed_.notify_all();
}

void TaskQueue::helperLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    runFront(lock);
  }
}

void TaskQueue::helpUntil(const std::function<bool()>& done) {
  std::unique_lock lock(mutex_);
  while (!done()) {
    if (queue_.empty())
      changed_.wait(lock);
    else
      runFront(lock);
  }
}

}  // namespace platform
