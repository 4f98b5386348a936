#pragma once
// Square RGBA canvases and their snapshots.
#include <cstdint>
#include <optional>

#include "platform/codecs/raster_image.h"
#include "platform/graphics/geometry.h"
#include "platform/os/memory.h"

namespace platform {

struct CanvasPixels;

// A transparent square RGBA canvas of size x size pixels. Pixels inside its exact area are
// composited at 16 bits per channel. Elsewhere the first draw onto a pixel is stored as final
// 8-bit straight RGBA, the same bytes as in the exact area; later draws onto that pixel
// composite with the 8-bit value, so the area should cover every pixel drawn more than once.
class Canvas {
 public:
  // The whole canvas exact. Nothing when size is not in 1..kLimits.maxPictureEdge or memory
  // fails.
  static std::optional<Canvas> create(int size);
  // The exact area is `exact` (canvas coordinates) grown to whole pixels and clipped to the
  // canvas; it may be empty.
  static std::optional<Canvas> create(int size, Rect exact);
  int size() const { return size_; }

 private:
  friend std::optional<RasterImage> snapshot(Canvas&& canvas);
  friend CanvasPixels canvasPixels(Canvas& canvas);
  explicit Canvas(int size) : size_(size) {}
  int size_;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;  // exact area in storage rows, half-open
  Block<uint8_t> straight_;                          // size x size, rows top to bottom
  Block<uint16_t> exact_;  // RGBA premultiplied, 0..65535, the exact area's rows
};

// The canvas's picture, straight alpha. Nothing only when memory fails.
std::optional<RasterImage> snapshot(Canvas&& canvas);

}  // namespace platform
