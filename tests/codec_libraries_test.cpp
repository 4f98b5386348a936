// The picture libraries other than libpng are opened when a picture of their format is read, not
// linked: linked, each would be mapped at every start. Missing, a picture of its format is
// refused with what to install.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/test_support.h"

namespace {

using testing_support::ProcessResult;
using testing_support::TempDir;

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

TEST(CodecLibraries, AMissingOneIsNamedWithItsPackage) {
  struct Case {
    std::string input;   // a fixture, or a sample
    std::string output;  // the output's name
    std::string seam;    // the library left out
    int status;
    std::string message;  // after "could not load input: <input>: " when the input is refused
  };
  const std::string fixtures = FIXTURES_DIR;
  const Case cases[] = {
      {fixtures + "/halves.jpg", "out.iconset", "JPEG", 3,
       "JPEG needs libjpeg (libjpeg.so.62, Debian's libjpeg62-turbo), which is not installed"},
      {fixtures + "/halves32.jp2", "out.iconset", "JPEG2000", 3,
       "JPEG 2000 needs OpenJPEG (libopenjp2.so.7, Debian's libopenjp2-7), which is not "
       "installed"},
      {fixtures + "/halves.tif", "out.iconset", "TIFF", 3,
       "TIFF needs libtiff (libtiff.so.6, Debian's libtiff6), which is not installed"},
      {fixtures + "/halves.gif", "out.iconset", "GIF", 3,
       "GIF needs giflib (libgif.so.7, Debian's libgif7), which is not installed"},
      {fixtures + "/halves.webp", "out.iconset", "WEBP", 3,
       "WebP needs libwebp (libwebp.so.7, Debian's libwebp7), which is not installed"},
      {fixtures + "/halves.webp", "out.iconset", "WEBPDEMUX", 3,
       "WebP needs libwebpdemux (libwebpdemux.so.2, Debian's libwebpdemux2), which is not "
       "installed"},
      // Writing WebP needs libwebp too.
      {testing_support::sample("App.png"), "out.webp", "WEBP", 5,
       "webp write failed: WebP needs libwebp (libwebp.so.7, Debian's libwebp7), which is not "
       "installed"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    testing_support::RunOptions without;
    without.env = {"BADGEWRIGHT_LIBRARY_" + c.seam + "=" + dir / "missing.so"};
    const ProcessResult result = testing_support::badgewright(
        {"--input", c.input, "--output", dir / c.output, "--label", "3"}, without,
        testing_support::seamedBadgewrightBinary());
    EXPECT_EQ(result.status, c.status) << c.input << " without " << c.seam;
    const std::string expected =
        c.status == 3 ? "could not load input: " + c.input + ": " + c.message : c.message;
    EXPECT_EQ(result.err, expected + "\n") << c.input << " without " << c.seam;
  }
}

}  // namespace
