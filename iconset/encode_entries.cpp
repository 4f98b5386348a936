#include "iconset/encode_entries.h"

#include <algorithm>
#include <new>

std::shared_ptr<platform::PendingPng> encodeAhead(const RenderedEntry& entry) {
  return platform::encodePngAhead({&entry.image, double(entry.size), double(entry.size)});
}

std::optional<std::vector<std::vector<uint8_t>>> encodeEntries(
    const std::vector<RenderedEntry>& entries) {
  std::vector<const RenderedEntry*> pictures;
  std::vector<size_t> pictureOf;
  const RenderedEntry* previous = nullptr;
  for (const RenderedEntry& entry : entries) {
    if (!previous || !previous->image.sharesPixelsWith(entry.image) || previous->size != entry.size)
      pictures.push_back(&entry);
    pictureOf.push_back(pictures.size() - 1);
    previous = &entry;
  }
  // Those not started ahead are started together, the largest first, so that the small
  // pictures share the cores with the large ones.
  std::vector<size_t> order;
  for (size_t i = 0; i < pictures.size(); ++i)
    if (!pictures[i]->png) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return pictures[a]->size > pictures[b]->size; });
  std::vector<std::shared_ptr<platform::PendingPng>> pending(pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) pending[i] = pictures[i]->png;
  for (size_t i : order) {
    pending[i] = encodeAhead(*pictures[i]);
    // Nothing is started only when memory runs out, which the writer reports as such.
    if (!pending[i]) throw std::bad_alloc();
  }
  std::vector<std::optional<std::vector<uint8_t>>> encoded(pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i)
    if (pending[i]) encoded[i] = pending[i]->take();
  std::vector<std::vector<uint8_t>> out;
  for (size_t picture : pictureOf) {
    if (!encoded[picture]) return std::nullopt;
    out.push_back(*encoded[picture]);
  }
  return out;
}
