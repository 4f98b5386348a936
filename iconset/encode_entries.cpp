#include "iconset/encode_entries.h"

#include "platform/codecs/codecs.h"

std::optional<std::vector<std::vector<uint8_t>>> encodeEntries(
    const std::vector<RenderedEntry>& entries) {
  std::vector<platform::PngPicture> pictures;
  std::vector<size_t> pictureOf;
  const RenderedEntry* previous = nullptr;
  for (const RenderedEntry& entry : entries) {
    if (!previous || !previous->image.sharesPixelsWith(entry.image) || previous->size != entry.size)
      pictures.push_back({&entry.image, double(entry.size), double(entry.size)});
    pictureOf.push_back(pictures.size() - 1);
    previous = &entry;
  }
  // All at once, so that the small pictures share the cores with the large ones.
  std::vector<std::optional<std::vector<uint8_t>>> encoded = platform::encodePngs(pictures);
  std::vector<std::vector<uint8_t>> out;
  for (size_t picture : pictureOf) {
    if (!encoded[picture]) return std::nullopt;
    out.push_back(*encoded[picture]);
  }
  return out;
}
