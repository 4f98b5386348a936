// The picture libraries other than libpng are opened when a picture of their format is read, not
// linked: linked, each would be mapped at every start.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/test_support.h"

namespace {

using testing_support::ProcessResult;

// The shared libraries an executable names in its dynamic section.
std::vector<std::string> neededLibraries(const std::string& executable) {
  const ProcessResult dynamic = testing_support::run({READELF, "-d", executable});
  EXPECT_EQ(dynamic.status, 0) << dynamic.err;
  std::vector<std::string> needed;
  std::istringstream lines(dynamic.out);
  const std::string marker = "Shared library: [";
  for (std::string line; std::getline(lines, line);)
    if (line.find("(NEEDED)") != std::string::npos)
      if (const size_t at = line.find(marker); at != std::string::npos)
        needed.push_back(line.substr(at + marker.size(), line.find(']', at) - at - marker.size()));
  return needed;
}

TEST(CodecLibraries, NoExecutableLinksThem) {
  if (std::string(READELF).empty()) GTEST_SKIP() << "no readelf: the executables are not ELF";
  for (const std::string executable : {BADGEWRIGHT_BIN, BADGEWRIGHT_SEAMED_BIN, ICONUTIL_BIN}) {
    const std::vector<std::string> needed = neededLibraries(executable);
    EXPECT_FALSE(needed.empty()) << executable;  // the C library at least
    for (const std::string& library : needed)
      for (const std::string opened :
           {"libjpeg.", "libopenjp2.", "libtiff.", "libwebp.", "libwebpdemux.", "libgif."})
        EXPECT_FALSE(library.starts_with(opened)) << executable << " links " << library;
  }
}

}  // namespace
