/*
 * Gives the PNG encoder its row filter: filterPngRows runs the first entry of kRowFilters whose
 * runsHere check holds. The choice is made once, on the first call. pngRowFilters exposes the
 * whole table so that tests can compare each entry with the baseline.
 */
#include "platform/codecs/png_filter.h"

#include "platform/codecs/png_filter_rows.h"
#include "platform/codecs/row_cost.h"

namespace platform {

#if defined(__x86_64__) || defined(__i386__)
// png_filter_avx2.cpp
bool hasAvx2();
void filterPngRowsAvx2(const RasterImage& image, size_t bytesPerPixel, int first, int last,
                       uint8_t* out);
#endif

namespace {

// Lets the baseline entry count as available on every machine.
bool always() { return true; }

void filterPngRowsBaseline(const RasterImage& image, size_t bytesPerPixel, int first, int last,
                           uint8_t* out) {
  if (bytesPerPixel == 4)
    filterRowsWith<4>(image, first, last, out, filteredRowCost);
  else
    filterRowsWith<3>(image, first, last, out, filteredRowCost);
}

// The fastest first.
constexpr PngRowFilter kRowFilters[] = {
#if defined(__x86_64__) || defined(__i386__)
    {"avx2", hasAvx2, filterPngRowsAvx2},
#endif
    {"baseline", always, filterPngRowsBaseline},
};

}  // namespace

std::span<const PngRowFilter> pngRowFilters() { return kRowFilters; }

void filterPngRows(const RasterImage& image, size_t bytesPerPixel, int first, int last,
                   uint8_t* out) {
  // Static initialisation runs the lambda once, and later calls reuse the chosen function.
  static const auto chosen = [] {
    for (const PngRowFilter& f : kRowFilters)
      if (f.runsHere()) return f.filterRows;
    // The baseline's runsHere is always, so the loop returns before reaching this line; the line
    // gives the lambda a return on every path.
    return filterPngRowsBaseline;
  }();
  chosen(image, bytesPerPixel, first, last, out);
}

}  // namespace platform
