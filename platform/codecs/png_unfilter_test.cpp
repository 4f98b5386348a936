#include "platform/codecs/png_unfilter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The Paeth predictor as the PNG format defines it.
uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

std::vector<uint8_t> reference(const std::vector<uint8_t>& in, const std::vector<uint8_t>& prev) {
  std::vector<uint8_t> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const int a = i >= 4 ? out[i - 4] : 0, c = i >= 4 ? prev[i - 4] : 0;
    out[i] = static_cast<uint8_t>(in[i] + paeth(a, prev[i], c));
  }
  return out;
}

// Values from a narrow range tie the three distances often, and values near 0 and 255 take the
// sums past a byte; each range runs over rows written in place and one row down, as the decoder
// writes them.
TEST(UnfilterPaeth4, EveryImplementationMatchesThePredictorOnTiesAndWrapsInPlace) {
  ASSERT_STREQ(platform::pngUnfilters().back().name, "portable");
  uint32_t seed = 7;
  const auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return seed >> 16;
  };
  for (const int range : {2, 3, 256}) {
    for (const int base : {0, 126, 253}) {
      const size_t n = 4 * 37;
      std::vector<uint8_t> in(n), prev(n);
      for (size_t i = 0; i < n; ++i) {
        in[i] = static_cast<uint8_t>(base + next() % range);
        prev[i] = static_cast<uint8_t>(base + next() % range);
      }
      const std::vector<uint8_t> expected = reference(in, prev);
      for (const platform::PngUnfilter& unfilter : platform::pngUnfilters()) {
        SCOPED_TRACE(unfilter.name);
        std::vector<uint8_t> apart(n);
        unfilter.unfilterPaeth4(in.data(), apart.data(), prev.data(), n);
        EXPECT_EQ(apart, expected) << "range " << range << " from " << base;
        std::vector<uint8_t> inPlace = in;
        unfilter.unfilterPaeth4(inPlace.data(), inPlace.data(), prev.data(), n);
        EXPECT_EQ(inPlace, expected) << "in place, range " << range << " from " << base;
        std::vector<uint8_t> shifted(n + 1);
        std::copy(in.begin(), in.end(), shifted.begin() + 1);
        unfilter.unfilterPaeth4(shifted.data() + 1, shifted.data(), prev.data(), n);
        EXPECT_EQ(std::vector<uint8_t>(shifted.begin(), shifted.end() - 1), expected)
            << "one byte down, range " << range << " from " << base;
      }
    }
  }
}

}  // namespace
