#pragma once
// Internal to the drawing services: raw access to a canvas's pixels, the 4-lane float pixel the
// compositing code works in, and the two ways a pixel is composited.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/graphics/canvas.h"
#include "platform/graphics/geometry.h"

namespace platform {

// One premultiplied RGBA pixel; GCC and Clang map it onto the machine's 4-lane vector unit.
using Pixel4 = float __attribute__((vector_size(16)));
using U16x4 = uint16_t __attribute__((vector_size(8)));
using I32x4 = int32_t __attribute__((vector_size(16)));
using U8x4 = uint8_t __attribute__((vector_size(4)));

// The canvas pixels. Inside the exact area (columns left..right, rows top..bottom, half-open)
// they are premultiplied at 16 bits per channel; everywhere else they are final straight 8-bit
// RGBA in `straight`, which is size x size and whose area pixels are filled only by snapshot.
struct CanvasPixels {
  int size;
  uint8_t* straight;
  uint16_t* exact;
  int left, top, right, bottom;
  uint8_t* straightAt(int row, int col) const {
    return straight + (static_cast<size_t>(row) * size + col) * 4;
  }
  uint16_t* exactAt(int row, int col) const {
    return exact + (static_cast<size_t>(row - top) * (right - left) + (col - left)) * 4;
  }
  // The pixels [a, b) of [begin, end) in storage row `row` that lie in the exact area; the rest
  // of [begin, end) is straight.
  struct Span {
    int a, b;
  };
  Span exactSpan(int row, int begin, int end) const {
    const bool inRows = row >= top && row < bottom;
    const int a = inRows ? std::clamp(left, begin, end) : end;
    return {a, inRows ? std::clamp(right, a, end) : end};
  }
};
CanvasPixels canvasPixels(Canvas& canvas);

// A straight-alpha colour as a premultiplied pixel.
inline Pixel4 premultiplied(Color c) {
  const Pixel4 p = {static_cast<float>(c.red * c.alpha), static_cast<float>(c.green * c.alpha),
                    static_cast<float>(c.blue * c.alpha), static_cast<float>(c.alpha)};
  return p;
}

// A straight 8-bit pixel as a premultiplied one.
inline Pixel4 premultipliedFromStraight(U8x4 bytes) {
  const Pixel4 straight = __builtin_convertvector(bytes, Pixel4) * (1.f / 255.f);
  Pixel4 alpha = __builtin_shufflevector(straight, straight, 3, 3, 3, 3);
  alpha[3] = 1;
  return straight * alpha;
}

// premultipliedFromStraight of the pixel whose four bytes are at in.
inline Pixel4 premultipliedFromStraightAt(const uint8_t* in) {
  U8x4 v;
  std::memcpy(&v, in, sizeof v);
  return premultipliedFromStraight(v);
}

// premultipliedFromStraight of n pixels, 4n bytes at in.
void premultipliedFromStraightRow(const uint8_t* in, int n, Pixel4* out);

inline Pixel4 loadPixel(const uint16_t* p) {
  U16x4 v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_convertvector(v, Pixel4) * (1.f / 65535.f);
}

// A premultiplied pixel whose channels lie in [0, 1], rounded to the nearest 16-bit step.
inline U16x4 quantized(Pixel4 v) {
  return __builtin_convertvector(__builtin_convertvector(v * 65535.f + 0.5f, I32x4), U16x4);
}

inline void storePixel(uint16_t* p, Pixel4 v) {
  const U16x4 u = quantized(v);
  std::memcpy(p, &u, sizeof u);
}

// A 16-bit premultiplied pixel as the straight 8-bit pixel a snapshot holds; alpha must not be 0.
inline U8x4 straightFromQuantized(U16x4 stored) {
  const Pixel4 max = {255, 255, 255, 255};
  const float unpremultiply = 255.f / static_cast<float>(stored[3]);
  Pixel4 straight = __builtin_convertvector(stored, Pixel4) * unpremultiply;
  straight = straight > max ? max : straight;
  U8x4 bytes = __builtin_convertvector(__builtin_convertvector(straight + 0.5f, I32x4), U8x4);
  bytes[3] = static_cast<uint8_t>((stored[3] + 128u) / 257u);
  return bytes;
}

// One 16-bit premultiplied pixel at in as the four straight bytes at out; zero bytes for alpha 0.
inline void straightFromQuantizedPixel(const uint16_t* in, uint8_t* out) {
  U16x4 stored;
  std::memcpy(&stored, in, sizeof stored);
  const U8x4 bytes = stored[3] == 0 ? U8x4{0, 0, 0, 0} : straightFromQuantized(stored);
  std::memcpy(out, &bytes, sizeof bytes);
}

// straightFromQuantizedPixel for n pixels, four at a time where the machine has vectors.
void straightFromQuantizedRow(const uint16_t* in, int n, uint8_t* out);

// quantized(premultipliedFromStraight()) of n pixels, 4n bytes at in: what compositing them onto
// transparent exact-area pixels stores.
inline void quantizedFromStraightPixel(const uint8_t* in, uint16_t* out) {
  const U16x4 q = quantized(premultipliedFromStraightAt(in));
  std::memcpy(out, &q, sizeof q);
}
void quantizedFromStraightRow(const uint8_t* in, int n, uint16_t* out);

// Source-over of a premultiplied pixel onto an exact-area pixel. An opaque source replaces the
// pixel without reading it.
inline void compositeExact(uint16_t* p, Pixel4 src) {
  storePixel(p, src[3] >= 1 ? src : src + loadPixel(p) * (1 - src[3]));
}

// Source-over onto a straight pixel. Onto a transparent pixel this stores what compositing in
// the exact area and taking a snapshot would give; onto a drawn one it works from the 8-bit
// value, so pixels drawn more than once belong in the exact area.
inline void compositeStraight(uint8_t* p, Pixel4 src) {
  U8x4 dst;
  std::memcpy(&dst, p, sizeof dst);
  uint32_t bits;
  std::memcpy(&bits, p, sizeof bits);
  if (bits != 0 && src[3] < 1) src += premultipliedFromStraight(dst) * (1 - src[3]);
  const U16x4 q = quantized(src);
  if (q[3] == 0) {
    std::memset(p, 0, 4);
    return;
  }
  const U8x4 out = straightFromQuantized(q);
  std::memcpy(p, &out, sizeof out);
}

// compositeStraight of four pixels onto four transparent ones at p, which holds 16 bytes.
void storeStraight4(uint8_t* p, const Pixel4 src[4]);

// The four row conversions above a pixel at a time, as a machine without SSE2 runs them; built
// on every machine, so that the tests check them against the vector ones.
namespace portable {
void premultipliedFromStraightRow(const uint8_t* in, int n, Pixel4* out);
void quantizedFromStraightRow(const uint8_t* in, int n, uint16_t* out);
void storeStraight4(uint8_t* p, const Pixel4 src[4]);
void straightFromQuantizedRow(const uint16_t* in, int n, uint8_t* out);
}  // namespace portable

// compositeStraight of source(i) onto the straight pixels [from, to) starting at s. Runs of four
// drawn pixels onto transparent ones, which is how a picture lands on a fresh canvas, are
// converted together.
template <class Source>
void compositeStraightSpan(uint8_t* s, int from, int to, Source& source) {
  int i = from;
  for (; i + 4 <= to; i += 4, s += 16) {
    Pixel4 src[4];
    bool drawn[4], all = true;
    for (int k = 0; k < 4; ++k) all &= drawn[k] = source(i + k, src[k]);
    uint32_t bits[4];
    std::memcpy(bits, s, sizeof bits);
    if (all && (bits[0] | bits[1] | bits[2] | bits[3]) == 0) {
      storeStraight4(s, src);
      continue;
    }
    for (int k = 0; k < 4; ++k)
      if (drawn[k]) compositeStraight(s + 4 * k, src[k]);
  }
  for (Pixel4 src; i < to; ++i, s += 4)
    if (source(i, src)) compositeStraight(s, src);
}

// Composites source(i) for each pixel i in [begin, end) of storage row `row`; source returns
// false for a pixel it leaves alone. source is called left to right, once a pixel, but up to four
// calls may come before those pixels are composited, so it must not read the canvas.
template <class Source>
void compositeRow(const CanvasPixels& px, int row, int begin, int end, Source&& source) {
  const auto [a, b] = px.exactSpan(row, begin, end);
  compositeStraightSpan(px.straightAt(row, begin), begin, a, source);
  uint16_t* e = a < b ? px.exactAt(row, a) : nullptr;
  Pixel4 src;
  for (int i = a; i < b; ++i, e += 4)
    if (source(i, src)) compositeExact(e, src);
  compositeStraightSpan(px.straightAt(row, b), b, end, source);
}

// Composites a premultiplied colour whose alpha is at least 1 over [begin, end) of storage row
// `row`: such a colour replaces whatever is below, so every pixel gets the same stored value.
inline void fillOpaqueRow(const CanvasPixels& px, int row, int begin, int end, Pixel4 color) {
  if (begin >= end) return;
  const U16x4 exact = quantized(color);
  // As compositeStraight: an alpha past 1 can wrap to 0 in 16 bits, which is transparent.
  const U8x4 straight = exact[3] == 0 ? U8x4{0, 0, 0, 0} : straightFromQuantized(exact);
  const auto [a, b] = px.exactSpan(row, begin, end);
  const auto straightPart = [&](int from, int to) {
    uint8_t* s = px.straightAt(row, from);
    for (int i = from; i < to; ++i, s += 4) std::memcpy(s, &straight, sizeof straight);
  };
  straightPart(begin, a);
  uint16_t* e = a < b ? px.exactAt(row, a) : nullptr;
  for (int i = a; i < b; ++i, e += 4) std::memcpy(e, &exact, sizeof exact);
  straightPart(b, end);
}

// Draws straight 8-bit pixels at their own size, bytes holding pixel i at (i - begin) * 4, onto
// [begin, end) of storage row `row`. Onto a transparent straight pixel the bytes are copied:
// 8-bit straight to premultiplied, to 16 bits and back gives the same bytes for every alpha but
// 0, which stays transparent.
inline void drawStraightRow(const CanvasPixels& px, int row, int begin, int end,
                            const uint8_t* bytes) {
  const auto load = [&](int i) {
    U8x4 v;
    std::memcpy(&v, bytes + static_cast<size_t>(i - begin) * 4, sizeof v);
    return v;
  };
  const auto onePixel = [&](uint8_t* s, int i) {
    uint32_t bits;
    std::memcpy(&bits, s, sizeof bits);
    const U8x4 v = load(i);
    if (bits != 0)
      compositeStraight(s, premultipliedFromStraight(v));
    else if (v[3] != 0)
      std::memcpy(s, &v, sizeof v);
  };
  using U32x4 = uint32_t __attribute__((vector_size(16)));
  static constexpr uint8_t kAlphaByte[4] = {0, 0, 0, 0xFF};
  uint32_t alphaBits;
  std::memcpy(&alphaBits, kAlphaByte, sizeof alphaBits);
  // Four pixels a step where all four below are transparent: each is copied unless its alpha
  // is 0, which leaves it transparent.
  const auto straightPart = [&](int from, int to) {
    uint8_t* s = px.straightAt(row, from);
    int i = from;
    for (; i + 4 <= to; i += 4, s += 16) {
      U32x4 below, v;
      std::memcpy(&below, s, sizeof below);
      if ((below[0] | below[1] | below[2] | below[3]) != 0) {
        for (int k = 0; k < 4; ++k) onePixel(s + 4 * k, i + k);
        continue;
      }
      std::memcpy(&v, bytes + static_cast<size_t>(i - begin) * 4, sizeof v);
      v &= reinterpret_cast<U32x4>((v & alphaBits) != 0);
      std::memcpy(s, &v, sizeof v);
    }
    for (; i < to; ++i, s += 4) onePixel(s, i);
  };
  const auto [a, b] = px.exactSpan(row, begin, end);
  straightPart(begin, a);
  // Onto transparent exact pixels, compositing stores the quantized source.
  uint16_t* e = a < b ? px.exactAt(row, a) : nullptr;
  int i = a;
  for (; i + 4 <= b; i += 4, e += 16) {
    uint64_t below[4];
    std::memcpy(below, e, sizeof below);
    if ((below[0] | below[1] | below[2] | below[3]) == 0) {
      quantizedFromStraightRow(bytes + static_cast<size_t>(i - begin) * 4, 4, e);
      continue;
    }
    for (int k = 0; k < 4; ++k) compositeExact(e + 4 * k, premultipliedFromStraight(load(i + k)));
  }
  for (; i < b; ++i, e += 4) compositeExact(e, premultipliedFromStraight(load(i)));
  straightPart(b, end);
}

}  // namespace platform
