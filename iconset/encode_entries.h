#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "iconset/rendered_entry.h"

// The PNG file of each entry, in order, one pixel per point; a picture that consecutive entries
// share (icon_16x16@2x and icon_32x32) is encoded once. Nothing when any cannot be encoded.
std::optional<std::vector<std::vector<uint8_t>>> encodeEntries(
    const std::vector<RenderedEntry>& entries);
