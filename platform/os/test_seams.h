#pragma once
// Seams for the tests that run the built executables. The shipped executables link the empty
// implementation (test_seams_none.cpp); a test-only build links one that reads the environment
// (test_seams_env.cpp), so that a test can stop a run at a known point or shorten a time limit.
#include <string>
#include <string_view>
#include <vector>

namespace platform::seams {

// Returns at once in a shipped build. A test build may stop here until the test lets it go.
void pauseAt(std::string_view point);

// Returns at once in a shipped build. A test build may end the process here with SIGKILL, as a
// power cut or `kill -9` would, after step `step` of the work named `point`.
void stopAfter(std::string_view point, int step);

// The time limit of this name: `shipped` in a shipped build, maybe shorter in a test build.
int timeLimitSeconds(std::string_view name, int shipped);

// The converter executable to run: `shipped` in a shipped build; a test build may name another.
std::string converter(std::string shipped);

// The names a library of this name is looked for by, in order: `shipped` in a shipped build; a
// test build may name others.
std::vector<std::string> libraries(std::string_view name, std::vector<std::string> shipped);

}  // namespace platform::seams
