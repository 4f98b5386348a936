#include "cli/outputs.h"
#include "platform/codecs/codecs.h"
#include "platform/os/files.h"

namespace cli {

Outcome undecodable(const std::string& input, std::span<const uint8_t> bytes) {
  const std::optional<IconError> missing = platform::missingLibrary(platform::sniffFormat(bytes));
  return loadFailed(input, missing ? missing->description : "");
}

Outcome written(const Result<void>& result, OutputName what) {
  if (!result.ok()) return writeFailed(what, result.error().description);
  return Notes{};
}

// Old content that could not be removed does not undo the output, which is in place, but the
// user must learn where it was left.
Outcome written(const Result<platform::Written>& result, OutputName what) {
  if (!result.ok()) return writeFailed(what, result.error().description);
  if (const auto& warning = result.value().warning) return Notes{oldCopyLeftBehind(what, *warning)};
  return Notes{};
}

bool isIconBundle(const std::string& path) {
  return platform::hasSuffixIgnoringCase(platform::withoutTrailingSlashes(path), ".icon") &&
         platform::itemKind(path, true) == platform::ItemKind::kDirectory;
}

}  // namespace cli
