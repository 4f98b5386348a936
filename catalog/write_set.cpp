#include "catalog/write_set.h"

#include <algorithm>
#include <new>

#include "catalog/contents.h"
#include "platform/codecs/codecs.h"
#include "platform/os/files.h"
#include "platform/os/folder_replace.h"

namespace catalog {
namespace {

Result<void> build(const AppIconSet& source, const DrawPicture& draw, const std::string& built) {
  // Each file written keeps the permission bits of the one it replaces.
  const auto sourceBits = [&](const std::string& name) {
    return platform::permissionBits(platform::joinPath(source.directory, name));
  };
  if (Result<void> error = platform::writeFileDurably(platform::joinPath(built, "Contents.json"),
                                                      source.contents, sourceBits("Contents.json"));
      !error.ok())
    return error.error();
  // Each picture is written under the name its folder holds it by, which differs from the name
  // in Contents.json where the file system ignores case or normalisation; two names it finds as
  // one file are written once.
  const std::vector<SetFile>& files = source.files;
  for (size_t i = 0; i < files.size(); ++i) {
    const SetFile& file = files[i];
    if (std::any_of(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(i),
                    [&](const SetFile& f) { return f.storedName == file.storedName; }))
      continue;
    const std::string path = platform::joinPath(built, file.storedName);
    std::optional<std::vector<uint8_t>> png;
    for (size_t j = 0; j < i && !png; ++j) {
      if (*files[j].bytes != *file.bytes) continue;
      Result<std::vector<uint8_t>> same = platform::readFile(
          platform::joinPath(built, files[j].storedName), platform::kLimits.maxInputBytes);
      if (!same.ok()) return same.error();
      png = std::move(same.value());
    }
    if (!png) {
      Result<platform::RasterImage> image = draw(file);
      if (!image.ok()) return image.error();
      const platform::RasterImage& picture = image.value();
      // One pixel per point, as in the .icns writer: Xcode goes by the pixel size. A tinted
      // picture is badged in grey levels, so a grey one stays grey.
      const double w = picture.width(), h = picture.height();
      png = file.grey && isTinted(file.appearance)
                ? platform::encodePngGrey(picture, w, h, file.alpha)
            : file.alpha ? platform::encodePng(picture, w, h)
                         : platform::encodePngOpaque(picture, w, h);
      if (!png) return IconError{"catalog", 3, "PNG encode failed: " + file.name};
    }
    if (Result<void> error = platform::writeFileDurably(path, *png, sourceBits(file.storedName));
        !error.ok())
      return error.error();
  }
  Result<std::vector<std::string>> names = platform::listDirectory(source.directory);
  if (!names.ok()) return names.error();
  for (const std::string& name : names.value()) {
    const bool redrawn = name == "Contents.json" ||
                         std::any_of(files.begin(), files.end(),
                                     [&](const SetFile& f) { return f.storedName == name; });
    if (redrawn) continue;
    // An output inside the source folder puts the folder being built there too.
    if (Result<void> error = platform::copyItem(platform::joinPath(source.directory, name),
                                                platform::joinPath(built, name), built);
        !error.ok())
      return error.error();
  }
  return {};
}

}  // namespace

Result<platform::Written> writeBadgedSet(const AppIconSet& source, const DrawPicture& draw,
                                         const std::string& outputPath) {
  return platform::replaceDirectory(
      outputPath, [&](const std::string& built) { return build(source, draw, built); },
      platform::permissionBits(source.directory), source.directory);
}

}  // namespace catalog
