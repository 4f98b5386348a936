/*
 * Walks the arguments from index 1, matching each token exactly; a recognised option takes the
 * next argument as its value and steps by two, any other token steps by one.
 */
#include "cli/args.h"

#include "platform/unicode/unicode.h"

namespace cli {

Args parseArgs(int argc, const char* const* argv) {
  Args args;
  const int n = argc;
  for (int i = 1; i < n;) {
    const std::string token = platform::decodeUtf8Lossy(argv[i]);
    std::optional<std::string> bytes, value;
    // On the last token there is no next argument, so both stay empty: paths and style options
    // become absent, --label becomes empty and --color keeps what it held.
    if (i + 1 < n) {
      bytes = argv[i + 1];
      value = platform::decodeUtf8Lossy(*bytes);
    }
    if (token == "--input") {
      args.input = bytes;
    } else if (token == "--output") {
      args.output = bytes;
    } else if (token == "--label") {
      args.label = value.value_or("");
    } else if (token == "--color") {
      if (value) args.color = *value;
    } else if (token == "--style") {
      args.style = value;
    } else if (token == "--position") {
      args.position = value;
    } else if (token == "--anchor") {
      args.anchor = value;
    } else if (token == "--text-color") {
      args.textColor = value;
    } else {
      if (token == "--help" || token == "-h")
        args.help = true;
      else if (token == "--version")
        args.version = true;
      else
        args.skipped.push_back(token);
      i += 1;
      continue;
    }
    i += 2;
  }
  return args;
}

}  // namespace cli
