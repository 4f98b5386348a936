// Paeth for four-byte pixels on SSE2, the channels in 16-bit lanes. The left pixel stays in its
// lanes from one step to the next, and Paeth's distances are formed from differences that do not
// wait on it where they can: p - a is b - c, p - b is a - c, and p - c is their sum.
#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>

#include "platform/codecs/png_unfilter.h"

namespace platform {
namespace {

__m128i widen(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}

__m128i magnitude(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// mask ? x : y, lane by lane.
__m128i select(__m128i mask, __m128i x, __m128i y) {
  return _mm_or_si128(_mm_and_si128(mask, x), _mm_andnot_si128(mask, y));
}

}  // namespace

void unfilterPaeth4Sse2(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t n) {
  const __m128i lowByte = _mm_set1_epi16(0xFF);
  __m128i a = _mm_setzero_si128(), c = a;
  for (size_t i = 0; i < n; i += 4) {
    const __m128i b = widen(prev + i), x = widen(in + i);
    const __m128i toA = _mm_sub_epi16(b, c), toB = _mm_sub_epi16(a, c);
    const __m128i pa = magnitude(toA), pb = magnitude(toB);
    const __m128i pc = magnitude(_mm_add_epi16(toA, toB));
    const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    // a where its distance is the least, else b where its is, else c: PNG's order for ties.
    const __m128i predicted =
        select(_mm_cmpeq_epi16(least, pa), a, select(_mm_cmpeq_epi16(least, pb), b, c));
    a = _mm_and_si128(_mm_add_epi16(predicted, x), lowByte);
    c = b;
    const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(a, a));
    std::memcpy(out + i, &bytes, sizeof bytes);
  }
}

}  // namespace platform
#endif
