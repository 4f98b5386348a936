#pragma once
// Every message the tool writes to standard error, with its exit status: the one place their
// texts are written. The README's status table and the manual page name each form (a test
// reads them), so a new message cannot go undocumented.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/errors.h"
#include "platform/os/process.h"

namespace cli {

// What a run writes, as its messages name it: "<name> write failed: <reason>". kAndroid stays
// last: everyOutput() runs up to it.
enum class OutputName {
  kIcns,
  kIconSet,
  kAssetCatalog,
  kIconBundle,
  kIco,
  kSvg,
  kPng,
  kWebp,
  kFolder,
  kAndroid
};
std::string_view nameOf(OutputName output);

// What a run that succeeded tells on standard error: warnings that do not undo its output, one
// line each (without its newline), in the order they arose.
using Notes = std::vector<std::string>;

// How a run ends: its notes, or the error that ended it, whose stage is the exit status and whose
// description is the whole message.
using Outcome = Result<Notes>;

// The exit status and the text for standard error of a run that ended so.
platform::Exit exitOf(const Outcome& outcome);

// The usage line.
std::string_view usageLine();
// Status 2: an option the run needs is missing; the usage line.
IconError usageMessage();
// Status 2: an option's value is none of those it takes (`allowed`, as words).
IconError invalidOption(std::string_view option, std::string_view allowed,
                        const std::string& value);
// Status 2: the label cannot be read in a badge of the style (named).
IconError labelTooLong(const std::string& style, const std::string& label);
// Status 3: the input (named by its path) cannot be loaded, with the reason when one is given.
IconError loadFailed(const std::string& input, const std::string& why = "");
// Status 4: no size of an .icns could be drawn.
IconError noSizesRendered();
// Status 4: a picture (named) could not be drawn.
IconError renderFailed(const std::string& what);
// Status 5: the output could not be written, for the reason.
IconError writeFailed(OutputName output, const std::string& reason);
// The message of an error of a stage of the run on `input` into `output`: a load failure names
// the input, a drawing failure what was drawn, any other the output (writeFailed).
IconError stageFailed(const IconError& error, const std::string& input, OutputName output);
// A warning: a folder output is in place, but what it replaced was left behind.
std::string oldCopyLeftBehind(OutputName output, const std::string& reason);
// A note: an argument was skipped as no option.
std::string skippedArgument(const std::string& argument);
// A note: --color's value is no colour, and the badge has the default blue.
std::string colorFellBack(const std::string& value);
// A warning: an SVG's badge sits in the largest centred square of its viewBox.
std::string badgeInCentredSquare();

// The forms of the messages as the documents write them, what a run fills in as <...>, each
// output's name as <output>.
struct MessageForm {
  int status;
  std::string_view form;
};
std::span<const MessageForm> messageForms();
std::span<const OutputName> everyOutput();

}  // namespace cli
