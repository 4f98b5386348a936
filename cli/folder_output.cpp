#include "cli/outputs.h"
#include "icns/icns.h"
#include "ico/ico.h"
#include "platform/codecs/byte_order.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/svg.h"
#include "platform/os/mapped_file.h"

namespace {

// The run that badges one item of a folder into its copy, chosen by what the item is: folders by
// their ending, files by their content; nothing for an item copied as it is.
Run runForFile(const std::string& path) {
  Result<platform::MappedFile> file =
      platform::MappedFile::open(path, platform::kLimits.maxInputBytes);
  if (!file.ok()) return nullptr;
  const std::span<const uint8_t> bytes = file.value().bytes();
  if (bytes.size() >= 4 && platform::loadBe32(bytes.data()) == icns::fourcc("icns")) return runIcns;
  if (ico::looksLikeIco(bytes)) return runIco;
  if (platform::looksLikeSvg(bytes)) return runSvg;
  return pictureRunFor(bytes);
}

Run runForFolder(const std::string& path) {
  const std::string name = platform::withoutTrailingSlashes(path);
  if (platform::hasSuffixIgnoringCase(name, ".appiconset")) return runAppIconSet;
  if (platform::hasSuffixIgnoringCase(name, ".icon")) return runIconBundle;
  return nullptr;
}

Outcome badgeFolder(const Pipeline& pipeline, const std::string& source, const std::string& copy,
                    std::string& warnings);

// Badges every item of the source folder into its copy, which holds the same names: items the
// runs badge are replaced in the copy by the run, folders of no format of their own are walked.
// The first run that fails ends the walk with its outcome; warnings are gathered.
Outcome badgeTree(const Pipeline& pipeline, const std::string& source, const std::string& copy,
                  std::string& warnings) {
  Result<std::vector<std::string>> names = platform::listDirectory(source);
  if (!names.ok()) return unloadable(names.error().description);
  for (const std::string& name : names.value()) {
    const std::string from = platform::joinPath(source, name), to = platform::joinPath(copy, name);
    if (platform::itemKind(to, false) == platform::ItemKind::kMissing) continue;  // left out
    Run run = nullptr;
    switch (platform::itemKind(from, false)) {
      case platform::ItemKind::kDirectory:
        run = runForFolder(from);
        if (!run) {
          if (Outcome walked = badgeFolder(pipeline, from, to, warnings); walked.status != 0)
            return walked;
          continue;
        }
        break;
      case platform::ItemKind::kRegularFile:
        run = runForFile(from);
        break;
      default:  // links stay links, copied as they are
        break;
    }
    if (!run) continue;
    args.input = from;
    args.output = to;
    const Outcome outcome = run(pipeline);
    if (outcome.status != 0) return outcome;
    warnings += outcome.message;
  }
  return {0, ""};
}

// An Android resource folder's launcher icons, or every icon of any other folder.
Outcome badgeFolder(const Pipeline& pipeline, const std::string& source, const std::string& copy,
                    std::string& warnings) {
  return isAndroidResources(source) ? badgeAndroidResources(pipeline, source, copy, false, warnings)
                                    : badgeTree(pipeline, source, copy, warnings);
}

}  // namespace

// A copy of the input folder, built beside the output and put in its place at once, with every
// icon in it badged in its own format and every other item copied as it is. An Android resource
// folder badged into another folder (a build type's resources, which override the main ones file
// by file) gives only the files that override, added to what that folder holds.
Outcome runFolder(const Pipeline& pipeline) {
  const std::string source = *args.input, target = *args.output;
  const bool overrides = isAndroidResources(source) && !platform::sameItem(source, target);
  const bool targetIsFolder = platform::itemKind(target, true) == platform::ItemKind::kDirectory;
  std::string warnings;
  Outcome failed{0, ""};
  const auto build = [&](const std::string& built) -> std::optional<IconError> {
    const std::string& start = overrides ? target : source;
    if (!overrides || targetIsFolder) {
      Result<std::vector<std::string>> names = platform::listDirectory(start);
      if (!names.ok()) return names.error();
      // An output inside the input is not copied into itself.
      for (const std::string& name : names.value())
        if (std::optional<IconError> error = platform::copyItem(
                platform::joinPath(start, name), platform::joinPath(built, name), target))
          return error;
    }
    failed = overrides ? badgeAndroidResources(pipeline, source, built, true, warnings)
                       : badgeFolder(pipeline, source, built, warnings);
    if (failed.status != 0) return IconError{"folder", failed.status, ""};
    return std::nullopt;
  };
  // A build type's resource folder is often not there yet (app/src/debug/res).
  if (overrides && !targetIsFolder)
    if (std::optional<IconError> error = platform::makeDirectory(platform::parentDirectory(
            platform::withoutTrailingSlashes(platform::absolutePath(target)))))
      return written(error, "folder");
  const Result<platform::Written> result = platform::replaceDirectory(
      target, build, platform::permissionBits(overrides && targetIsFolder ? target : source));
  args.input = source;
  args.output = target;
  if (failed.status != 0) return failed;
  const Outcome outcome = written(result, "folder");
  if (outcome.status == 0 && outcome.message.empty()) return {0, warnings};
  return outcome;
}
