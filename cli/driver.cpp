#include "cli/driver.h"

#include <cerrno>
#include <new>

#include "cli/formats.h"
#include "cli/help.h"
#include "cli/outputs.h"
#include "icns/size_table.h"
#include "iconset/write_folder.h"
#include "iconset/write_icns.h"
#include "input/load_base.h"
#include "platform/os/files.h"
#include "platform/os/folder_lock.h"
#include "platform/unicode/unicode.h"
#include "render/render_icon.h"

namespace cli {

namespace {

// The size table as (size, scale) pairs, in its order.
constexpr std::array<SizeEntry, 10> sizeEntries() {
  std::array<SizeEntry, 10> out{};
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = {icns::kSizeTable[i].size, icns::kSizeTable[i].scale};
  return out;
}

// The folder an item at path lies in, links at the path's end followed.
std::string folderOf(const std::string& path) {
  const std::string absolute = platform::withoutTrailingSlashes(platform::absolutePath(path));
  Result<std::string> resolved = platform::resolveLinks(absolute);
  return platform::parentDirectory(resolved.ok() ? resolved.value() : absolute);
}

// Runs on one target take turns: each holds the folder it writes into, and the one holding the
// folder it reads, from before reading until its output is in place. Holding the output's
// folder, a run also clears the scratch of our runs that were killed there.
platform::FolderLocks lockTargets(const Job& job) {
  std::vector<std::string> folders = {folderOf(job.output)};
  if (platform::itemKind(job.input, true) == platform::ItemKind::kDirectory) {
    Result<std::string> set = catalog::findAppIconSet(job.input);
    folders.push_back(folderOf(set.ok() ? set.value() : job.input));
  }
  platform::FolderLocks locks = platform::lockFolders(folders);
  if (locks.holds(folders[0])) platform::removeStaleScratch(folders[0]);
  return locks;
}

IconError outOfMemory(Stage stage) {
  return IconError{"memory", ENOMEM, "not enough memory", stage};
}

// The stage's work, memory running out in it being that stage's failure: the one place a run
// turns std::bad_alloc into an error.
template <class Work>
auto inStage(Stage stage, Work work) {
  return [stage, work](const auto&... arguments) -> decltype(work(arguments...)) {
    try {
      return work(arguments...);
    } catch (const std::bad_alloc&) {
      return outOfMemory(stage);
    }
  };
}

// The whole job, once the locks are held.
Outcome runJob(const Pipeline& pipeline, const Job& job) {
  const bool plainFolder = isPlainFolder(job.input);
  const OutputFormat& format = outputFormatFor(job.output, plainFolder);
  if (format.name != OutputName::kIconBundle && isIconBundle(job.input))
    return loadFailed(job.input, "an .icon bundle is badged only into an .icon output");
  // A folder's icons keep their own formats: it is badged into a folder, or (as before folders
  // were) into an .icns or icon set from the one Xcode icon set it holds.
  if (plainFolder && format.singleFile)
    return loadFailed(job.input, "a folder is badged into a folder, not into a single file");
  try {
    return format.run(pipeline, job);
  } catch (const std::bad_alloc&) {
    return stageFailed(outOfMemory(Stage::kWrite), job.input, format.name);
  }
}

}  // namespace

Args args;
platform::Color badgeColor;
const std::array<SizeEntry, 10> sizes = sizeEntries();
std::vector<iconset::RenderedEntry> rendered;

Pipeline realPipeline() {
  return Pipeline{inStage(Stage::kLoad, input::loadBaseImage),
                  [](const platform::Image& base, int size, const std::string& label,
                     const platform::Color& badge, const render::BadgeStyle& style) {
                    return render::renderIcon(base, size, label, badge, style);
                  },
                  inStage(Stage::kWrite, iconset::writeIcns),
                  inStage(Stage::kWrite, iconset::writeIconsetFolder),
                  inStage(Stage::kLoad, catalog::readAppIconSet),
                  inStage(Stage::kWrite, catalog::writeBadgedSet),
                  inStage(Stage::kLoad, catalog::readIconBundle),
                  inStage(Stage::kWrite, catalog::writeBadgedBundle),
                  inStage(Stage::kLoad, platform::MappedFile::open),
                  inStage(Stage::kWrite, platform::replaceFile)};
}

platform::Exit runDriver(const Pipeline& pipeline) {
  if (args.help) return {0, "", helpText()};
  if (args.version) return {0, "", versionText()};
  if (!args.input || !args.output) return exitOf(usageMessage());
  const Result<Job> job = jobFrom(args);
  if (!job.ok()) return exitOf(job.error());
  badgeColor = job->color;
  const platform::FolderLocks locks = lockTargets(*job);
  Outcome outcome = runJob(pipeline, *job);
  if (!outcome.ok()) return exitOf(outcome);
  Notes notes = argumentNotes(args);
  notes.insert(notes.end(), outcome->begin(), outcome->end());
  return exitOf(notes);
}

int badgewrightMain(int argc, const char* const* argv) {
  platform::prepareProcess();
  // Each stage turns memory running out into its own failure; what is left is the driver's own
  // bookkeeping, which cannot finish the run either.
  try {
    args = parseArgs(argc, argv);
    const platform::Exit exit = runDriver(realPipeline());
    // Messages are UTF-8; a path given in other bytes is shown with U+FFFD in their place.
    if (!exit.output.empty()) platform::writeStandardOutput(exit.output);
    if (!exit.message.empty())
      platform::writeStandardError(platform::decodeUtf8Lossy(exit.message));
    return exit.status;
  } catch (const std::bad_alloc&) {
    const platform::Exit exit = exitOf(writeFailed(OutputName::kIcns, "not enough memory"));
    platform::writeStandardError(exit.message);
    return exit.status;
  }
}

}  // namespace cli
