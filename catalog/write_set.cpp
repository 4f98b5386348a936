#include "catalog/write_set.h"

#include <algorithm>
#include <new>

#include "platform/codecs/codecs.h"

namespace catalog {
namespace {

std::optional<IconError> build(const AppIconSet& source,
                               const std::vector<RedrawnPicture>& pictures,
                               const std::string& built) {
  // Each file written keeps the permission bits of the one it replaces.
  const auto sourceBits = [&](const std::string& name) {
    return platform::permissionBits(platform::joinPath(source.directory, name));
  };
  if (auto error = platform::writeFileDurably(platform::joinPath(built, "Contents.json"),
                                              source.contents, sourceBits("Contents.json")))
    return error;
  for (const RedrawnPicture& picture : pictures) {
    // One pixel per point, as in the icon-set writer: Xcode goes by the pixel size.
    const std::optional<std::vector<uint8_t>> png =
        picture.opaque
            ? platform::encodePngOpaque(picture.image, picture.image.width(),
                                        picture.image.height())
            : platform::encodePng(picture.image, picture.image.width(), picture.image.height());
    if (!png) return IconError{"catalog", 3, "PNG encode failed: " + picture.fileName};
    if (auto error = platform::writeFileDurably(platform::joinPath(built, picture.fileName), *png,
                                                sourceBits(picture.fileName)))
      return error;
  }
  Result<std::vector<std::string>> names = platform::listDirectory(source.directory);
  if (!names.ok()) return names.error();
  for (const std::string& name : names.value()) {
    const bool redrawn = name == "Contents.json" || std::any_of(pictures.begin(), pictures.end(),
                                                                [&](const RedrawnPicture& picture) {
                                                                  return picture.fileName == name;
                                                                });
    if (redrawn) continue;
    // An output inside the source folder puts the folder being built there too.
    if (auto error = platform::copyItem(platform::joinPath(source.directory, name),
                                        platform::joinPath(built, name), built))
      return error;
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
  return platform::installDirectory(built.value(), target,
                                    platform::permissionBits(source.directory));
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
