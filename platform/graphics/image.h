#pragma once
// A base image to draw: one picture, or several stored representations of the same icon.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/codecs/raster_image.h"
#include "platform/os/errors.h"

namespace platform {

class PictureSource;
class Pyramid;

// One stored picture of an image, decoded only when a size needs it.
struct Representation {
  int edge;  // in pixels, of the square picture
  int rank;  // higher is a better coding of the same edge
  // The picture, which must be edge x edge; nothing when it does not decode.
  std::function<std::optional<RasterImage>()> decode;
};

// Copies share the pictures and what has been decoded of them.
class Image {
 public:
  static Image fromPicture(RasterImage picture);
  // Nothing when no representation decodes.
  static std::optional<Image> fromRepresentations(std::vector<Representation> representations);
  // A picture drawn anew at every edge it is asked for (a vector document): `drawAt` gives the
  // picture at an edge, which must be edge x edge, or nothing when it cannot be drawn;
  // `failure`, when given, why the document can be drawn at no edge any more (failure()).
  static Image fromVector(std::function<std::optional<RasterImage>(int edge)> drawAt,
                          std::function<std::optional<IconError>()> failure = {});

  // The picture to draw at `edge` pixels: of the stored pictures that decode, the
  // smallest at least that large, else the largest; the best ranked of one edge. Each is decoded
  // at most once. Nothing when none decodes.
  std::optional<RasterImage> pictureFor(int edge) const;
  // The edge of the largest stored picture that decodes; nothing for a vector image, which has
  // no size of its own, or when none decodes.
  std::optional<int> largestEdge() const;
  // Why a vector image can be drawn no more (its document's budget is spent): the input is then
  // refused as a whole, though pictures drawn before may still be given. Nothing otherwise.
  std::optional<IconError> failure() const;

 private:
  friend class DrawingContext;
  explicit Image(std::shared_ptr<PictureSource> source) : source_(std::move(source)) {}
  // The picture pictureFor(edge) gives, with its cached halvings.
  Pyramid* pyramidFor(int edge) const;
  std::shared_ptr<PictureSource> source_;
  std::function<std::optional<IconError>()> failure_;
};

}  // namespace platform
