/*
 * Checks that the message texts and the documents agree, and that each message is one line with
 * the status messageForms lists. plainText and fixedParts bring both sides to comparable strings.
 * The manual page loses its roff markup and line wraps, and each form is cut at its placeholders
 * into the fixed pieces that must appear word for word.
 */
#include "cli/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "tests/test_support.h"

namespace cli {

namespace {

// A document's text with roff's font changes and escapes taken out and white space made single,
// so that a message the manual page wraps or sets in italics reads as the README writes it.
std::string plainText(const std::string& path) {
  const std::vector<uint8_t> bytes = testing_support::readBytes(path);
  std::string text(bytes.begin(), bytes.end());
  // Font changes such as \fI are dropped and \- becomes a hyphen. White space is then made single,
  // so a message split across lines or set in italics still matches.
  text = std::regex_replace(text, std::regex(R"(\\f[IRBP])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(text, std::regex(R"(\s+)"), " ");
  return text;
}

// The fixed parts of a form, between the <...> a run fills in.
std::vector<std::string> fixedParts(std::string_view form) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i < form.size(); ++i) {
    // A '<' opens a placeholder only when a '>' follows with no space before it; any other '<'
    // stays text. For example, "<option> must be <values>, not \"<value>\"" yields " must be ", ",
    // not \"" and "\"".
    if (form[i] == '<' && form.find('>', i) != std::string_view::npos &&
        form.substr(i).find_first_of(" ") > form.find('>', i) - i) {
      if (!part.empty()) parts.push_back(part), part.clear();
      // Moves i onto the '>'; the loop's increment then steps past it.
      i = form.find('>', i);
      continue;
    }
    part += form[i];
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

TEST(Messages, EveryFormIsInTheReadmeAndTheManualPage) {
  const std::string root = testing_support::sourceDir();
  for (const char* document : {"README.md", "man/badgewright.1"}) {
    SCOPED_TRACE(document);
    const std::string text = plainText(root + "/" + document);
    for (const MessageForm& form : messageForms()) {
      // For the write-failed form, each output's name must appear directly before the fixed part,
      // as in "icns write failed: ". The left-behind form also starts with <output>, but its
      // status is 0, so only its fixed part is sought.
      const bool perOutput = form.form.starts_with("<output>");
      for (const std::string& part : fixedParts(form.form)) {
        // "<output> write failed: <reason>" is named for every output.
        if (perOutput && form.status == 5)
          for (const OutputName output : everyOutput())
            EXPECT_NE(text.find(std::string(nameOf(output)) + part), std::string::npos)
                << nameOf(output) << part;
        else
          EXPECT_NE(text.find(part), std::string::npos) << '"' << part << '"';
      }
    }
  }
}

TEST(Messages, OneLineEachWithItsStatus) {
  EXPECT_EQ(exitOf(loadFailed("a b.icns")).message, "could not load input: a b.icns\n");
  EXPECT_EQ(exitOf(loadFailed("x", "why")).message, "could not load input: x: why\n");
  EXPECT_EQ(exitOf(writeFailed(OutputName::kIconSet, "full")).message,
            "icon set write failed: full\n");
  // Notes must come out in order, each ending in a newline.
  EXPECT_EQ(exitOf(Notes{oldCopyLeftBehind(OutputName::kFolder, "x"), badgeInCentredSquare()}),
            (platform::Exit{0, "folder written, but the old copy was left behind: x\n" +
                                   std::string(messageForms()[6].form) + "\n"}));
  const Outcome outcomes[] = {usageMessage(),
                              loadFailed("x"),
                              noSizesRendered(),
                              renderFailed("x"),
                              writeFailed(OutputName::kIco, "x"),
                              Notes{oldCopyLeftBehind(OutputName::kIco, "x")},
                              Notes{badgeInCentredSquare()},
                              invalidOption("--style", "round or pill", "x"),
                              labelTooLong("pill", "x"),
                              Notes{skippedArgument("x")},
                              Notes{colorFellBack("x")}};
  // The statuses are checked against this list and against messageForms(), so adding or moving a
  // form means changing both lists in step.
  const int statuses[] = {2, 3, 4, 4, 5, 0, 0, 2, 2, 0, 0};
  for (size_t i = 0; i < std::size(outcomes); ++i) {
    const platform::Exit exit = exitOf(outcomes[i]);
    EXPECT_EQ(exit.status, statuses[i]) << exit.message;
    EXPECT_EQ(exit.status, messageForms()[i].status) << exit.message;
    // Every message, error or note, must be exactly one line.
    EXPECT_EQ(std::count(exit.message.begin(), exit.message.end(), '\n'), 1) << exit.message;
  }
}

// A failure of a stage is told by that stage's message, whatever operation it came from.
TEST(Messages, AStagesFailureIsToldAsThatStage) {
  const struct {
    Stage stage;
    const char* message;
  } cases[] = {{Stage::kLoad, "could not load input: in.png: it broke\n"},
               {Stage::kDraw, "could not render: it broke\n"},
               {Stage::kWrite, "svg write failed: it broke\n"}};
  for (const auto& c : cases) {
    // The error's source and code (7) play no part; only its stage decides the status and the
    // message.
    const platform::Exit exit =
        exitOf(stageFailed(IconError{"any", 7, "it broke", c.stage}, "in.png", OutputName::kSvg));
    EXPECT_EQ(exit.status, static_cast<int>(c.stage));
    EXPECT_EQ(exit.message, c.message);
  }
}

}  // namespace

}  // namespace cli
