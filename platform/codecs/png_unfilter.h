#pragma once
// Internal to the PNG decoder: the Paeth unfilter of a row of four-byte pixels. Each pixel waits
// on the one before it, so the row goes a pixel a step whatever the machine; where it has SSE2
// the step's chain of operations is kept short.
#include <cstddef>
#include <cstdint>

namespace platform {

// Reads n filtered bytes at `in` (n a multiple of 4) and writes them unfiltered at `out`, which
// may be `in` itself or lie before it: each pixel is read before anything is written over it.
// prev is the previous unfiltered row (zeros for the first) and must not overlap [out, out + n).
void unfilterPaeth4(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t n);

}  // namespace platform
