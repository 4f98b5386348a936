/*
 * Holds each message text once as a fixed piece and builds every error from those pieces, with the
 * stage as its exit status. messageForms() rebuilds the same pieces into the documented forms,
 * with <...> where a run fills in, so a changed text shows in both at once. exitOf turns any
 * Outcome into a status and the text for standard error.
 */
#include "cli/messages.h"

#include <array>

namespace cli {

namespace {

constexpr std::string_view kUsage =
    "usage: badgewright --input <base.icns> --output <out.icns> --label <text> --color "
    "<#RRGGBB>";
constexpr std::string_view kMustBe = " must be ";
constexpr std::string_view kNot = ", not ";
constexpr std::string_view kTooLong = "label too long to read on a ";
constexpr std::string_view kSkipped = "skipped unknown argument: ";
constexpr std::string_view kFellBack = "--color is no #RRGGBB colour, so the badge is blue: ";
constexpr std::string_view kLoadFailed = "could not load input: ";
constexpr std::string_view kNoSizes = "no sizes rendered";
constexpr std::string_view kRenderFailed = "could not render: ";
constexpr std::string_view kWriteFailed = " write failed: ";
constexpr std::string_view kLeftBehind = " written, but the old copy was left behind: ";
constexpr std::string_view kCentredSquare =
    "svg written: its viewBox is not square, so the badge sits in the bottom-right corner of the "
    "largest centred square";

// The stage doubles as the exit status, so Stage's values must be the statuses themselves: usage
// 2, load 3, draw 4 and write 5.
IconError ending(Stage stage, std::string text) {
  return IconError{"badgewright", static_cast<int>(stage), std::move(text), stage};
}

}  // namespace

std::string_view nameOf(OutputName output) {
  switch (output) {
    case OutputName::kIcns:
      return "icns";
    case OutputName::kIconSet:
      return "icon set";
    case OutputName::kAssetCatalog:
      return "asset catalog";
    case OutputName::kIconBundle:
      return "icon bundle";
    case OutputName::kIco:
      return "ico";
    case OutputName::kSvg:
      return "svg";
    case OutputName::kPng:
      return "png";
    case OutputName::kWebp:
      return "webp";
    case OutputName::kFolder:
      return "folder";
    case OutputName::kAndroid:
      return "android";
  }
  // Reached only for a value outside the enum, since every enumerator returns above.
  return "output";
}

std::string_view usageLine() { return kUsage; }

IconError usageMessage() { return ending(Stage::kUsage, std::string(kUsage)); }

IconError invalidOption(std::string_view option, std::string_view allowed,
                        const std::string& value) {
  // For example, ("--style", "round or pill", "x") gives: --style must be round or pill, not "x".
  return ending(Stage::kUsage, std::string(option) + std::string(kMustBe) + std::string(allowed) +
                                   std::string(kNot) + "\"" + value + "\"");
}

IconError labelTooLong(const std::string& style, const std::string& label) {
  return ending(Stage::kUsage, std::string(kTooLong) + style + " badge: " + label);
}

std::string skippedArgument(const std::string& argument) {
  return std::string(kSkipped) + argument;
}

std::string colorFellBack(const std::string& value) { return std::string(kFellBack) + value; }

IconError loadFailed(const std::string& input, const std::string& why) {
  // An empty reason adds nothing, so ("x") gives "could not load input: x", while ("x", "why")
  // gives "could not load input: x: why".
  return ending(Stage::kLoad, std::string(kLoadFailed) + input + (why.empty() ? "" : ": " + why));
}

IconError noSizesRendered() { return ending(Stage::kDraw, std::string(kNoSizes)); }

IconError renderFailed(const std::string& what) {
  return ending(Stage::kDraw, std::string(kRenderFailed) + what);
}

IconError writeFailed(OutputName output, const std::string& reason) {
  return ending(Stage::kWrite, std::string(nameOf(output)) + std::string(kWriteFailed) + reason);
}

IconError stageFailed(const IconError& error, const std::string& input, OutputName output) {
  // Only load and draw keep their own messages. A usage or write error coming from a stage is told
  // as a write failure of `output`, with status 5.
  switch (error.stage) {
    case Stage::kLoad:
      return loadFailed(input, error.description);
    case Stage::kDraw:
      return renderFailed(error.description);
    case Stage::kUsage:
    case Stage::kWrite:
      break;
  }
  return writeFailed(output, error.description);
}

std::string oldCopyLeftBehind(OutputName output, const std::string& reason) {
  return std::string(nameOf(output)) + std::string(kLeftBehind) + reason;
}

std::string badgeInCentredSquare() { return std::string(kCentredSquare); }

// An error becomes one line with its stage as the status. Success is status 0 with each note on
// its own line, in order, or empty text when there are no notes.
platform::Exit exitOf(const Outcome& outcome) {
  if (!outcome.ok())
    return {static_cast<int>(outcome.error().stage), outcome.error().description + "\n"};
  std::string text;
  for (const std::string& note : outcome.value()) text += note + "\n";
  return {0, std::move(text)};
}

// The order of the forms is fixed: messages_test pairs the i-th form with the i-th outcome it
// builds, and reads [6] as the centred-square note. The strings are statics, built on the first
// call, so the string_views in `forms` stay valid.
std::span<const MessageForm> messageForms() {
  static const std::string loadFailed = std::string(kLoadFailed) + "<path>";
  static const std::string renderFailed = std::string(kRenderFailed) + "<what>";
  static const std::string writeFailed = "<output>" + std::string(kWriteFailed) + "<reason>";
  static const std::string leftBehind = "<output>" + std::string(kLeftBehind) + "<reason>";
  static const std::string invalid =
      "<option>" + std::string(kMustBe) + "<values>" + std::string(kNot) + "\"<value>\"";
  static const std::string tooLong = std::string(kTooLong) + "<style> badge: <label>";
  static const std::string skipped = std::string(kSkipped) + "<argument>";
  static const std::string fellBack = std::string(kFellBack) + "<value>";
  static const MessageForm forms[] = {{2, kUsage},         {3, loadFailed},  {4, kNoSizes},
                                      {4, renderFailed},   {5, writeFailed}, {0, leftBehind},
                                      {0, kCentredSquare}, {2, invalid},     {2, tooLong},
                                      {0, skipped},        {0, fellBack}};
  return forms;
}

std::span<const OutputName> everyOutput() {
  // Relies on OutputName running from 0 to kAndroid without gaps.
  static const auto every = [] {
    std::array<OutputName, static_cast<size_t>(OutputName::kAndroid) + 1> all{};
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<OutputName>(i);
    return all;
  }();
  return every;
}

}  // namespace cli
