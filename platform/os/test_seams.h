#pragma once
// Seams for the tests that run the built executables. The shipped executables link the empty
// implementation (test_seams_none.cpp); a test-only build links one that reads the environment
// (test_seams_env.cpp), so that a test can stop a run at a known point or shorten a time limit.
#include <string>
#include <string_view>

namespace platform::seams {

// Returns at once in a shipped build. A test build may stop here until the test lets it go.
void pauseAt(std::string_view point);

// The time limit of this name: `shipped` in a shipped build, maybe shorter in a test build.
int timeLimitSeconds(std::string_view name, int shipped);

// The converter executable to run: `shipped` in a shipped build; a test build may name another.
std::string converter(std::string shipped);

}  // namespace platform::seams
