#include "platform/os/parallel.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <new>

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
  // The pieces go to the process's helpers, which are started once: a thread started for each
  // call may wait milliseconds for a core of its own, and the caller does every piece by then.
  // A drain task still queued when the caller returns finds no piece left and touches nothing
  // of the caller's; `work` is read only for a piece claimed, and every piece is claimed and
  // done before the caller returns.
  struct Job {
    const std::function<void(size_t)>* work;
    size_t count;
    std::atomic<size_t> next{0}, done{0};
  };
  std::shared_ptr<Job> job;
  try {
    job = std::make_shared<Job>();
  } catch (const std::bad_alloc&) {
    for (size_t i = 0; i < count; ++i) work(i);
    return;
  }
  job->work = &work;
  job->count = count;
  const auto drain = [job] {
    for (size_t i; (i = job->next.fetch_add(1)) < job->count;) {
      (*job->work)(i);
      ++job->done;
    }
  };
  TaskQueue& queue = TaskQueue::shared();
  const size_t most = std::min({threads, count, queue.helperCount() + 1});
  try {
    for (size_t t = 1; t < most; ++t) queue.post(drain);
  } catch (const std::bad_alloc&) {
  }
  drain();
  // While a helper finishes its piece this thread runs what else is queued, so that a piece
  // which itself waits on queued work cannot wait on a thread that waits on it.
  queue.helpUntil([&] { return job->done == count; });
}

void runBeside(const std::function<void()>& beside, const std::function<void()>& here) {
  std::vector<std::thread> thread;
  startBlockingSignals(thread, 1, beside);
  here();
  if (thread.empty())
    beside();
  else
    thread.front().join();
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

size_t TaskQueue::helperCount() const { return wanted_; }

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
