// The straight-pixel conversions of canvas_pixels.h four pixels at a time, for machines with
// SSE2. Every step is the scalar one's IEEE operation on four lanes, so the bytes are the same.
#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>

#include "platform/graphics/canvas_pixels.h"

namespace platform {
namespace {

// Four quantized pixels, one per argument as 32-bit lanes r, g, b, a (each 0..65535), as the
// 16 bytes of their straight 8-bit values; a pixel of alpha 0 gives zero bytes.
__m128i straightFromQuantized4(__m128i p0, __m128i p1, __m128i p2, __m128i p3) {
  const __m128i alpha = _mm_unpackhi_epi64(_mm_unpackhi_epi32(p0, p1), _mm_unpackhi_epi32(p2, p3));
  const __m128 alphaF = _mm_cvtepi32_ps(alpha);
  const __m128 unpremultiply = _mm_div_ps(_mm_set1_ps(255.f), alphaF);
  const __m128 max = _mm_set1_ps(255.f), half = _mm_set1_ps(0.5f);
  const auto channels = [&](__m128i p, __m128 scale) {
    const __m128 straight = _mm_min_ps(max, _mm_mul_ps(_mm_cvtepi32_ps(p), scale));
    return _mm_cvttps_epi32(_mm_add_ps(straight, half));
  };
  const __m128i c0 = channels(p0, _mm_shuffle_ps(unpremultiply, unpremultiply, 0x00));
  const __m128i c1 = channels(p1, _mm_shuffle_ps(unpremultiply, unpremultiply, 0x55));
  const __m128i c2 = channels(p2, _mm_shuffle_ps(unpremultiply, unpremultiply, 0xAA));
  const __m128i c3 = channels(p3, _mm_shuffle_ps(unpremultiply, unpremultiply, 0xFF));
  // Every channel is in 0..255 here (alpha 0 aside), so saturating packs only narrow.
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(c0, c1), _mm_packs_epi32(c2, c3));
  // Alpha is (a + 128) / 257: the quotient in floating point is never within rounding of the
  // next integer, so truncating it gives the integer quotient.
  const __m128i alphaByte = _mm_cvttps_epi32(
      _mm_div_ps(_mm_cvtepi32_ps(_mm_add_epi32(alpha, _mm_set1_epi32(128))), _mm_set1_ps(257.f)));
  const __m128i rgb = _mm_and_si128(bytes, _mm_set1_epi32(0x00FFFFFF));
  const __m128i drawn =
      _mm_andnot_si128(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()), _mm_set1_epi32(-1));
  return _mm_and_si128(_mm_or_si128(rgb, _mm_slli_epi32(alphaByte, 24)), drawn);
}

// quantized() of one pixel, kept to 16 bits as its U16x4 result is.
__m128i quantized4(const Pixel4& v) {
  __m128 f;
  std::memcpy(&f, &v, sizeof f);
  const __m128i q =
      _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(f, _mm_set1_ps(65535.f)), _mm_set1_ps(0.5f)));
  return _mm_and_si128(q, _mm_set1_epi32(0xFFFF));
}

}  // namespace

void premultipliedFromStraightRow(const uint8_t* in, int n, Pixel4* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128 scale = _mm_set1_ps(1.f / 255.f);
  // Lane 3 of the multiplier is 1, so alpha itself is kept.
  const __m128 keepAlpha = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
  const __m128 one = _mm_set1_ps(1.f);
  const auto convert = [&](__m128i wide, Pixel4* to) {
    const __m128 straight = _mm_mul_ps(_mm_cvtepi32_ps(wide), scale);
    __m128 alpha = _mm_shuffle_ps(straight, straight, 0xFF);
    alpha = _mm_or_ps(_mm_andnot_ps(keepAlpha, alpha), _mm_and_ps(keepAlpha, one));
    const __m128 p = _mm_mul_ps(straight, alpha);
    std::memcpy(to, &p, sizeof p);
  };
  int i = 0;
  for (; i + 4 <= n; i += 4, in += 16, out += 4) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
    convert(_mm_unpacklo_epi16(lo, zero), out);
    convert(_mm_unpackhi_epi16(lo, zero), out + 1);
    convert(_mm_unpacklo_epi16(hi, zero), out + 2);
    convert(_mm_unpackhi_epi16(hi, zero), out + 3);
  }
  for (; i < n; ++i, in += 4, ++out) *out = premultipliedFromStraightAt(in);
}

void quantizedFromStraightRow(const uint8_t* in, int n, uint16_t* out) {
  const __m128 scale = _mm_set1_ps(65535.f), half = _mm_set1_ps(0.5f);
  const auto quantize = [&](const Pixel4& pixel) {
    __m128 v;
    std::memcpy(&v, &pixel, sizeof v);
    // The scalar conversion keeps the low 16 bits of the 32-bit result. Sign-extended from
    // those bits, every lane is in the range of the signed pack below, which then keeps them.
    const __m128i q = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), half));
    return _mm_srai_epi32(_mm_slli_epi32(q, 16), 16);
  };
  int i = 0;
  for (Pixel4 p[4]; i + 4 <= n; i += 4, in += 16, out += 16) {
    premultipliedFromStraightRow(in, 4, p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packs_epi32(quantize(p[0]), quantize(p[1])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                     _mm_packs_epi32(quantize(p[2]), quantize(p[3])));
  }
  for (; i < n; ++i, in += 4, out += 4) quantizedFromStraightPixel(in, out);
}

void storeStraight4(uint8_t* p, const Pixel4 src[4]) {
  const __m128i out = straightFromQuantized4(quantized4(src[0]), quantized4(src[1]),
                                             quantized4(src[2]), quantized4(src[3]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
}

void straightFromQuantizedRow(const uint16_t* in, int n, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= n; i += 4, in += 16, out += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
    const __m128i bytes =
        straightFromQuantized4(_mm_unpacklo_epi16(a, zero), _mm_unpackhi_epi16(a, zero),
                               _mm_unpacklo_epi16(b, zero), _mm_unpackhi_epi16(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
  }
  for (; i < n; ++i, in += 4, out += 4) straightFromQuantizedPixel(in, out);
}

}  // namespace platform
#endif
