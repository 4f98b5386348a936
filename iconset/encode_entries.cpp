/*
 * Turns rendered entries into PNG files, encoding each distinct picture once. encodeEntries merges
 * consecutive entries that share pixels and size into one picture. It sends the pictures with no
 * pending encoding to platform::encodePngs in one batch, and takes the rest from the PendingPng
 * that encodeAhead started. It then copies each entry's file from its picture's slot.
 */
#include "iconset/encode_entries.h"

namespace iconset {

namespace {

platform::PngPicture pngPicture(const RenderedEntry& entry) {
  return {&entry.image, double(entry.size), double(entry.size)};
}

}  // namespace

std::shared_ptr<platform::PendingPng> encodeAhead(const RenderedEntry& entry) {
  return platform::encodePngAhead(pngPicture(entry));
}

std::optional<std::vector<std::vector<uint8_t>>> encodeEntries(
    const std::vector<RenderedEntry>& entries) {
  std::vector<const RenderedEntry*> pictures;
  std::vector<size_t> pictureOf;
  const RenderedEntry* previous = nullptr;
  for (const RenderedEntry& entry : entries) {
    // Only neighbours are compared, so a picture shared by entries that are not adjacent is
    // encoded once per run.
    if (!previous || !previous->image.sharesPixelsWith(entry.image) || previous->size != entry.size)
      pictures.push_back(&entry);
    // pictureOf maps each entry to its picture; for entries 16@1, 32@2 and 32@1 where the last two
    // share an image, it is 0, 1, 1.
    pictureOf.push_back(pictures.size() - 1);
    previous = &entry;
  }
  // Those not started ahead are encoded together, so that the small pictures share the cores
  // with the large ones; the queue finishes those started ahead meanwhile.
  std::vector<platform::PngPicture> fresh;
  std::vector<size_t> freshAt;
  for (size_t i = 0; i < pictures.size(); ++i)
    if (!pictures[i]->png) {
      fresh.push_back(pngPicture(*pictures[i]));
      freshAt.push_back(i);
    }
  std::vector<std::optional<std::vector<uint8_t>>> encoded(pictures.size());
  std::vector<std::optional<std::vector<uint8_t>>> done = platform::encodePngs(fresh);
  for (size_t k = 0; k < freshAt.size(); ++k) encoded[freshAt[k]] = std::move(done[k]);
  for (size_t i = 0; i < pictures.size(); ++i)
    if (pictures[i]->png) encoded[i] = pictures[i]->png->take();
  std::vector<std::vector<uint8_t>> out;
  for (size_t picture : pictureOf) {
    // One picture that failed fails the whole set.
    if (!encoded[picture]) return std::nullopt;
    out.push_back(*encoded[picture]);
  }
  return out;
}

}  // namespace iconset
