#pragma once
// Every message the tool writes to standard error, with its exit status: the one place their
// texts are written. The README's status table and the manual page name each form (a test
// reads them), so a new message cannot go undocumented.
#include <span>
#include <string>
#include <string_view>

#include "platform/os/process.h"

namespace cli {

// What a run writes, as its messages name it: "<name> write failed: <reason>".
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

// Status 2: an option the run needs is missing; the usage line.
platform::Outcome usageMessage();
// Status 3: the input (named by its path) cannot be loaded, with the reason when one is given.
platform::Outcome loadFailed(const std::string& input, const std::string& why = "");
// Status 4: no size of an .icns could be drawn.
platform::Outcome noSizesRendered();
// Status 4: a picture (named) could not be drawn.
platform::Outcome renderFailed(const std::string& what);
// Status 5: the output could not be written, for the reason.
platform::Outcome writeFailed(OutputName output, const std::string& reason);
// Status 0, a warning: a folder output is in place, but what it replaced was left behind.
platform::Outcome oldCopyLeftBehind(OutputName output, const std::string& reason);
// Status 0, a warning: an SVG's badge sits in the largest centred square of its viewBox.
platform::Outcome badgeInCentredSquare();

// The forms of the messages as the documents write them, what a run fills in as <...>, each
// output's name as <output>.
struct MessageForm {
  int status;
  std::string_view form;
};
std::span<const MessageForm> messageForms();
std::span<const OutputName> everyOutput();

}  // namespace cli
