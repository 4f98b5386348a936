// The straight-pixel conversions of canvas_pixels.h a pixel at a time: what a machine without
// SSE2 runs, and what the tests check the vector ones against.
#include "platform/graphics/canvas_pixels.h"

namespace platform {
namespace portable {

void premultipliedFromStraightRow(const uint8_t* in, int n, Pixel4* out) {
  for (int i = 0; i < n; ++i, in += 4) out[i] = premultipliedFromStraightAt(in);
}

void quantizedFromStraightRow(const uint8_t* in, int n, uint16_t* out) {
  for (int i = 0; i < n; ++i, in += 4, out += 4) quantizedFromStraightPixel(in, out);
}

void storeStraight4(uint8_t* p, const Pixel4 src[4]) {
  for (int k = 0; k < 4; ++k) compositeStraight(p + 4 * k, src[k]);
}

void straightFromQuantizedRow(const uint16_t* in, int n, uint8_t* out) {
  for (int i = 0; i < n; ++i, in += 4, out += 4) straightFromQuantizedPixel(in, out);
}

}  // namespace portable

#if !defined(__SSE2__)
void premultipliedFromStraightRow(const uint8_t* in, int n, Pixel4* out) {
  portable::premultipliedFromStraightRow(in, n, out);
}
void quantizedFromStraightRow(const uint8_t* in, int n, uint16_t* out) {
  portable::quantizedFromStraightRow(in, n, out);
}
void storeStraight4(uint8_t* p, const Pixel4 src[4]) { portable::storeStraight4(p, src); }
void straightFromQuantizedRow(const uint16_t* in, int n, uint8_t* out) {
  portable::straightFromQuantizedRow(in, n, out);
}
#endif

}  // namespace platform
