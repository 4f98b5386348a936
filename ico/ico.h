#pragma once
// The Windows icon container (.ico): a directory of pictures, each a PNG file or a device-
// independent bitmap (1-, 4- or 8-bit palette, 24 or 32 bits) followed by its 1-bit AND mask.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/codecs/raster_image.h"
#include "platform/os/errors.h"

namespace ico {

enum class Encoding { kPng, kBmp };

// The fields of a directory line that say what its entry holds, which Windows reads (with the
// size) to pick the entry for a size and a display's colour depth. A new entry's are a 32-bit
// one's.
struct LineFields {
  uint8_t colours = 0;  // a palette's size below 256, else 0
  uint16_t planes = 1, bitCount = 32;
  bool operator==(const LineFields&) const = default;
};

// One picture of a container, as its directory and its own header declare it.
struct Entry {
  int width = 0, height = 0;  // the real size: a PNG's own, beyond the directory's 256
  Encoding encoding = Encoding::kPng;
  int bitDepth = 0;  // a bitmap's bits per pixel (1, 4, 8, 24 or 32); 32 for a PNG
  LineFields line;   // as its directory line has them
  std::span<const uint8_t> data;
};

// The most entries an icon may hold: real ones hold a few dozen at most.
inline constexpr size_t kMaxEntries = 64;

// Whether the bytes start as an icon container does, or a cursor's, which parseIco refuses
// with that reason.
bool looksLikeIco(std::span<const uint8_t> bytes);
// Whether they start as a cursor's (.cur) container does.
bool looksLikeCursor(std::span<const uint8_t> bytes);

// The entries in directory order, each checked against the file: inside it, after the
// directory, not overlapping another, with a header that agrees with its directory line and
// sizes within platform::kLimits. Errors have the domain "ico" and say what is wrong.
Result<std::vector<Entry>> parseIco(std::span<const uint8_t> bytes);

// The entry's pixels; nothing when they do not decode at the size the entry declares.
std::optional<platform::RasterImage> decodeEntry(const Entry& entry);

// A picture to store and how: a PNG, or a 32-bit bitmap with an AND mask that hides the pixels
// of alpha 0 (what readers without alpha show).
struct PictureToWrite {
  platform::RasterImage image;
  Encoding encoding = Encoding::kPng;
};
// One entry's bytes, ready to be stored, and its directory line's fields.
struct EncodedEntry {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  LineFields line = {};
};
// Nothing when the picture cannot be stored so (a bitmap over 256 px, a PNG that does not
// encode).
std::optional<EncodedEntry> encodeEntry(const PictureToWrite& picture);

// The entry redrawn as `picture` (its own picture with the badge, at its size), kept as Windows
// picks it, with its directory line: a PNG stays a PNG (a palette one in its own palette), a
// bitmap keeps its depth, and below 32 bits also its header, palette and padding. In a palette
// PNG or such a bitmap a pixel the picture shows as the entry did keeps its stored value (and
// mask bit), so only the badge's pixels change; any other takes the nearest palette colour (at
// 24 bits its own), in a bitmap shown where its alpha is at least half, else hidden by the mask.
// Errors have the domain "ico": another size, an entry that does not decode or encode.
Result<EncodedEntry> encodeAs(const Entry& entry, const platform::RasterImage& picture);

// The container holding the entries in the given order; nothing for none, or too many.
std::optional<std::vector<uint8_t>> assembleIco(const std::vector<EncodedEntry>& entries);

// The entries a new application icon gets, largest first: the sizes Windows asks of one (256 and
// 64 px for large views, 48 down to 16 px for lists, the taskbar and title bars at every
// scaling). Only the 256 px one is a PNG, as Windows' icon guidelines have it since Vista:
// bitmaps are what every reader takes (GdkPixbuf reads no PNG entry), and the PNG keeps the
// largest entry small. It comes first because GdkPixbuf misreads the bitmap it picks when a PNG
// entry follows that bitmap.
struct NewEntry {
  int edge;
  Encoding encoding;
};
inline constexpr NewEntry kApplicationIcon[] = {
    {256, Encoding::kPng}, {64, Encoding::kBmp}, {48, Encoding::kBmp}, {40, Encoding::kBmp},
    {32, Encoding::kBmp},  {24, Encoding::kBmp}, {20, Encoding::kBmp}, {16, Encoding::kBmp}};

}  // namespace ico
