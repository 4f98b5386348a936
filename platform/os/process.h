#pragma once
// The process: child processes run and waited for, the running executable's path, and the
// standard streams.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/errors.h"

namespace platform {

struct ChildExit {
  int32_t status;  // exit status; 128 + signal number for a child ended by a signal
  // What the child wrote to its standard error, up to 16 MiB; read to the end of the pipe, or
  // only up to its exit when it exits with status 0.
  std::string standardError;
};

// Starts the executable with these arguments (no shell, argv[0] = path) as the leader of a
// process group of its own, its standard error on a pipe drained while it runs, standard input
// /dev/null and standard output inherited, and waits for it to end. A child still running after
// timeLimitSeconds is stopped with stopChildGroup and gives an error of code ETIMEDOUT; an
// interrupt meanwhile stops it too.
Result<ChildExit> runChild(const std::string& executable, const std::vector<std::string>& arguments,
                           int timeLimitSeconds);

// The directory holding the running executable, as an absolute path with links resolved.
std::optional<std::string> executableDirectory();
// The running executable itself, as an absolute path with links resolved.
std::optional<std::string> executablePath();

// Prepares the process for a run: a closed or broken standard error and a file-size limit
// surface as failed writes rather than signals, and /dev/null is opened on each of descriptors
// 0, 1 and 2 that is closed, so that no file opened later takes one of their numbers and
// receives what was meant for a standard stream. It also sets aside the address space a removal
// needs (releaseRemovalReserve).
void prepareProcess();

// Runs work with standard error pointed at /dev/null, for libraries that print messages of
// their own which a successful run must not show.
void withStandardErrorSilenced(const std::function<void()>& work);

// Writes the message to standard error in one write; a failure is not reported, as nothing
// could report it.
void writeStandardError(std::string_view message);
// The same for standard output.
void writeStandardOutput(std::string_view text);

// How a run of one of our executables ends: its exit status, and the message it writes to
// standard error (empty for none).
struct Exit {
  int status = 0;
  std::string message;
  std::string output = "";  // what it writes to standard output
  bool operator==(const Exit&) const = default;
};

}  // namespace platform
