#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "iconset/rendered_entry.h"

namespace iconset {

// Starts encoding the entry's picture as encodeEntries would, on the machine's other cores, so
// that it is under way while the caller draws the next; nothing when it cannot be started.
std::shared_ptr<platform::PendingPng> encodeAhead(const RenderedEntry& entry);

// The PNG file of each entry, in order, one pixel per point; a picture that consecutive entries
// share (icon_16x16@2x and icon_32x32) is encoded once, and one whose encoding was started ahead
// is taken from there. Nothing when any cannot be encoded; std::bad_alloc when memory runs out
// before they are under way.
std::optional<std::vector<std::vector<uint8_t>>> encodeEntries(
    const std::vector<RenderedEntry>& entries);

}  // namespace iconset
