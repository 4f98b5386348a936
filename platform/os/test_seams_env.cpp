// The test build's seams:
//   BADGEWRIGHT_PAUSE=<point>:<folder>  at that point the run writes one byte into the FIFO
//                                       <folder>/reached, then waits until a byte can be read
//                                       from the FIFO <folder>/resume;
//   BADGEWRIGHT_STOP=<point>:<step>     after that step of that work the run kills itself
//   (SIGKILL); BADGEWRIGHT_LIMIT_<name>=<seconds>  the time limit of that name;
//   BADGEWRIGHT_CONVERTER=<path>        the converter executable to run;
//   BADGEWRIGHT_LIBRARY_<name>=<path>   the one place the library of that name is looked for.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/os/test_seams.h"

namespace platform::seams {

void pauseAt(std::string_view point) {
  const char* spec = std::getenv("BADGEWRIGHT_PAUSE");
  if (!spec) return;
  const std::string_view text(spec);
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.substr(0, colon) != point) return;
  const std::string folder(text.substr(colon + 1));
  const char byte = 1;
  if (const int reached = ::open((folder + "/reached").c_str(), O_WRONLY | O_CLOEXEC);
      reached >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(reached, &byte, 1);
    ::close(reached);
  }
  if (const int resume = ::open((folder + "/resume").c_str(), O_RDONLY | O_CLOEXEC); resume >= 0) {
    char got;
    [[maybe_unused]] const ssize_t n = ::read(resume, &got, 1);
    ::close(resume);
  }
}

void stopAfter(std::string_view point, int step) {
  const char* setting = std::getenv("BADGEWRIGHT_STOP");
  if (!setting) return;
  const std::string_view text(setting);
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.substr(0, colon) != point ||
      std::atoi(std::string(text.substr(colon + 1)).c_str()) != step)
    return;
  ::kill(::getpid(), SIGKILL);
}

int timeLimitSeconds(std::string_view name, int shipped) {
  const std::string variable = "BADGEWRIGHT_LIMIT_" + std::string(name);
  const char* value = std::getenv(variable.c_str());
  return value ? std::atoi(value) : shipped;
}

std::string converter(std::string shipped) {
  const char* path = std::getenv("BADGEWRIGHT_CONVERTER");
  return path && *path ? std::string(path) : shipped;
}

std::vector<std::string> libraries(std::string_view name, std::vector<std::string> shipped) {
  const std::string variable = "BADGEWRIGHT_LIBRARY_" + std::string(name);
  if (const char* value = std::getenv(variable.c_str())) return {value};
  return shipped;
}

}  // namespace platform::seams
