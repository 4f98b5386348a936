#include "ico/ico.h"

#include <algorithm>
#include <array>
#include <climits>

#include "platform/codecs/byte_order.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/signatures.h"

namespace ico {
namespace {

using platform::loadBe32;
using platform::loadLe16;
using platform::loadLe32;

constexpr size_t kHeaderBytes = 6, kDirectoryLineBytes = 16, kBitmapHeaderBytes = 40;
// The later bitmap headers add colour spaces, which are not applied.
constexpr uint32_t kBitmapV4HeaderBytes = 108, kBitmapV5HeaderBytes = 124;
// A directory line's edge byte: 0 stands for 256 or more.
constexpr int kLargeEdge = 256;

IconError invalid(const std::string& why) { return IconError{"ico", 1, why}; }
// A picture that cannot be stored as asked.
IconError unstorable(const std::string& why) { return IconError{"ico", 3, why}; }

// Bytes in one row of a bitmap of this width and depth: rows are padded to 32 bits.
uint64_t rowBytes(uint64_t width, uint64_t bits) { return (width * bits + 31) / 32 * 4; }

struct Bitmap {
  int width, height, bits;
  uint32_t colors;               // palette entries
  size_t palette, pixels, mask;  // offsets in the entry's data
};

// The bitmap header of an entry, checked against its data: 40 bytes (or a later, larger form),
// uncompressed, one plane, a height twice the picture's (pixels, then mask), colour table and
// rows within the data.
std::optional<Bitmap> readBitmap(std::span<const uint8_t> data) {
  if (data.size() < kBitmapHeaderBytes) return std::nullopt;
  const uint32_t headerBytes = loadLe32(data.data());
  if (headerBytes != kBitmapHeaderBytes && headerBytes != kBitmapV4HeaderBytes &&
      headerBytes != kBitmapV5HeaderBytes)
    return std::nullopt;
  const auto width = static_cast<int32_t>(loadLe32(data.data() + 4));
  const auto doubled = static_cast<int32_t>(loadLe32(data.data() + 8));
  const uint32_t planes = loadLe16(data.data() + 12), bits = loadLe16(data.data() + 14);
  const uint32_t compression = loadLe32(data.data() + 16), used = loadLe32(data.data() + 32);
  if (planes != 1 || compression != 0 || width < 1 || width > kLargeEdge || doubled < 2 ||
      doubled % 2 != 0 || doubled / 2 > kLargeEdge)
    return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  Bitmap b{width, doubled / 2, static_cast<int>(bits), 0, headerBytes, 0, 0};
  // A palette has 2^bits colours unless it says fewer. Deeper bitmaps may carry a colour table
  // for palette displays, which their pixels do not use but come after.
  const uint32_t most = bits <= 8 ? 1u << bits : 256;
  if (used > most) return std::nullopt;
  b.colors = used == 0 && bits <= 8 ? most : used;
  b.pixels = b.palette + size_t(b.colors) * 4;
  b.mask = b.pixels + rowBytes(b.width, b.bits) * b.height;
  // Some writers leave the mask of a 32-bit entry out; every other entry has one.
  const uint64_t maskBytes = rowBytes(b.width, 1) * b.height;
  if (b.mask > data.size() || (bits != 32 && b.mask + maskBytes > data.size())) return std::nullopt;
  if (b.mask + maskBytes > data.size()) b.mask = 0;
  return b;
}

std::optional<platform::RasterImage> decodeBitmap(std::span<const uint8_t> data) {
  const std::optional<Bitmap> b = readBitmap(data);
  if (!b) return std::nullopt;
  platform::PixelBuffer rgba = platform::allocatePixels(b->width, b->height);
  if (!rgba) return std::nullopt;
  const uint8_t* palette = data.data() + b->palette;
  const size_t stride = rowBytes(b->width, b->bits), maskStride = rowBytes(b->width, 1);
  bool anyAlpha = false;
  for (int y = 0; y < b->height; ++y) {
    // Rows are stored bottom-up.
    const uint8_t* row = data.data() + b->pixels + stride * (b->height - 1 - y);
    uint8_t* out = rgba.get() + size_t(y) * b->width * 4;
    for (int x = 0; x < b->width; ++x, out += 4) {
      if (b->bits >= 24) {
        const uint8_t* p = row + size_t(x) * (b->bits / 8);
        out[0] = p[2], out[1] = p[1], out[2] = p[0];
        out[3] = b->bits == 32 ? p[3] : 255;
        anyAlpha |= b->bits == 32 && p[3] != 0;
        continue;
      }
      const int perByte = 8 / b->bits, shift = 8 - b->bits * (x % perByte + 1);
      const uint32_t index = (row[x / perByte] >> shift) & ((1u << b->bits) - 1);
      if (index >= b->colors) return std::nullopt;  // past the palette: damaged
      const uint8_t* c = palette + index * 4;
      out[0] = c[2], out[1] = c[1], out[2] = c[0], out[3] = 255;
    }
  }
  // The AND mask hides pixels, unless a 32-bit entry's own alpha is in use: readers then go
  // by that alone.
  if (b->mask != 0 && !(b->bits == 32 && anyAlpha)) {
    for (int y = 0; y < b->height; ++y) {
      const uint8_t* row = data.data() + b->mask + maskStride * (b->height - 1 - y);
      uint8_t* out = rgba.get() + size_t(y) * b->width * 4;
      for (int x = 0; x < b->width; ++x) out[x * 4 + 3] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    }
  }
  return platform::RasterImage(b->width, b->height, std::move(rgba));
}

// A PNG entry's size from its header chunk; nothing for an entry of another kind.
std::optional<platform::PixelSize> pngSize(std::span<const uint8_t> data) {
  if (platform::sniffFormat(data) != platform::PictureFormat::kPng) return std::nullopt;
  return platform::declaredSize(data);
}

// Whether a directory edge byte (0 for 256 or more) allows the real edge.
bool agrees(int directoryEdge, int edge) {
  return directoryEdge == 0 ? edge >= kLargeEdge : edge == directoryEdge;
}

}  // namespace

bool looksLikeIco(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderBytes || loadLe16(bytes.data()) != 0) return false;
  const uint16_t type = loadLe16(bytes.data() + 2);
  return (type == 1 || type == 2) && loadLe16(bytes.data() + 4) != 0;
}

