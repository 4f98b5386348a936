/*
 * Runs the iconset converter as a child process under a time limit and turns its exit into a
 * result, keeping the converter's error text only when it is valid UTF-8.
 */
#include "iconset/convert.h"

#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/os/test_seams.h"
#include "platform/unicode/unicode.h"

namespace iconset {

namespace {

// Far above what packing ten pictures takes, and far below a CI job's limit.
constexpr int kConverterTimeLimitSeconds = 30;

}  // namespace

Result<void> convertIconset(const std::string& converter, const std::string& iconsetDirectory,
                            const std::string& outputPath) {
  // An empty path is refused with status 2 before anything is launched, since there is no program
  // to run.
  if (converter.empty())
    return IconError{"posix", 2, "could not run iconutil: the executable's directory is unknown"};
  // Only the iconset directory is made absolute; the output path is passed on as given.
  Result<platform::ChildExit> child = platform::runChild(
      converter, {"-c", "icns", "-o", outputPath, platform::absolutePath(iconsetDirectory)},
      platform::seams::timeLimitSeconds("CONVERTER", kConverterTimeLimitSeconds));
  if (!child.ok()) return child.error();
  const platform::ChildExit& exit = child.value();
  if (exit.status == 0) return {};
  const std::string& text = exit.standardError;
  // Standard error that is not valid UTF-8 becomes "unknown", so the message is always valid text.
  return IconError{"icns", exit.status,
                   "iconutil failed: " + (platform::isValidUtf8(text) ? text : "unknown")};
}

}  // namespace iconset
