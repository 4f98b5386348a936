#include "cli/messages.h"

#include <array>

namespace cli {

namespace {

constexpr std::string_view kUsage =
    "usage: badgewright --input <base.icns> --output <out.icns> --label <text> --color "
    "<#RRGGBB>";
constexpr std::string_view kLoadFailed = "could not load input: ";
constexpr std::string_view kNoSizes = "no sizes rendered";
constexpr std::string_view kRenderFailed = "could not render: ";
constexpr std::string_view kWriteFailed = " write failed: ";
constexpr std::string_view kLeftBehind = " written, but the old copy was left behind: ";
constexpr std::string_view kCentredSquare =
    "svg written: its viewBox is not square, so the badge sits in the bottom-right corner of the "
    "largest centred square";

constexpr std::array<OutputName, 10> kEveryOutput = {
    OutputName::kIcns,   OutputName::kIconSet, OutputName::kAssetCatalog, OutputName::kIconBundle,
    OutputName::kIco,    OutputName::kSvg,     OutputName::kPng,          OutputName::kWebp,
    OutputName::kFolder, OutputName::kAndroid};

platform::Outcome line(int status, std::string text) { return {status, std::move(text) + "\n"}; }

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
  return "output";
}

platform::Outcome usageMessage() { return line(2, std::string(kUsage)); }

platform::Outcome loadFailed(const std::string& input, const std::string& why) {
  return line(3, std::string(kLoadFailed) + input + (why.empty() ? "" : ": " + why));
}

platform::Outcome noSizesRendered() { return line(4, std::string(kNoSizes)); }

platform::Outcome renderFailed(const std::string& what) {
  return line(4, std::string(kRenderFailed) + what);
}

platform::Outcome writeFailed(OutputName output, const std::string& reason) {
  return line(5, std::string(nameOf(output)) + std::string(kWriteFailed) + reason);
}

platform::Outcome oldCopyLeftBehind(OutputName output, const std::string& reason) {
  return line(0, std::string(nameOf(output)) + std::string(kLeftBehind) + reason);
}

platform::Outcome badgeInCentredSquare() { return line(0, std::string(kCentredSquare)); }

std::span<const MessageForm> messageForms() {
  static const std::string loadFailed = std::string(kLoadFailed) + "<path>";
  static const std::string renderFailed = std::string(kRenderFailed) + "<what>";
  static const std::string writeFailed = "<output>" + std::string(kWriteFailed) + "<reason>";
  static const std::string leftBehind = "<output>" + std::string(kLeftBehind) + "<reason>";
  static const MessageForm forms[] = {{2, kUsage},        {3, loadFailed},  {4, kNoSizes},
                                      {4, renderFailed},  {5, writeFailed}, {0, leftBehind},
                                      {0, kCentredSquare}};
  return forms;
}

std::span<const OutputName> everyOutput() { return kEveryOutput; }

}  // namespace cli
