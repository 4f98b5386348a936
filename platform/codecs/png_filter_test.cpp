/*
 * Tests the row filters: every implementation that runs on this machine must give the baseline's
 * bytes. Each filtered row is also checked against PNG's predictor definitions and the
 * cheapest-filter rule. The test pictures are noise, gradients and two-colour blocks, at widths
 * around common vector sizes.
 */
#include "platform/codecs/png_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "tests/test_support.h"

namespace {

// Pictures whose rows favour each filter in turn, at widths on both sides of the vector widths.
std::vector<platform::RasterImage> pictures() {
  std::vector<platform::RasterImage> all;
  // The widths sit below, at and above 8 and 32 bytes, so that both vector bodies and scalar tails
  // are exercised.
  for (int w : {1, 7, 8, 9, 31, 33, 100}) {
    all.push_back(testing_support::makePicture(w, 13, [](int x, int y, int, int) {
      return uint32_t(x * 2654435761u ^ y * 40503u);  // noise
    }));
    all.push_back(testing_support::makePicture(w, 13, [](int x, int y, int, int) {
      return uint32_t((x * 9 + y * 5) << 24 | (x * 3) << 16 | (y * 7) << 8 | 255);  // gradients
    }));
    all.push_back(testing_support::makePicture(w, 13, [](int x, int y, int, int) {
      return (x / 3 + y / 2) % 2 ? 0xFFFFFFFFu : 0x000000FFu;  // two colours
    }));
  }
  return all;
}

uint32_t magnitudes(const uint8_t* v, size_t n) {
  uint32_t sum = 0;
  // Bytes are read as signed, so 0xFF counts as 1 and 0x80 counts as 128.
  for (size_t i = 0; i < n; ++i) sum += static_cast<uint32_t>(std::abs(int(int8_t(v[i]))));
  return sum;
}

TEST(PngRowFilters, EveryImplementationGivesTheSameBytes) {
  const auto filters = platform::pngRowFilters();
  // The baseline is the table's last entry and is compared against the rest.
  const platform::PngRowFilter& baseline = filters.back();
  if (std::none_of(filters.begin(), filters.end() - 1,
                   [](const platform::PngRowFilter& f) { return f.runsHere(); }))
    GTEST_SKIP() << "only the baseline runs on this machine";
  for (const platform::PngRowFilter& filter : filters.first(filters.size() - 1)) {
    if (!filter.runsHere()) continue;
    for (const auto& picture : pictures()) {
      for (size_t bpp : {3, 4}) {
        // Starting at row 5 makes the filter load row 4 as the previous row instead of zeros.
        for (int first : {0, 5}) {
          // Each row takes one filter byte plus width x bpp bytes, for every row from first to the
          // end.
          const size_t size = (picture.width() * bpp + 1) * size_t(picture.height() - first);
          std::vector<uint8_t> expected(size), got(size);
          baseline.filterRows(picture, bpp, first, picture.height(), expected.data());
          filter.filterRows(picture, bpp, first, picture.height(), got.data());
          EXPECT_EQ(got, expected) << filter.name << ", " << picture.width() << " px, " << bpp
                                   << " bytes a pixel, from row " << first;
        }
      }
    }
  }
}

// Against PNG's own definitions: each row undoes to the picture, and its filter is the first of
// None, Sub, Up and Paeth with the least sum of magnitudes.
TEST(PngRowFilters, RowsUndoToThePictureWithTheCheapestFilter) {
  for (const auto& picture : pictures()) {
    for (const auto& [bpp, first] : {std::pair<size_t, int>{3, 0}, {4, 0}, {3, 5}, {4, 5}}) {
      const int w = picture.width(), h = picture.height();
      const size_t rowBytes = size_t(w) * bpp;
      std::vector<uint8_t> rows((rowBytes + 1) * size_t(h - first));
      platform::filterPngRows(picture, bpp, first, h, rows.data());
      const auto pixel = [&](int x, int y, size_t c) -> int {
        return x < 0 || y < 0 ? 0 : picture.rgba()[(size_t(y) * w + x) * 4 + c];
      };
      for (int y = first; y < h; ++y) {
        const uint8_t* row = rows.data() + (rowBytes + 1) * size_t(y - first);
        // The vectors are indexed by filter type, so slot 3 for Average stays empty.
        std::vector<uint8_t> candidates[5];  // by filter type; Average (3) is not tried
        for (size_t i = 0; i < rowBytes; ++i) {
          const int x = int(i / bpp), c = int(i % bpp);
          // d is Paeth's upper-left value, renamed because c already names the channel.
          const int a = pixel(x - 1, y, c), b = pixel(x, y - 1, c), d = pixel(x - 1, y - 1, c);
          const int p = a + b - d, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - d);
          const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : d;
          const int predictions[5] = {0, a, b, 0, paeth};
          for (int f : {0, 1, 2, 4})
            candidates[f].push_back(uint8_t(pixel(x, y, c) - predictions[f]));
        }
        int cheapest = 0;
        // A strict less-than keeps the earlier filter on a tie, starting with None, which matches
        // the order the filters are tried in.
        for (int f : {1, 2, 4})
          if (magnitudes(candidates[f].data(), rowBytes) <
              magnitudes(candidates[cheapest].data(), rowBytes))
            cheapest = f;
        ASSERT_EQ(row[0], cheapest) << w << " px, row " << y;
        EXPECT_EQ(std::vector<uint8_t>(row + 1, row + 1 + rowBytes), candidates[cheapest])
            << w << " px, row " << y;
      }
    }
  }
}

}  // namespace
