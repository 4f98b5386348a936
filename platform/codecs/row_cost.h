#pragma once
// Internal to the PNG encoder: how well a filter did on one row.
#include <cstddef>
#include <cstdint>

namespace platform {

// The sum of the n bytes at v, each taken as a signed byte's magnitude (0x80 counts 128):
// libpng's measure for choosing a row's filter, smaller being better.
uint32_t filteredRowCost(const uint8_t* v, size_t n);

}  // namespace platform
