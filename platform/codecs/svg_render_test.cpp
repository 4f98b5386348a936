/*
 * Checks how the three interrupt signals (SIGTERM, SIGINT and SIGHUP) are blocked across this
 * process's threads after an SVG with a blur has been parsed and drawn at 512 px. The thread whose
 * id equals the process id must leave all three unblocked, and every other thread must block all
 * three. The test skips when there is no /proc or when the document cannot be parsed, as happens
 * when librsvg cannot be loaded.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/codecs/svg.h"

namespace {

// The signals a thread holds off, from its status in /proc; nothing where there is no /proc.
std::optional<unsigned long long> heldSignals(const std::filesystem::path& task) {
  // The SigBlk line of a thread's status file is a hexadecimal mask in which signal n is bit n -
  // 1; an unreadable file or one without the line yields nothing.
  std::ifstream status(task / "status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("SigBlk:")) return std::stoull(line.substr(7), nullptr, 16);
  return std::nullopt;
}

TEST(SvgDocument, ThreadsLibrsvgStartsLeaveInterruptsToOurs) {
  if (!std::filesystem::is_directory("/proc/self/task")) GTEST_SKIP() << "no /proc";
  // A blur, which librsvg computes on threads of its own.
  const std::string text =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\"><filter id=\"f\">"
      "<feGaussianBlur stdDeviation=\"4\"/></filter><rect x=\"20\" y=\"20\" width=\"60\" "
      "height=\"60\" fill=\"#204080\" filter=\"url(#f)\"/></svg>";
  Result<platform::SvgDocument> document =
      platform::SvgDocument::parse({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  if (!document.ok()) GTEST_SKIP() << document.error().description;
  ASSERT_TRUE(document->render(512));
  // Signal n is bit n - 1, the same layout as SigBlk.
  const unsigned long long interrupts =
      1ull << (SIGTERM - 1) | 1ull << (SIGINT - 1) | 1ull << (SIGHUP - 1);
  int others = 0;
  // A thread with no readable status counts as holding off nothing, which fails the check for any
  // thread but the main one.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == std::to_string(::getpid())) {
      EXPECT_EQ(heldSignals(task.path()).value_or(0) & interrupts, 0u) << "ours holds them off";
      continue;
    }
    ++others;
    EXPECT_EQ(heldSignals(task.path()).value_or(0) & interrupts, interrupts)
        << "thread " << task.path().filename();
  }
  // Records how many threads other than the main one were found.
  RecordProperty("librsvg threads", others);
}

}  // namespace
