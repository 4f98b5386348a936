#include "platform/codecs/row_cost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FilteredRowCost, SumsSignedMagnitudesAtEveryLengthAndOffset) {
  // Every byte value, so that 0x00, 0x7F, 0x80 and 0xFF are all met, at lengths on both sides
  // of the vector width and at unaligned starts.
  std::vector<uint8_t> bytes(3 * 256);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 167 + 13);
  for (size_t start : {0, 1, 7}) {
    for (size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 255, 256, 700}) {
      uint32_t expected = 0;
      for (size_t i = start; i < start + n; ++i) {
        const int v = static_cast<int8_t>(bytes[i]);
        expected += static_cast<uint32_t>(v < 0 ? -v : v);
      }
      EXPECT_EQ(platform::filteredRowCost(bytes.data() + start, n), expected)
          << "start " << start << ", " << n << " bytes";
    }
  }
  const std::vector<uint8_t> extremes = {0x80, 0x80, 0x7F, 0xFF, 0x01, 0x00, 0x80, 0x81, 0x80,
                                         0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  EXPECT_EQ(platform::filteredRowCost(extremes.data(), extremes.size()),
            128u * 12 + 127 + 1 + 1 + 0 + 127);
}

}  // namespace
