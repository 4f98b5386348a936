#include "platform/graphics/image.h"

#include <algorithm>

#include "platform/codecs/limits.h"
#include "platform/graphics/resample.h"

namespace platform {

// The pictures of one image, decoded on first use and kept.
class PictureSource {
 public:
  explicit PictureSource(RasterImage single) {
    slots_.push_back({{single.width(), 0, nullptr}, std::move(single), false, nullptr});
  }
  explicit PictureSource(std::vector<Representation> representations) {
    // Largest first, then best coding, then the order given.
    std::stable_sort(representations.begin(), representations.end(),
                     [](const Representation& a, const Representation& b) {
                       if (a.edge != b.edge) return a.edge > b.edge;
                       return a.rank > b.rank;
                     });
    for (Representation& r : representations)
      slots_.push_back({std::move(r), std::nullopt, false, nullptr});
  }

  explicit PictureSource(std::function<std::optional<RasterImage>(int edge)> drawAt)
      : drawAt_(std::move(drawAt)) {}

  Pyramid* pyramidFor(int edge) {
    const std::optional<RasterImage> picture = pictureFor(edge);
    if (!picture) return nullptr;
    for (Slot& slot : slots_)
      if (slot.picture && slot.picture->sharesPixelsWith(*picture)) {
        if (!slot.pyramid) slot.pyramid = std::make_unique<Pyramid>(*slot.picture);
        return slot.pyramid.get();
      }
    return nullptr;
  }

  bool vector() const { return static_cast<bool>(drawAt_); }

  std::optional<RasterImage> pictureFor(int edge) {
    if (drawAt_) addDrawnSlot(edge);
    for (;;) {
      Slot* chosen = nullptr;
      for (Slot& slot : slots_) {
        if (slot.failed) continue;
        if (!chosen || slot.stored.edge >= edge) chosen = &slot;
        if (slot.stored.edge < edge) break;
      }
      // Slots run from large to small, so the last one at least `edge` wide (or the first
      // one, the largest) has been chosen; within an edge the best coding comes first.
      if (!chosen) return std::nullopt;
      chosen = firstOfEdge(chosen);
      if (chosen->picture) return chosen->picture;
      chosen->picture = chosen->stored.decode();
      if (chosen->picture) return chosen->picture;
      chosen->failed = true;
    }
  }

 private:
  struct Slot {
    Representation stored;
    std::optional<RasterImage> picture;
    bool failed;
    std::unique_ptr<Pyramid> pyramid;
  };
  // The best-coded slot of the same edge that has not failed.
  Slot* firstOfEdge(Slot* s) {
    Slot* best = s;
    for (Slot* p = s; p != slots_.data() && (p - 1)->stored.edge == s->stored.edge; --p)
      if (!(p - 1)->failed) best = p - 1;
    return best;
  }
  // A slot for the picture drawn at edge, in its place by edge, unless there is one.
  void addDrawnSlot(int edge) {
    auto at = slots_.begin();
    while (at != slots_.end() && at->stored.edge > edge) ++at;
    if (at != slots_.end() && at->stored.edge == edge) return;
    slots_.insert(at, Slot{{edge, 0, [draw = drawAt_, edge] { return draw(edge); }},
                           std::nullopt,
                           false,
                           nullptr});
  }
  std::vector<Slot> slots_;
  std::function<std::optional<RasterImage>(int edge)> drawAt_;
};

Image Image::fromPicture(RasterImage picture) {
  return Image(std::make_shared<PictureSource>(std::move(picture)));
}

std::optional<Image> Image::fromRepresentations(std::vector<Representation> representations) {
  auto source = std::make_shared<PictureSource>(std::move(representations));
  // The largest stored picture must decode (or a smaller one in its place) for the whole to
  // count as an image; the others are decoded when a size needs them.
  if (!source->pictureFor(kLimits.maxPictureEdge)) return std::nullopt;
  return Image(std::move(source));
}

Image Image::fromVector(std::function<std::optional<RasterImage>(int edge)> drawAt,
                        std::function<std::optional<IconError>()> failure) {
  Image image(std::make_shared<PictureSource>(std::move(drawAt)));
  image.failure_ = std::move(failure);
  return image;
}

std::optional<IconError> Image::failure() const {
  if (!failure_) return std::nullopt;
  return failure_();
}

std::optional<RasterImage> Image::pictureFor(int edge) const { return source_->pictureFor(edge); }

std::optional<int> Image::largestEdge() const {
  if (source_->vector()) return std::nullopt;
  const std::optional<RasterImage> largest = source_->pictureFor(kLimits.maxPictureEdge);
  if (!largest) return std::nullopt;
  return largest->width();
}

Pyramid* Image::pyramidFor(int edge) const { return source_->pyramidFor(edge); }

}  // namespace platform
