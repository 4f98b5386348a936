/*
 * Builds a lazily decoded image from the square pictures of one appearance of an Xcode icon set.
 * Each representation decodes its file only when asked, and is kept only if the result has the
 * edge the set declares.
 */
#include "input/load_catalog.h"

#include <algorithm>
#include <vector>

namespace input {

namespace {

// Every file is as good a coding of its edge as any other, and as the encoded pictures of a
// container.
constexpr int kRank = 5;

}  // namespace

std::optional<platform::Image> imageOfAppearance(const catalog::AppIconSet& set,
                                                 const std::string& appearance) {
  const auto usable = [&](const catalog::SetFile& file) {
    return file.appearance == appearance && file.size && file.size->width == file.size->height;
  };
  // If any usable file is marked mac, the others are skipped.
  const bool macOnly = std::any_of(set.files.begin(), set.files.end(),
                                   [&](const auto& file) { return usable(file) && file.mac; });
  std::vector<platform::Representation> representations;
  for (const catalog::SetFile& file : set.files) {
    if (!usable(file) || (macOnly && !file.mac)) continue;
    const int edge = file.size->width;
    representations.push_back(
        {edge, kRank, [bytes = file.bytes, edge]() -> std::optional<platform::RasterImage> {
           std::optional<platform::RasterImage> picture = platform::decodePicture(*bytes);
           // A picture that fails to decode, or whose size differs from the declared square edge,
           // gives nothing for that representation.
           if (!picture || picture->width() != edge || picture->height() != edge)
             return std::nullopt;
           return picture;
         }});
  }
  return platform::Image::fromRepresentations(std::move(representations));
}

}  // namespace input
