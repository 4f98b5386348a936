// SVG documents whose reading and drawing would exceed the budget (time, memory, embedded
// pictures): each is refused as input, with the reason, and a folder run on it leaves nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/test_support.h"

namespace {

using testing_support::ProcessResult;
using testing_support::RunOptions;
using testing_support::TempDir;

#ifdef BADGEWRIGHT_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::string svg(const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\">" + body + "</svg>\n";
}

std::string turbulence(const std::string& octaves) {
  return svg("<filter id=\"f\"><feTurbulence baseFrequency=\"0.1\" numOctaves=\"" + octaves +
             "\"/></filter><rect width=\"8\" height=\"8\" filter=\"url(#f)\"/>");
}

std::string emptyGroups(int count) {
  std::string body;
  for (int i = 0; i < count; ++i) body += "<g/>";
  return svg(body);
}

uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= uint8_t(c);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string chunk(const std::string& type, const std::string& data) {
  return be32(uint32_t(data.size())) + type + data + be32(crc32(type + data));
}

// A grey PNG that declares 16000 x 16000 px and holds a few rows of zeros (a stored deflate
// block): librsvg would decode it to 1 GiB, and cairo copy it to another.
std::string giantPngDocument() {
  const std::string header = be32(16000) + be32(16000) + std::string("\x08\x00\x00\x00\x00", 5);
  const std::string stored = std::string("\x78\x01\x01\x00\x01\xFF\xFE", 7) +
                             std::string(256, '\0') + std::string("\x00\x00\x00\x01", 4);
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
                          chunk("IDAT", stored) + chunk("IEND", "");
  return svg("<image width=\"8\" height=\"8\" href=\"data:image/png;base64," +
             testing_support::base64(png) + "\"/>");
}

struct Case {
  const char* name;
  std::string document;
  const char* output;      // the output's name: a folder, or a file
  std::string reason;      // what the message must start with, after the input's path
  long addressSpace = -1;  // the run's limit, where it needs one
};

// Runs the test build on the document with a processor-time budget of 1 s, every run limited in
// wall time so that a hang fails the test.
ProcessResult runOn(const Case& c, const TempDir& dir, std::string& input) {
  const bool folder = std::string(c.output).find('.') == std::string::npos;
  input = folder ? dir / "icons" : dir / "icon.svg";
  testing_support::putFile(folder ? input + "/app.svg" : input,
                           {c.document.begin(), c.document.end()});
  RunOptions options;
  options.env = {"BADGEWRIGHT_LIMIT_svg=1"};
  options.wallSeconds = 60;
  options.addressSpace = c.addressSpace;
  return testing_support::badgewright(
      {"--input", input, "--output", dir / c.output, "--label", "3"}, options,
      testing_support::seamedBadgewrightBinary());
}

TEST(SvgBudget, ADocumentOverItsBudgetIsRefusedWithTheReasonAndLeavesNothing) {
  std::vector<Case> cases = {
      // Refused while it is read: the first drawing, at 16 px, runs out of time.
      {"a hundred million octaves, a folder run", turbulence("100000000"), "out",
       "drawing it took more than the 1 s of processor time an SVG may take"},
      // Read at 16 px within the budget; the 1024 px entry then runs out of it.
      {"a hundred octaves, an .icns", turbulence("100"), "out.icns",
       "drawing it took more than the 1 s of processor time an SVG may take"},
      {"a hundred million octaves, a .png", turbulence("100000000"), "out.png",
       "drawing it took more than the 1 s of processor time an SVG may take"},
      {"an embedded 16000 px PNG, a folder run", giantPngDocument(), "out",
       "it embeds pictures of more than the 16 Mi pixels an SVG may embed (one of 16000 x 16000 "
       "px)"},
  };
  // GLib's allocator aborts when memory runs out; under the run's own limit that happens in the
  // process that draws.
  if (!kSanitized && testing_support::addressSpaceCanBeLimited()) {
    cases.push_back({"150000 empty groups in 200 MiB, a folder run", emptyGroups(150000), "out",
                     "drawing it ran out of memory", 200l << 20});
    cases.push_back({"150000 empty groups in 200 MiB, an .icns", emptyGroups(150000), "out.icns",
                     "drawing it ran out of memory", 200l << 20});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string input;
    const ProcessResult result = runOn(c, dir, input);
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_TRUE(
        result.err.starts_with("could not load input: " + input + "/app.svg: " + c.reason) ||
        result.err.starts_with("could not load input: " + input + ": " + c.reason))
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // Nothing but the input: no output, no scratch beside it.
    EXPECT_EQ(testing_support::listDirectory(dir.path()),
              std::vector<std::string>{std::filesystem::path(input).filename().string()});
  }
}

// The processes whose parent is pid, by /proc.
std::vector<int> childrenOf(int pid) {
  std::vector<int> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    std::istringstream rest(line.substr(close + 2));
    if (rest >> state >> parent && parent == pid && state != 'Z')
      out.push_back(std::stoi(entry.path().filename().string()));
  }
  return out;
}

TEST(SvgBudget, AnInterruptStopsTheProcessThatDraws) {
  if (!std::filesystem::exists("/proc/self/stat")) GTEST_SKIP() << "needs /proc";
  TempDir dir;
  testing_support::writeText(dir / "icon.svg", turbulence("100000000"));
  testing_support::Started run({testing_support::seamedBadgewrightBinary(), "--input",
                                dir / "icon.svg", "--output", dir / "out.icns", "--label", "3"},
                               RunOptions{});
  std::vector<int> drawers;
  for (int i = 0; i < 500 && drawers.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    drawers = childrenOf(run.pid());
  }
  ASSERT_EQ(drawers.size(), 1u) << "no process drawing the document";
  ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
  const ProcessResult result = run.finish();
  EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
  EXPECT_NE(::kill(drawers[0], 0), 0) << "the drawing process outlived the run";
  EXPECT_EQ(testing_support::listDirectory(dir.path()), std::vector<std::string>{"icon.svg"});
}

}  // namespace
