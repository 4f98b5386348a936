#pragma once
// What a run undoes when it is ended by SIGTERM, SIGINT or SIGHUP: the items it registered are
// removed and the process group of the child it registered is stopped, then the process exits
// with 128 + the signal number. An output already put in place stays; one not yet in place
// never gets there. A signal the process started with ignored stays ignored.
#include <cstdint>

namespace platform {

// Installs the handlers; later calls do nothing. The calling thread handles the interrupts: one
// that another thread (a library's) takes is passed on to it.
void installInterruptHandlers();

// While it lives, the item at path (which must outlive it and not change) is removed with
// everything in it when an interrupt ends the process. At most a few items at once; beyond
// that an item is simply not removed.
class RemoveOnInterrupt {
 public:
  explicit RemoveOnInterrupt(const char* path);
  ~RemoveOnInterrupt() { cancel(); }
  RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;
  // The item is no longer removed on an interrupt.
  void cancel();

 private:
  int slot_;
};

// The three signals held off, for the few steps that must not be cut between (starting a child
// and registering it); those that were not held before are let through again when it goes.
class InterruptsDeferred {
 public:
  InterruptsDeferred();
  ~InterruptsDeferred();
  InterruptsDeferred(const InterruptsDeferred&) = delete;
  InterruptsDeferred& operator=(const InterruptsDeferred&) = delete;

 private:
  unsigned wasHeld_ = 0;  // a bit for each of the three signals
};

// The child, leader of its own process group, that an interrupt stops with stopChildGroup; 0
// for none.
void setInterruptChild(int64_t processGroup);

// While it lives, the child leading processGroup is stopped with stopChildGroup when an
// interrupt ends the process, beside the one of setInterruptChild. At most a few at once; beyond
// that a child is simply not stopped (it ends when its parent's end of a pipe closes).
class StopOnInterrupt {
 public:
  explicit StopOnInterrupt(int64_t processGroup);
  ~StopOnInterrupt() { cancel(); }
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;
  void cancel();

 private:
  int slot_;
};

// Sends SIGTERM to the child's process group, SIGKILL after two seconds if the child is still
// there, and reaps the child. Safe in a signal handler.
void stopChildGroup(int64_t processGroup);

}  // namespace platform
