#include "cli/outputs.h"
#include "platform/codecs/codecs.h"

Outcome unloadable(const std::string& input, const std::string& why) {
  return {3, "could not load input: " + input + (why.empty() ? "" : ": " + why) + "\n"};
}

Outcome undecodable(const std::string& input, std::span<const uint8_t> bytes) {
  const std::optional<IconError> missing = platform::missingLibrary(platform::sniffFormat(bytes));
  return unloadable(input, missing ? missing->description : "");
}

Outcome written(const std::optional<IconError>& error, const std::string& what) {
  if (!error) return {0, ""};
  return {5, what + " write failed: " + error->description + "\n"};
}

// Old content that could not be removed does not undo the output, which is in place, but the
// user must learn where it was left.
Outcome written(const Result<platform::Written>& result, const std::string& what) {
  if (!result.ok()) return written(std::optional<IconError>(result.error()), what);
  if (const auto& warning = result.value().warning)
    return {0, what + " written, but the old copy was left behind: " + *warning + "\n"};
  return {0, ""};
}

bool isIconBundle(const std::string& path) {
  return platform::hasSuffixIgnoringCase(platform::withoutTrailingSlashes(path), ".icon") &&
         platform::itemKind(path, true) == platform::ItemKind::kDirectory;
}
