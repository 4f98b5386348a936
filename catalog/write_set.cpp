#include "catalog/write_set.h"

#include <algorithm>
#include <new>

#include "platform/codecs/codecs.h"

namespace catalog {
namespace {

std::optional<IconError> build(const AppIconSet& source,
                               const std::vector<RedrawnPicture>& pictures,
                               const std::string& built) {
  if (auto error = platform::writeFile(platform::joinPath(built, "Contents.json"), source.contents))
    return error;
  for (const RedrawnPicture& picture : pictures) {
    // One pixel per point, as in the icon-set writer: Xcode goes by the pixel size.
    const std::optional<std::vector<uint8_t>> png =
        picture.opaque
            ? platform::encodePngOpaque(picture.image, picture.image.width(),
                                        picture.image.height())
            : platform::encodePng(picture.image, picture.image.width(), picture.image.height());
    if (!png) return IconError{"catalog", 3, "PNG encode failed: " + picture.fileName};
    if (auto error = platform::writeFile(platform::joinPath(built, picture.fileName), *png))
      return error;
  }
  Result<std::vector<std::string>> names = platform::listDirectory(source.directory);
  if (!names.ok()) return names.error();
  for (const std::string& name : names.value()) {
    const bool redrawn = name == "Contents.json" || std::any_of(pictures.begin(), pictures.end(),
                                                                [&](const RedrawnPicture& picture) {
                                                                  return picture.fileName == name;
                                                                });
    // An output inside the source folder puts the folder being built there too.
    const std::string from = platform::joinPath(source.directory, name);
    if (redrawn || platform::absolutePath(from) == built) continue;
    if (auto error = platform::copyItem(from, platform::joinPath(built, name))) return error;
  }
  return std::nullopt;
}

std::optional<IconError> buildAndInstall(const AppIconSet& source,
                                         const std::vector<RedrawnPicture>& pictures,
                                         const std::string& outputPath) {
  const std::string target = platform::withoutTrailingSlashes(platform::absolutePath(outputPath));
  Result<std::string> built = platform::makeDirectoryBeside(target);
  if (!built.ok()) return built.error();
  const platform::RemovalGuard guard(built.value());
  if (auto error = build(source, pictures, built.value())) return error;
  return platform::installDirectory(built.value(), target);
}

}  // namespace

std::optional<IconError> writeBadgedSet(const AppIconSet& source,
                                        const std::vector<RedrawnPicture>& pictures,
                                        const std::string& outputPath) {
  try {
    return buildAndInstall(source, pictures, outputPath);
  } catch (const std::bad_alloc&) {
    return IconError{"catalog", 3, "not enough memory"};
  }
}

}  // namespace catalog
