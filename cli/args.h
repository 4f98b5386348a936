#pragma once
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The parsed command-line options. Paths are optional: absent differs from empty.
struct Args {
  std::optional<std::string> input;
  std::optional<std::string> output;
  std::string label;
  std::string color = "#2563EB";
  // The badge's style, as given: --style, --position, --anchor, --text-color (checked when the
  // job is made; absent for the defaults).
  std::optional<std::string> style, position, anchor, textColor;
  bool help = false;                 // --help or -h
  bool version = false;              // --version
  std::vector<std::string> skipped;  // the arguments skipped as unknown, in order

  Args() = default;
  Args(std::optional<std::string> input, std::optional<std::string> output, std::string label = "",
       std::string color = "#2563EB")
      : input(std::move(input)),
        output(std::move(output)),
        label(std::move(label)),
        color(std::move(color)) {}

  bool operator==(const Args&) const = default;
};

// Reads the process argument list (argv[0] is never examined). Options, labels and colours are
// decoded as UTF-8 with U+FFFD for ill-formed bytes; the two paths keep their bytes, since a file
// name is bytes, and are decoded only where they are shown. Never fails: unknown tokens are
// skipped one at a time, and a recognised option always consumes the next argument as its value
// when there is one. --help, -h and --version take no value.
Args parseArgs(int argc, const char* const* argv);

}  // namespace cli
