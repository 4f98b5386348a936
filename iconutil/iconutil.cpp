#include "iconutil/iconutil.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>

#include "icns/icns.h"
#include "icns/size_table.h"
#include "icns/stored_pictures.h"
#include "platform/codecs/codecs.h"
#include "platform/os/files.h"
#include "platform/os/folder_replace.h"
#include "platform/os/parallel.h"
#include "platform/os/process.h"
#include "platform/unicode/unicode.h"

namespace iconutil {

namespace {

const char kUsage[] =
    "usage: iconutil -c icns [-o file.icns] dir.iconset | iconutil -c iconset [-o dir.iconset] "
    "file.icns";

platform::Exit fail(const std::string& message) { return {1, "iconutil: " + message + "\n"}; }

// The size table's entries in the order Apple's converter writes their chunks.
std::array<const icns::SizeTableEntry*, icns::kSizeTable.size()> inChunkOrder() {
  std::array<const icns::SizeTableEntry*, icns::kSizeTable.size()> out{};
  for (const icns::SizeTableEntry& entry : icns::kSizeTable) out[entry.chunkOrder] = &entry;
  return out;
}

platform::Exit toIcns(const std::string& inputArg, std::optional<std::string> output) {
  const std::string input = platform::withoutTrailingSlashes(inputArg);
  if (!input.ends_with(".iconset")) return fail(input + ": not an .iconset directory");
  if (platform::itemKind(input, true) != platform::ItemKind::kDirectory)
    return fail(input + ": no such icon-set directory");
  if (!output) output = input.substr(0, input.size() - 8) + ".icns";

  // The set's files in chunk order, read first so that their checks can run at once.
  struct File {
    const icns::SizeTableEntry* entry;
    std::string path;
    std::vector<uint8_t> bytes;
    bool argb;
    // A set holds one picture under two names (icon_16x16@2x.png and icon_32x32.png, and so
    // on): a file of the same bytes as an earlier one is not checked again.
    const File* same = nullptr;
    std::optional<platform::RasterImage> picture;
    std::optional<platform::PixelSize> size;
  };
  std::vector<File> files;
  for (const icns::SizeTableEntry* entry : inChunkOrder()) {
    std::string path = platform::joinPath(input, entry->fileName());
    // Only regular files count; symbolic links are not followed.
    if (platform::itemKind(path, false) != platform::ItemKind::kRegularFile) continue;
    Result<std::vector<uint8_t>> bytes =
        platform::readFile(path, platform::kLimits.maxIconsetFileBytes);
    if (!bytes.ok()) return fail(bytes.error().description);
    // ARGB types hold the pixels themselves: small PNG entries are drawn scrambled by some
    // readers. The others hold the PNG file unchanged.
    const bool argb = icns::typeInfo(entry->type)->coding == icns::Coding::kArgb;
    files.push_back({entry, std::move(path), std::move(bytes.value()), argb, nullptr, std::nullopt,
                     std::nullopt});
  }
  for (File& file : files)
    for (const File& earlier : files) {
      if (&earlier == &file) break;
      if (!file.argb && !earlier.argb && !earlier.same && earlier.bytes == file.bytes) {
        file.same = &earlier;
        break;
      }
    }
  // The small entries the container holds as pixels are decoded first: the container's bytes
  // depend on them. The others go into it unchanged.
  for (File& file : files) {
    if (!file.argb) continue;
    try {
      file.picture = platform::decodePng(file.bytes);
    } catch (const std::bad_alloc&) {
    }
    if (file.picture)
      file.size = platform::PixelSize{file.picture->width(), file.picture->height()};
  }
  // Checking inflates every picture whole; the largest takes most of a conversion's time, so
  // it goes first, and the other cores check the rest meanwhile.
  std::vector<size_t> largestFirst;
  for (size_t i = 0; i < files.size(); ++i)
    if (!files[i].argb && !files[i].same) largestFirst.push_back(i);
  std::stable_sort(largestFirst.begin(), largestFirst.end(), [&files](size_t a, size_t b) {
    return files[a].entry->size > files[b].entry->size;
  });
  const auto checkOne = [&](size_t piece) {
    File& file = files[largestFirst[piece]];
    try {
      file.size = platform::checkPng(file.bytes);
    } catch (const std::bad_alloc&) {
      file.size.reset();
    }
  };
  const auto check = [&] {
    platform::forEachInParallel(largestFirst.size(), platform::hardwareThreads(), checkOne);
  };
  // The first file, in chunk order, that cannot go into the container, and why.
  const auto problem = [&]() -> std::optional<std::string> {
    for (const File& file : files) {
      const std::optional<platform::PixelSize> size = file.same ? file.same->size : file.size;
      const int edge = file.entry->size;
      if (!size) return file.path + ": not a valid PNG file";
      if (size->width != edge || size->height != edge)
        return file.path + ": is " + std::to_string(size->width) + "x" +
               std::to_string(size->height) + " pixels, expected " + std::to_string(edge) + "x" +
               std::to_string(edge);
    }
    if (files.empty()) return input + ": iconset contains no image resources";
    return std::nullopt;
  };

  std::vector<std::vector<uint8_t>> argbPayloads;
  argbPayloads.reserve(files.size());  // the chunks point into them
  std::vector<icns::Chunk> chunks;
  for (const File& file : files) {
    if (!file.argb) {
      chunks.push_back({file.entry->type, file.bytes});
    } else if (file.picture && file.picture->width() == file.entry->size &&
               file.picture->height() == file.entry->size) {
      argbPayloads.push_back(icns::encodeArgb(file.picture->rgba(), file.entry->size));
      chunks.push_back({file.entry->type, argbPayloads.back()});
    } else {
      check();
      return fail(*problem());
    }
  }
  const std::vector<uint8_t> container = icns::write(chunks);
  if (container.empty()) {
    check();
    return fail(problem().value_or(input + ": images too large for one container"));
  }
  // The container is written and flushed while the pictures are checked; it takes the output's
  // place only when they all pass.
  bool checked = false;
  std::optional<std::string> refused;
  const auto error = platform::replaceFileIf(*output, container, [&] {
    check();
    checked = true;
    refused = problem();
    return !refused;
  });
  if (!checked) {
    check();
    refused = problem();
  }
  if (refused) return fail(*refused);
  if (!error.ok()) return fail(error.error().description);
  return {0, ""};
}

// The iconset-folder file name of a stored picture's type.
std::string nameFor(const icns::TypeInfo& info) {
  const icns::SizeTableEntry* entry = icns::sizeTableEntryFor(info.type);
  return entry ? entry->fileName() : icns::iconsetFileName(info.edge, 1);
}

platform::Exit toIconset(const std::string& input, std::optional<std::string> output) {
  if (!output) {
    const std::string base = input.ends_with(".icns") ? input.substr(0, input.size() - 5) : input;
    output = base + ".iconset";
  }
  *output = platform::withoutTrailingSlashes(*output);
  Result<std::vector<uint8_t>> bytes = platform::readFile(input, platform::kLimits.maxInputBytes);
  if (!bytes.ok()) return fail(bytes.error().description);
  const Result<std::vector<icns::Chunk>> parsed = icns::parse(bytes.value());
  if (!parsed.ok()) return fail(input + ": " + parsed.error().description);
  if (platform::itemKind(*output, false) != platform::ItemKind::kMissing)
    return fail(*output + ": already exists");

  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const icns::StoredPicture& stored : icns::storedPictures(parsed.value())) {
    const std::string name = nameFor(*stored.info);
    bool taken = false;
    for (const auto& f : files) taken = taken || f.first == name;
    if (taken) continue;
    std::optional<platform::RasterImage> picture = icns::decodeStoredPicture(stored);
    if (!picture) continue;
    auto png = platform::encodePng(*picture, picture->width(), picture->height());
    if (!png) return fail(input + ": could not encode " + name);
    files.emplace_back(name, std::move(*png));
  }
  if (files.empty()) return fail(input + ": no image could be decoded");

