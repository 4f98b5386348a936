#pragma once
// Internal to the PNG decoder: the Paeth unfilter of a row of four-byte pixels. Each pixel waits
// on the one before it, so the row goes a pixel a step whatever the machine; where it has SSE2
// the step's chain of operations is kept short.
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// Reads n filtered bytes at `in` (n a multiple of 4) and writes them unfiltered at `out`, which
// may be `in` itself or lie before it: each pixel is read before anything is written over it.
// prev is the previous unfiltered row (zeros for the first) and must not overlap [out, out + n).
// The SSE2 implementation where the machine has it, else the portable one.
void unfilterPaeth4(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t n);

// The implementations, each built wherever it can run, so that the portable one a machine
// without SSE2 uses is tested on every machine. For the tests.
struct PngUnfilter {
  const char* name;
  void (*unfilterPaeth4)(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t n);
};
std::span<const PngUnfilter> pngUnfilters();

}  // namespace platform
