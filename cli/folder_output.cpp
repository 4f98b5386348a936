#include <set>

#include "cli/accessory_icons.h"
#include "cli/formats.h"
#include "cli/outputs.h"
#include "platform/codecs/codecs.h"
#include "platform/os/files.h"
#include "platform/os/mapped_file.h"
#include "platform/os/test_seams.h"

namespace cli {

namespace {

// The run that badges one file of a folder into its copy, by its content (outputFormats); nothing
// for an item copied as it is, and for a picture whose name says it is no application icon.
Run runForFileAt(const std::string& path) {
  if (isAccessoryIcon(std::string_view(path).substr(path.rfind('/') + 1))) return nullptr;
  Result<platform::MappedFile> file =
      platform::MappedFile::open(path, platform::kLimits.maxInputBytes);
  if (!file.ok()) return nullptr;
  return runForFile(file.value().bytes());
}

// Badges every item of the copy (a copy of the folder `source` as it was read) in place, walking
// it rather than the source, so that what is badged is what was copied: an item that was a link
// stays one, whatever the source holds now. Android resource folders take their own rules, read
// from the source (an earlier run's layers name files the copy loses first). Folders of no format
// of their own are walked, with the folders still to visit on the heap. The first run that fails
// ends the walk with its outcome; notes are gathered.
Outcome badgeTree(const Pipeline& pipeline, const Job& job, const std::string& source,
                  const std::string& copy, Notes& notes) {
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    const std::string here = folder.empty() ? copy : platform::joinPath(copy, folder);
    if (isAndroidResources(here)) {
      const std::string from = folder.empty() ? source : platform::joinPath(source, folder);
      if (Outcome outcome = badgeAndroidResources(pipeline, job, from, here, false, notes);
          !outcome.ok())
        return outcome;
      continue;
    }
    Result<std::vector<std::string>> names = platform::listDirectory(here);
    if (!names.ok()) return loadFailed(job.input, names.error().description);
    for (auto name = names.value().rbegin(); name != names.value().rend(); ++name) {
      const std::string item = platform::joinPath(here, *name);
      Run run = nullptr;
      switch (platform::itemKind(item, false)) {
        case platform::ItemKind::kDirectory:
          run = runForFolder(item);
          if (!run) pending.push_back(folder.empty() ? *name : platform::joinPath(folder, *name));
          break;
        case platform::ItemKind::kRegularFile:
          run = runForFileAt(item);
          break;
        default:  // links stay links, copied as they are
          break;
      }
      if (!run) continue;
      const Outcome outcome = run(pipeline, job.on(item, item));
      if (!outcome.ok()) return outcome;
      notes.insert(notes.end(), outcome.value().begin(), outcome.value().end());
    }
  }
  return Notes{};
}

// Fills `built` with what a run in place may change of the folder `source`: folders, the items
// judged to be icons (a folder of a format of its own and an Android resource folder whole),
// links and FIFOs; every other file is named in `leftAlone` instead of being copied, as nothing
// in it changes. The folders still to visit are kept on the heap.
Result<void> copyIcons(const std::string& source, const std::string& built,
                       std::set<std::string>& leftAlone) {
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    const std::string from = folder.empty() ? source : platform::joinPath(source, folder);
    Result<std::vector<std::string>> names = platform::listDirectory(from);
    if (!names.ok()) return names.error();
    for (const std::string& name : names.value()) {
      if (name.starts_with(platform::kScratchPrefix)) continue;
      const std::string relative = folder.empty() ? name : folder + "/" + name;
      const std::string item = platform::joinPath(source, relative);
      const std::string to = platform::joinPath(built, relative);
      const platform::ItemKind kind = platform::itemKind(item, false);
      if (kind == platform::ItemKind::kDirectory && !runForFolder(item) &&
          !isAndroidResources(item)) {
        if (Result<void> error = platform::makePrivateFolder(to); !error.ok()) return error.error();
        pending.push_back(relative);
        continue;
      }
      if (kind == platform::ItemKind::kRegularFile && !runForFileAt(item)) {
        leftAlone.insert(relative);
        continue;
      }
      if (Result<void> error = platform::copyItem(item, to); !error.ok()) return error.error();
    }
  }
  return {};
}

