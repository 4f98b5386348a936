/*
 * Checks parseArgs through a helper that adds a program name, a table of token lists with the Args
 * each must give, and focused tests for the style options, flags, skipped tokens, argv[0] and
 * ill-formed UTF-8.
 */
#include "cli/args.h"

#include <gtest/gtest.h>

#include <vector>

namespace cli {

namespace {

// Taken by value, so inserting the program name leaves the caller's list alone.
Args parse(std::vector<const char*> tokens) {
  tokens.insert(tokens.begin(), "badgewright");
  return parseArgs(static_cast<int>(tokens.size()), tokens.data());
}

struct Case {
  const char* name;
  std::vector<const char*> tokens;
  Args expected;
};

TEST(ParseArgs, Table) {
  // An absent path for the two-path constructor, telling a missing --input or --output from an
  // empty one.
  const std::optional<std::string> none;
  const std::vector<Case> cases = {
      {"nothing", {}, Args()},
      {"all four",
       {"--input", "App.icns", "--output", "B.icns", "--label", "3", "--color", "#FF0000"},
       Args("App.icns", "B.icns", "3", "#FF0000")},
      {"order free", {"--label", "x", "--output", "o", "--input", "i"}, Args("i", "o", "x")},
      {"value looks like an option", {"--input", "--output", "out.icns"}, Args("--output", none)},
      {"trailing label clears", {"--label", "7", "--label"}, Args(none, none, "")},
      {"trailing color keeps default", {"--color"}, Args()},
      {"trailing color keeps earlier",
       {"--color", "#000000", "--color"},
       Args(none, none, "", "#000000")},
      {"trailing input makes absent", {"--input", "a.icns", "--input"}, Args()},
      {"trailing output makes absent", {"--output", "a.icns", "--output"}, Args()},
      {"unknown consumes one", {"--verbose", "--input", "a.icns"}, Args("a.icns", none)},
      {"empty input is present", {"--input", ""}, Args("", none)},
      {"empty color", {"--color", ""}, Args(none, none, "", "")},
      {"case matters", {"--INPUT", "a.icns"}, Args()},
      {"no name=value", {"--input=a.icns"}, Args()},
      {"no prefix", {"--inp", "a.icns"}, Args()},
      {"repeat wins", {"--input", "a", "--input", "b"}, Args("b", none)},
      {"no end marker", {"--", "--input", "a"}, Args("a", none)},
      {"tilde kept", {"--output", "~/x.icns"}, Args(none, "~/x.icns")},
  };
  for (const Case& c : cases) {
    Args parsed = parse(c.tokens);
    // The table's expected Args all have empty skipped lists while equality compares that member,
    // so it is cleared before comparing.
    parsed.skipped.clear();  // told apart below
    EXPECT_EQ(parsed, c.expected) << c.name;
  }
}

TEST(ParseArgs, StyleOptionsFlagsAndSkippedArguments) {
  const Args styled = parse({"--style", "pill", "--position", "top-left", "--anchor", "body",
                             "--text-color", "auto", "--input", "i"});
  EXPECT_EQ(styled.style, "pill");
  EXPECT_EQ(styled.position, "top-left");
  EXPECT_EQ(styled.anchor, "body");
  EXPECT_EQ(styled.textColor, "auto");
  EXPECT_EQ(styled.input, "i");
  // A style option takes the next argument whatever it is, as the first four do.
  EXPECT_EQ(parse({"--style", "--input", "i"}).style, "--input");
  // With nothing after it, the option stays absent rather than empty.
  EXPECT_EQ(parse({"--style"}).style, std::nullopt);

  // Traced: -h steps by one; --lable is unknown and is skipped alone, so 1234 is read next as a
  // token and skipped too; --version steps by one; --input takes i.
  const Args flags = parse({"-h", "--lable", "1234", "--version", "--input", "i"});
  EXPECT_TRUE(flags.help);
  EXPECT_TRUE(flags.version);
  EXPECT_EQ(flags.skipped, (std::vector<std::string>{"--lable", "1234"}));
  EXPECT_EQ(flags.input, "i");
  EXPECT_TRUE(parse({"--help"}).help);
  EXPECT_FALSE(parse({"--label", "--help"}).help);  // a value, not a flag
}

TEST(ParseArgs, ProgramPathNeverExamined) {
  // argc is 2 and no program name is given, so index 0 is passed over and x is the only token
  // read.
  const char* argv[] = {"--input", "x"};
  Args expected;
  expected.skipped = {"x"};  // an argument, as "--input" would have been
  EXPECT_EQ(parseArgs(2, argv), expected);
}

TEST(ParseArgs, IllFormedUtf8BecomesReplacementCharacters) {
  // A lone 0xFF byte and a sequence cut short at the end of the string each become one U+FFFD,
  // while a well-formed two-byte sequence after --input passes through unchanged.
  const Args a = parse({"--label",
                        "a\xFF"
                        "b\xE2\x82",
                        "--input", "\xC3\xA9"});
  EXPECT_EQ(a.label,
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(a.input, "\xC3\xA9");
  // A file name is bytes: the paths keep theirs, so that the file named is the file used.
  const Args paths = parse({"--input", "caf\xE9.png", "--output", "out\xFF.icns"});
  EXPECT_EQ(paths.input, "caf\xE9.png");
  EXPECT_EQ(paths.output, "out\xFF.icns");
}

}  // namespace

}  // namespace cli