  Result<std::string> temp = platform::makeDirectoryBeside(*output);
  if (!temp.ok()) return fail(temp.error().description);
  platform::RemovalGuard guard(temp.value());
  for (const auto& [name, png] : files) {
    if (Result<void> error = platform::writeFile(platform::joinPath(temp.value(), name), png);
        !error.ok())
      return fail(error.error().description);
  }
  // The folder gets a new folder's mode as it goes into place. Nothing stood at the output, so
  // nothing old can be left behind: no warning can come.
  const Result<platform::Written> installed =
      platform::installDirectory(temp.value(), *output, std::nullopt);
  if (!installed.ok()) return fail(installed.error().description);
  guard.release();
  return {0, ""};
}

platform::Exit convert(const std::vector<std::string>& arguments) {
  std::optional<std::string> mode, output, input;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if ((a == "-c" || a == "--convert") && i + 1 < arguments.size()) {
      mode = arguments[++i];
    } else if ((a == "-o" || a == "--output") && i + 1 < arguments.size()) {
      output = arguments[++i];
    } else if (!a.empty() && a[0] != '-' && !input) {
      input = a;
    } else {
      return {1, std::string(kUsage) + "\n"};
    }
  }
  if (!mode || !input) return {1, std::string(kUsage) + "\n"};
  if (*mode == "icns") return toIcns(*input, output);
  if (*mode == "iconset") return toIconset(*input, output);
  return fail("unknown conversion type: " + *mode);
}

}  // namespace

platform::Exit runIconutil(const std::vector<std::string>& arguments) {
  // Memory running out is a failure like any other; what was built beside the output is gone.
  try {
    return convert(arguments);
  } catch (const std::bad_alloc&) {
    return fail("not enough memory");
  }
}

int iconutilMain(int argc, const char* const* argv) {
  platform::prepareProcess();
  try {
    const platform::Exit outcome = runIconutil({argv + 1, argv + argc});
    if (!outcome.message.empty())
      platform::writeStandardError(platform::decodeUtf8Lossy(outcome.message));
    return outcome.status;
  } catch (const std::bad_alloc&) {
    platform::writeStandardError("iconutil: not enough memory\n");
    return 1;
  }
}

}  // namespace iconutil
