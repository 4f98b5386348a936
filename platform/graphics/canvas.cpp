/*
 * Builds square canvases and maps an exact rectangle, given with y upward, to half-open storage
 * rows and columns counted from the top. Each canvas gets an 8-bit straight plane for every pixel
 * and, when the rectangle is not empty, a 16-bit premultiplied plane for that rectangle alone. The
 * drawing code reaches both planes through canvasPixels. snapshot consumes the canvas: it writes
 * the exact rows into the straight plane and hands that plane to the image.
 */
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/codecs/limits.h"
#include "platform/graphics/canvas_pixels.h"

namespace platform {

std::optional<Canvas> Canvas::create(int size) {
  return create(size, Rect{0, 0, double(size), double(size)});
}

std::optional<Canvas> Canvas::create(int size, Rect exact) {
  if (size < 1 || size > kLimits.maxPictureEdge) return std::nullopt;
  Canvas canvas(size);
  const double s = size;
  if (exact.width > 0 && exact.height > 0) {
    // Storage rows run top to bottom: canvas row j spans y in [s - 1 - j, s - j].
    const auto edge = [s](double v) { return static_cast<int>(std::clamp(v, 0.0, s)); };
    canvas.left_ = edge(std::floor(exact.x));
    canvas.right_ = edge(std::ceil(exact.x + exact.width));
    // With size 41 and y 6, height 23: top = floor(41 - 29) = 12 and bottom = ceil(41 - 6) = 35.
    canvas.top_ = edge(std::floor(s - (exact.y + exact.height)));
    canvas.bottom_ = edge(std::ceil(s - exact.y));
  }
  // A rectangle lying wholly off the canvas clamps to an empty range; zeroing all four bounds
  // leaves exactPixels at 0, so no 16-bit plane is allocated.
  if (canvas.left_ >= canvas.right_ || canvas.top_ >= canvas.bottom_)
    canvas.left_ = canvas.right_ = canvas.top_ = canvas.bottom_ = 0;
  // Every pixel is either drawn or left transparent, so the pages are wanted at once.
  canvas.straight_ = allocateArray<uint8_t>(static_cast<size_t>(size) * size * 4, true, true);
  const size_t exactPixels =
      static_cast<size_t>(canvas.right_ - canvas.left_) * (canvas.bottom_ - canvas.top_);
  if (exactPixels > 0) canvas.exact_ = allocateArray<uint16_t>(exactPixels * 4, true, true);
  if (!canvas.straight_ || (exactPixels > 0 && !canvas.exact_)) return std::nullopt;
  return canvas;
}

CanvasPixels canvasPixels(Canvas& canvas) {
  return {canvas.size_, canvas.straight_.get(), canvas.exact_.get(), canvas.left_,
          canvas.top_,  canvas.right_,          canvas.bottom_};
}

std::optional<RasterImage> snapshot(Canvas&& canvas) {
  const CanvasPixels px = canvasPixels(canvas);
  // With an empty area, top and bottom are both 0, so no row is converted.
  for (int row = px.top; row < px.bottom; ++row)
    straightFromQuantizedRow(px.exactAt(row, px.left), px.right - px.left,
                             px.straightAt(row, px.left));
  canvas.exact_.reset();
  const int s = canvas.size_;
  return RasterImage(s, s, std::move(canvas.straight_));
}

}  // namespace platform