// The message with each path in the copy told as the path the user knows: a load failure names
// the input's item, anything else the output's.
std::string withUserPaths(std::string message, const std::string& copy, const std::string& input,
                          const std::string& output, Stage stage) {
  const std::string& shown = stage == Stage::kLoad ? input : output;
  for (size_t at = 0; (at = message.find(copy, at)) != std::string::npos;) {
    message.replace(at, copy.size(), shown);
    at += shown.size();
  }
  // An item's own folder output inside the copy is built in a workspace of its own, named with
  // kScratchPrefix and six characters, its items under "tree".
  const std::string nested = "/" + std::string(platform::kScratchPrefix);
  for (size_t at = 0; (at = message.find(nested, at)) != std::string::npos;) {
    const size_t end = at + nested.size() + 6;
    if (message.compare(end, 5, "/tree") == 0)
      message.erase(at, end + 5 - at);
    else
      at = end;
  }
  return message;
}

}  // namespace

// The output folder made to hold a badged copy of the input folder, in one transaction that
// changes only what differs from what the output holds: every icon badged in its own format,
// every other item as it is, and whatever else the output holds kept. An Android resource folder
// badged into another folder (a build type's resources, which override the main ones file by
// file) gives only the files that override, added to what that folder holds.
Outcome runFolder(const Pipeline& pipeline, const Job& job) {
  const std::string &source = job.input, &target = job.output;
  const bool overrides = isAndroidResources(source) && !platform::sameItem(source, target);
  const bool targetIsFolder = platform::itemKind(target, true) == platform::ItemKind::kDirectory;
  const std::string start = overrides ? target : source;
  std::string copy;
  Notes notes;
  std::optional<IconError> walkFailed;  // what ended the walk of the copy
  // In place, only what may change is copied: a folder of thousands of files around one icon
  // costs what the icon does.
  const bool inPlace =
      !overrides && platform::sameItem(source, target) && !isAndroidResources(source);
  std::set<std::string> leftAlone;
  const auto build = [&](const std::string& built) -> Result<void> {
    copy = built;
    if (inPlace) {
      if (Result<void> error = copyIcons(source, built, leftAlone); !error.ok())
        return error.error();
    } else if (!overrides || targetIsFolder) {
      Result<std::vector<std::string>> names = platform::listDirectory(start);
      if (!names.ok()) return names.error();
      // An output inside the input is not copied into itself.
      for (const std::string& name : names.value())
        if (Result<void> error = platform::copyItem(platform::joinPath(start, name),
                                                    platform::joinPath(built, name), target);
            !error.ok())
          return error.error();
    }
    platform::seams::pauseAt("copied");
    const Outcome walked = overrides
                               ? badgeAndroidResources(pipeline, job, source, built, true, notes)
                               : badgeTree(pipeline, job, source, built, notes);
    if (!walked.ok()) walkFailed = walked.error();
    return walked.ok() ? Result<void>() : walked.error();
  };
  // A build type's resource folder is often not there yet (app/src/debug/res): the folders
  // made for it go again when the run fails.
  std::vector<std::string> madeFolders;
  if (overrides && !targetIsFolder) {
    const std::string parent =
        platform::parentDirectory(platform::withoutTrailingSlashes(platform::absolutePath(target)));
    for (std::string at = parent; platform::itemKind(at, false) == platform::ItemKind::kMissing;
         at = platform::parentDirectory(at))
      madeFolders.push_back(at);
    if (Result<void> error = platform::makeDirectory(parent); !error.ok())
      return written(error, OutputName::kFolder);
  }
  const Result<platform::Written> result = platform::replaceDirectory(
      target, build, platform::permissionBits(overrides && targetIsFolder ? target : source), start,
      &leftAlone);
  const Outcome outcome = walkFailed ? *walkFailed : written(result, OutputName::kFolder);
  const auto told = [&](std::string message, Stage stage) {
    return copy.empty() ? message : withUserPaths(std::move(message), copy, source, target, stage);
  };
  if (!outcome.ok()) {
    for (const std::string& folder : madeFolders) platform::removeEmptyFolder(folder);
    IconError error = outcome.error();
    error.description = told(std::move(error.description), error.stage);
    return error;
  }
  // The items' notes name the input's items; the folder's own, the output.
  Notes all;
  for (std::string& note : notes) all.push_back(told(std::move(note), Stage::kLoad));
  for (const std::string& note : outcome.value()) all.push_back(told(note, Stage::kWrite));
  return all;
}

}  // namespace cli