bool looksLikeCursor(std::span<const uint8_t> bytes) {
  return looksLikeIco(bytes) && loadLe16(bytes.data() + 2) == 2;
}

Result<std::vector<Entry>> parseIco(std::span<const uint8_t> bytes) {
  if (!looksLikeIco(bytes)) return invalid("not an icon");
  if (looksLikeCursor(bytes)) return invalid("a cursor, not an icon");
  const size_t count = loadLe16(bytes.data() + 4);
  if (count > kMaxEntries) return invalid("too many entries");
  const size_t directoryEnd = kHeaderBytes + count * kDirectoryLineBytes;
  if (directoryEnd > bytes.size()) return invalid("the directory runs past the end of the file");
  std::vector<Entry> entries;
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* line = bytes.data() + kHeaderBytes + i * kDirectoryLineBytes;
    const uint64_t size = loadLe32(line + 8), offset = loadLe32(line + 12);
    const std::string which = "entry " + std::to_string(i + 1);
    if (size == 0 || offset < directoryEnd || offset + size > bytes.size())
      return invalid(which + " lies outside the file");
    spans.emplace_back(offset, offset + size);
    Entry entry;
    entry.line = {line[2], loadLe16(line + 4), loadLe16(line + 6)};
    entry.data = bytes.subspan(offset, size);
    if (std::optional<platform::PixelSize> png = pngSize(entry.data)) {
      entry.width = png->width, entry.height = png->height, entry.bitDepth = 32;
      entry.encoding = Encoding::kPng;
      if (!platform::plausibleSize(png->width, png->height, size))
        return invalid(which + " declares more pixels than it holds");
    } else if (std::optional<Bitmap> bitmap = readBitmap(entry.data)) {
      entry.width = bitmap->width, entry.height = bitmap->height, entry.bitDepth = bitmap->bits;
      entry.encoding = Encoding::kBmp;
    } else {
      return invalid(which + " is neither a PNG nor a bitmap");
    }
    if (!agrees(line[0], entry.width) || !agrees(line[1], entry.height))
      return invalid(which + ": its picture's size disagrees with the directory");
    entries.push_back(entry);
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) return invalid("two entries overlap");
  return entries;
}

std::optional<platform::RasterImage> decodeEntry(const Entry& entry) {
  std::optional<platform::RasterImage> image =
      entry.encoding == Encoding::kPng ? platform::decodePng(entry.data) : decodeBitmap(entry.data);
  if (!image || image->width() != entry.width || image->height() != entry.height)
    return std::nullopt;
  return image;
}

