// Paeth for four-byte pixels on any machine: the four channels of a pixel at once in GCC's and
// Clang's vector types, which they map onto the machine's vector unit. Chosen where there is no
// SSE2, and built everywhere so that the tests run it.
#include <cstring>

#include "platform/codecs/png_unfilter.h"

namespace platform {
namespace {

using U8x4 = uint8_t __attribute__((vector_size(4)));
using I16x4 = int16_t __attribute__((vector_size(8)));

U8x4 load4(const uint8_t* p) {
  U8x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
I16x4 wide(U8x4 v) { return __builtin_convertvector(v, I16x4); }
I16x4 absolute(I16x4 v) {
  const I16x4 sign = v >> 15;
  return (v ^ sign) - sign;
}

}  // namespace

void unfilterPaeth4Portable(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t n) {
  U8x4 left = {0, 0, 0, 0}, upLeft = {0, 0, 0, 0};
  for (size_t i = 0; i < n; i += 4) {
    const U8x4 up = load4(prev + i);
    const I16x4 a = wide(left), b = wide(up), c = wide(upLeft);
    const I16x4 pa = absolute(b - c), pb = absolute(a - c), pc = absolute(a + b - c - c);
    const I16x4 predicted = ((pa <= pb) & (pa <= pc)) ? a : (pb <= pc ? b : c);
    left = load4(in + i) + __builtin_convertvector(predicted, U8x4);
    upLeft = up;
    std::memcpy(out + i, &left, 4);
  }
}

}  // namespace platform
