#pragma once
// A child process running this same executable in a mode of its own, for work inside a library
// that could take the run down with it: one that aborts when memory runs out, or computes for
// days. The worker runs under limits of processor time and address space, talks to its parent
// over a socket on its standard input and output, leads a process group of its own, and is
// stopped with the run's other children on an interrupt.
//
// Started with argv[0] = its mode's name and no other argument, which no command line of a user
// gives (argv[0] names the program); the executable recognises the name before main, in the code
// of the mode (glibc and macOS pass argc and argv to initialisers).
#include <cstdint>
#include <span>
#include <string>

#include "platform/os/process.h"

namespace platform {

struct WorkerLimits {
  int cpuSeconds = 0;              // processor time of all its threads together
  uint64_t addressSpaceBytes = 0;  // address space beyond what it has mapped when it starts work
  int wallSeconds = 0;             // the parent's waits for its replies, all together
};

// Why a worker stopped answering.
enum class WorkerEnd { kProcessorTime, kWallTime, kMemory, kOther };

class Worker {
 public:
  // Starts the running executable (executablePath()) as the worker of mode `name` and hands it
  // the limits. An error when it cannot be started.
  static Result<Worker> start(const std::string& name, const WorkerLimits& limits);
  Worker(Worker&& other) noexcept;
  Worker& operator=(Worker&&) = delete;
  Worker(const Worker&) = delete;
  ~Worker();  // ends the worker, by SIGKILL to its group if it is still there, and reaps it

  // All of `bytes` to the worker; false when it has ended (ended() then says why).
  bool send(std::span<const uint8_t> bytes);
  // Exactly into.size() bytes from the worker; false when it ended first or the wall-clock limit
  // passed, after which it is stopped and reaped (ended() says why).
  bool receive(std::span<uint8_t> into);
  // After a failed send or receive: why the worker ended, and a line of what it said on its
  // standard error before it did (GLib's and Rust's messages on memory running out), if anything.
  struct Ending {
    WorkerEnd kind;
    std::string detail;
  };
  const Ending& ended() const { return ending_; }

 private:
  Worker() = default;
  void stop(bool timedOut);
  void drainStandardError(int waitMs);
  int pid_ = -1, socket_ = -1, standardError_ = -1;
  WorkerLimits limits_;
  int64_t waitedMs_ = 0;
  std::string errorTail_;
  Ending ending_{WorkerEnd::kOther, ""};
  struct Registration;
  Registration* registration_ = nullptr;
};

// In a worker, first: reads the limits its parent sent and applies them (no core files either).
// False when none came: the process was not started as a worker.
bool enterWorker();
// In a worker: exactly into.size() bytes from the parent; false at the end of its requests.
bool readFromParent(std::span<uint8_t> into);
// In a worker: all of `bytes` to the parent; false when it is gone.
bool writeToParent(std::span<const uint8_t> bytes);

}  // namespace platform
