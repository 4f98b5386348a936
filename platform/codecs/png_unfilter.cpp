#include "platform/codecs/png_unfilter.h"

namespace platform {

// png_unfilter_sse2.cpp, png_unfilter_generic.cpp
#if defined(__SSE2__)
void unfilterPaeth4Sse2(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t n);
#endif
void unfilterPaeth4Portable(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t n);

namespace {

// The one used first: SSE2 is part of every x86-64 machine, so it is chosen when built.
constexpr PngUnfilter kUnfilters[] = {
#if defined(__SSE2__)
    {"sse2", unfilterPaeth4Sse2},
#endif
    {"portable", unfilterPaeth4Portable},
};

}  // namespace

std::span<const PngUnfilter> pngUnfilters() { return kUnfilters; }

void unfilterPaeth4(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t n) {
  kUnfilters[0].unfilterPaeth4(in, out, prev, n);
}

}  // namespace platform
