#pragma once
// Independent pieces of work spread over the machine's cores.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Calls work(0) .. work(count - 1), each once, in no set order and some at the same time, on
// the caller's thread and up to `threads - 1` of the shared queue's helpers; returns when all
// have returned, having run other queued tasks meanwhile. work must not throw. Where no helper
// is free, the caller's thread does every piece.
void forEachInParallel(size_t count, size_t threads, const std::function<void(size_t)>& work);

// Calls `beside` on a thread of its own while the caller's thread calls `here`, and returns when
// both have returned: for work of which one part waits on storage, so that the shared helpers
// stay free for the other. Neither may throw. Where no thread can be started, `beside` is called
// after `here`, on the caller's thread.
void runBeside(const std::function<void()>& beside, const std::function<void()>& here);

// How many pieces of work the machine can run at once, at least 1.
size_t hardwareThreads();

// Tasks start in the order posted; they run on helper threads, so that work goes on while the
// poster does other things, and on any thread waiting in helpUntil. Tasks must not throw. The
// helpers take no signals, and tasks still queued when the queue is destroyed are dropped.
class TaskQueue {
 public:
  // `helpers` threads, started on the first post; where none can be started, tasks run only
  // in helpUntil.
  explicit TaskQueue(size_t helpers);
  ~TaskQueue();
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // The process's queue, with a helper for every core but the caller's.
  static TaskQueue& shared();

  // How many helper threads the queue asks for when started; fewer run where a thread cannot
  // start, and what none takes then runs in helpUntil.
  size_t helperCount() const;

  // Throws std::bad_alloc when memory runs out; the task is then not queued.
  void post(std::function<void()> task);
  // Runs queued tasks on this thread until done() holds, sleeping while none is queued. done is
  // called under the queue's lock, after each task on any thread returns, so it sees what the
  // task did.
  void helpUntil(const std::function<bool()>& done);

 private:
  void startHelpers();
  void helperLoop();
  // Runs the front task with the lock let go, and tells the waiters when it has returned.
  void runFront(std::unique_lock<std::mutex>& lock);
  size_t wanted_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> helpers_;
  bool started_ = false, stopping_ = false;
};

}  // namespace platform
