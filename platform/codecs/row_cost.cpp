#include "platform/codecs/row_cost.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

// A byte v as a signed value is (v ^ 0x80) - 0x80, so its magnitude is the distance from
// v ^ 0x80 to 0x80: a sum of absolute differences, which SSE2 does sixteen bytes at a time.
uint32_t tailCost(const uint8_t* v, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const int x = (v[i] ^ 0x80) - 0x80;
    sum += static_cast<uint32_t>(x < 0 ? -x : x);
  }
  return sum;
}

}  // namespace

#if defined(__SSE2__)
uint32_t filteredRowCost(const uint8_t* v, size_t n) {
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  __m128i sums = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_xor_si128(bytes, bias), bias));
  }
  // The sum is taken modulo 2^32, as the scalar one is, so the low 32 bits of each half are all
  // that is needed (which also builds for 32-bit x86).
  const uint32_t whole = static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) +
                         static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  return whole + tailCost(v + i, n - i);
}
#else
uint32_t filteredRowCost(const uint8_t* v, size_t n) { return tailCost(v, n); }
#endif

}  // namespace platform