namespace {

// A 32-bit bitmap entry: header, bottom-up BGRA rows, then the AND mask (1 where alpha is 0).
std::vector<uint8_t> encodeBitmap(const platform::RasterImage& image) {
  const int w = image.width(), h = image.height();
  const size_t maskStride = rowBytes(w, 1);
  std::vector<uint8_t> out;
  out.reserve(kBitmapHeaderBytes + size_t(w) * h * 4 + maskStride * h);
  for (uint32_t v : {uint32_t(kBitmapHeaderBytes), uint32_t(w), uint32_t(h * 2)})
    platform::appendLe32(out, v);
  platform::appendLe16(out, 1);   // planes
  platform::appendLe16(out, 32);  // bits per pixel
  platform::appendLe32(out, 0);   // uncompressed
  platform::appendLe32(out, uint32_t(size_t(w) * h * 4 + maskStride * h));
  for (int i = 0; i < 4; ++i) platform::appendLe32(out, 0);  // densities, palette sizes
  const std::span<const uint8_t> rgba = image.rgba();
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = rgba.data() + (size_t(y) * w + x) * 4;
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskStride, 0);
    for (int x = 0; x < w; ++x)
      if (rgba[(size_t(y) * w + x) * 4 + 3] == 0) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

using Colour = std::array<uint8_t, 4>;  // RGBA

// The index of the palette colour nearest to the RGBA pixel, by premultiplied colour and alpha;
// the first of equals.
uint32_t nearestColour(const std::vector<Colour>& palette, const uint8_t* pixel) {
  uint32_t best = 0;
  int bestDistance = INT_MAX;
  for (uint32_t i = 0; i < palette.size(); ++i) {
    const Colour& c = palette[i];
    int distance = (c[3] - pixel[3]) * (c[3] - pixel[3]);
    for (int k = 0; k < 3; ++k) {
      const int d = (c[k] * c[3] - pixel[k] * pixel[3]) / 255;
      distance += d * d;
    }
    if (distance < bestDistance) best = i, bestDistance = distance;
  }
  return best;
}

// A bitmap below 32 bits with the picture (its size) put into its own rows and mask, as
// encodeAs says. Everything up to the mask's end is copied first, so that the header, palette,
// padding and every pixel the picture leaves as it was stay byte for byte.
Result<std::vector<uint8_t>> repaintBitmap(std::span<const uint8_t> data, const Bitmap& b,
                                           const platform::RasterImage& picture) {
  const size_t stride = rowBytes(b.width, b.bits), maskStride = rowBytes(b.width, 1);
  std::vector<uint8_t> out(data.begin(), data.begin() + b.mask + maskStride * b.height);
  const uint8_t* palette = out.data() + b.palette;
  std::vector<Colour> colours;
  for (uint32_t i = 0; i < b.colors; ++i) {
    const uint8_t* c = palette + size_t(i) * 4;
    colours.push_back({c[2], c[1], c[0], 255});
  }
  const std::span<const uint8_t> rgba = picture.rgba();
  // Anti-aliasing gives runs of one colour: the last search is kept.
  int lastRgb = -1;
  uint32_t lastIndex = 0;
  for (int y = 0; y < b.height; ++y) {
    // Rows are stored bottom-up.
    uint8_t* row = out.data() + b.pixels + stride * (b.height - 1 - y);
    uint8_t* maskRow = out.data() + b.mask + maskStride * (b.height - 1 - y);
    for (int x = 0; x < b.width; ++x) {
      const uint8_t* p = rgba.data() + (size_t(y) * b.width + x) * 4;
      const uint8_t bit = uint8_t(0x80 >> (x % 8));
      const bool shownBefore = (maskRow[x / 8] & bit) == 0, shown = p[3] >= 128;
      const int perByte = b.bits == 24 ? 1 : 8 / b.bits;
      const int shift = b.bits == 24 ? 0 : 8 - b.bits * (x % perByte + 1);
      const uint32_t indexMask = b.bits == 24 ? 0 : (1u << b.bits) - 1;
      const uint8_t* before = row + size_t(x) * 3;  // BGR
      if (b.bits != 24) {
        const uint32_t index = (row[x / perByte] >> shift) & indexMask;
        if (index >= b.colors) return invalid("a palette index past the palette");
        before = palette + size_t(index) * 4;
      }
      if (shown ? shownBefore && p[3] == 255 && p[0] == before[2] && p[1] == before[1] &&
                      p[2] == before[0]
                : !shownBefore)
        continue;
      // A hidden pixel is black, so that the screen's own shows through the mask unchanged.
      const uint8_t colour[4] = {shown ? p[0] : uint8_t(0), shown ? p[1] : uint8_t(0),
                                 shown ? p[2] : uint8_t(0), 255};
      if (b.bits == 24) {
        uint8_t* s = row + size_t(x) * 3;
        s[0] = colour[2], s[1] = colour[1], s[2] = colour[0];
      } else {
        const int rgb = colour[0] << 16 | colour[1] << 8 | colour[2];
        if (rgb != lastRgb) lastRgb = rgb, lastIndex = nearestColour(colours, colour);
        uint8_t& byte = row[x / perByte];
        byte = uint8_t((byte & ~(indexMask << shift)) | lastIndex << shift);
      }
      maskRow[x / 8] = uint8_t(shown ? maskRow[x / 8] & ~bit : maskRow[x / 8] | bit);
    }
  }
  return out;
}

// A palette PNG's picture put into its indices as repaintBitmap does: a pixel the picture shows
// as the PNG did (transparent in both counts) keeps its index, any other takes the nearest colour.
// Whether any index changed.
bool repaintIndexed(platform::IndexedPicture& png, const platform::RasterImage& picture) {
  const std::span<const uint8_t> rgba = picture.rgba();
  bool changed = false;
  for (size_t i = 0; i < png.indices.size(); ++i) {
    const uint8_t* p = rgba.data() + i * 4;
    const Colour& before = png.palette[png.indices[i]];
    if ((p[3] == 0 && before[3] == 0) || std::equal(before.begin(), before.end(), p)) continue;
    const uint8_t index = uint8_t(nearestColour(png.palette, p));
    changed = changed || index != png.indices[i];
    png.indices[i] = index;
  }
  return changed;
}

}  // namespace

Result<EncodedEntry> encodeAs(const Entry& entry, const platform::RasterImage& picture) {
  const int w = picture.width(), h = picture.height();
  if (w != entry.width || h != entry.height)
    return unstorable("a " + std::to_string(w) + "x" + std::to_string(h) + " picture for a " +
                      std::to_string(entry.width) + "x" + std::to_string(entry.height) + " entry");
  if (entry.encoding == Encoding::kPng) {
    // A palette PNG stays one, in its own palette: Windows, loading an icon file, takes it for
    // shallower than an RGBA one of the same size, as it does a palette bitmap.
    std::optional<platform::IndexedPicture> indexed = platform::decodeIndexedPng(entry.data);
    if (indexed && (indexed->width != w || indexed->height != h))
      return invalid("the PNG's pixels disagree with its size");
    // Unchanged (an empty label), the entry keeps its own bytes.
    if (indexed && !repaintIndexed(*indexed, picture))
      return EncodedEntry{w, h, {entry.data.begin(), entry.data.end()}, entry.line};
    std::optional<std::vector<uint8_t>> png =
        indexed ? platform::encodeIndexedPng(*indexed) : platform::encodePng(picture, w, h);
    if (!png) return unstorable("the PNG does not encode");
    return EncodedEntry{w, h, std::move(*png), entry.line};
  }
  const std::optional<Bitmap> bitmap = readBitmap(entry.data);
  if (!bitmap) return invalid("the entry is neither a PNG nor a bitmap");
  if (bitmap->bits == 32) return EncodedEntry{w, h, encodeBitmap(picture), entry.line};
  Result<std::vector<uint8_t>> bytes = repaintBitmap(entry.data, *bitmap, picture);
  if (!bytes.ok()) return bytes.error();
  return EncodedEntry{w, h, std::move(bytes.value()), entry.line};
}

std::optional<EncodedEntry> encodeEntry(const PictureToWrite& picture) {
  const platform::RasterImage& image = picture.image;
  if (picture.encoding == Encoding::kBmp) {
    if (image.width() > kLargeEdge || image.height() > kLargeEdge) return std::nullopt;
    return EncodedEntry{image.width(), image.height(), encodeBitmap(image)};
  }
  std::optional<std::vector<uint8_t>> png =
      platform::encodePng(image, image.width(), image.height());
  if (!png) return std::nullopt;
  return EncodedEntry{image.width(), image.height(), std::move(*png)};
}

std::optional<std::vector<uint8_t>> assembleIco(const std::vector<EncodedEntry>& entries) {
  if (entries.empty() || entries.size() > kMaxEntries) return std::nullopt;
  std::vector<uint8_t> out;
  platform::appendLe16(out, 0);
  platform::appendLe16(out, 1);
  platform::appendLe16(out, uint32_t(entries.size()));
  uint64_t offset = kHeaderBytes + entries.size() * kDirectoryLineBytes;
  const auto edgeByte = [](int edge) { return uint8_t(edge >= kLargeEdge ? 0 : edge); };
  for (const EncodedEntry& entry : entries) {
    if (offset + entry.bytes.size() > UINT32_MAX) return std::nullopt;
    out.insert(out.end(), {edgeByte(entry.width), edgeByte(entry.height), entry.line.colours, 0});
    platform::appendLe16(out, entry.line.planes);
    platform::appendLe16(out, entry.line.bitCount);
    platform::appendLe32(out, uint32_t(entry.bytes.size()));
    platform::appendLe32(out, uint32_t(offset));
    offset += entry.bytes.size();
  }
  for (const EncodedEntry& entry : entries)
    out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
  return out;
}

}  // namespace ico
