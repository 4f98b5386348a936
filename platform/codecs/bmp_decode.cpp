// BMP: the Windows headers (40, 52, 56, 108 and 124 bytes) and the OS/2 ones (12 bytes, and 16 to
// 64), palettes of 1, 2, 4 and 8 bits, RLE4 and RLE8, 16 and 32 bits with or without bit fields,
// 24 bits, rows bottom-up or top-down, and PNG or JPEG carried whole. A file whose header, palette
// or pixel data contradicts itself or the bytes present is refused; every pixel handed on was
// decoded from the file or, for pixels an RLE file skips, left transparent.
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/codecs/codecs.h"

namespace platform {
namespace {

enum Compression : uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kJpeg = 4,
  kPng = 5,
  kAlphaBitFields = 6
};

constexpr size_t kFileHeader = 14;

uint32_t le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}
uint32_t le(std::span<const uint8_t> b, size_t at, int n) { return le(b.data() + at, n); }

// One channel of a bit-field pixel: where it sits and how wide it is.
struct Channel {
  uint32_t mask = 0;
  int shift = 0, bits = 0;
  // The channel scaled to 8 bits, rounding; an absent channel reads as `absent`.
  uint8_t of(uint32_t pixel, uint8_t absent) const {
    if (bits == 0) return absent;
    const uint64_t most = (uint64_t(1) << bits) - 1, v = (pixel & mask) >> shift;
    return static_cast<uint8_t>((v * 255 + most / 2) / most);
  }
};

// Nothing for a mask whose bits are not one contiguous run.
std::optional<Channel> channelOf(uint32_t mask) {
  if (mask == 0) return Channel{};
  const int shift = std::countr_zero(mask), bits = std::popcount(mask);
  if ((uint64_t(mask) >> shift) != (uint64_t(1) << bits) - 1) return std::nullopt;
  return Channel{mask, shift, bits};
}

struct Header {
  int width = 0, height = 0;  // height as stored: negative for top-down rows
  int bits = 0;
  uint32_t compression = kRgb;
  uint32_t pixelOffset = 0, imageBytes = 0, colorsUsed = 0;
  size_t paletteAt = 0, paletteEntry = 4;
  uint32_t masks[4] = {};  // red, green, blue, alpha
};

// Reads and checks the headers; nothing when they contradict each other or the file.
std::optional<Header> readHeader(std::span<const uint8_t> b) {
  if (b.size() < kFileHeader + 12 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  // A file shorter than it says it is has lost its end.
  if (le(b, 2, 4) > b.size()) return std::nullopt;
  Header h;
  h.pixelOffset = le(b, 10, 4);
  const uint32_t size = le(b, kFileHeader, 4);
  const bool core = size == 12,
             os2 = size >= 16 && size <= 64 && size != 40 && size != 52 && size != 56;
  if (!core && !os2 && size != 40 && size != 52 && size != 56 && size != 108 && size != 124)
    return std::nullopt;
  if (kFileHeader + size > b.size()) return std::nullopt;
  const size_t at = kFileHeader;
  uint32_t planes;
  if (core) {
    h.width = static_cast<int>(le(b, at + 4, 2));
    h.height = static_cast<int>(le(b, at + 6, 2));
    planes = le(b, at + 8, 2);
    h.bits = static_cast<int>(le(b, at + 10, 2));
    h.paletteEntry = 3;
  } else {
    const auto w = static_cast<int32_t>(le(b, at + 4, 4));
    const auto ht = static_cast<int32_t>(le(b, at + 8, 4));
    if (w <= 0 || ht == 0 || ht == INT32_MIN) return std::nullopt;
    h.width = w;
    h.height = ht;
    planes = le(b, at + 12, 2);
    h.bits = static_cast<int>(le(b, at + 14, 2));
    if (size >= 20) h.compression = le(b, at + 16, 4);
    if (size >= 24) h.imageBytes = le(b, at + 20, 4);
    if (size >= 32) {
      // No real device has pixels 64 times taller than wide or the reverse: such densities mark
      // a damaged header. Unset densities (0) say nothing.
      const uint64_t x = le(b, at + 24, 4), y = le(b, at + 28, 4);
      if (x && y && (x > 64 * y || y > 64 * x)) return std::nullopt;
    }
    if (size >= 36) h.colorsUsed = le(b, at + 32, 4);
    // OS/2 numbers its codings differently from 3 on (Huffman 1D, RLE24); none is read here.
    if (os2 && h.compression > kRle4) return std::nullopt;
  }
  if (planes != 1 || h.width <= 0 || h.height == 0) return std::nullopt;
  const bool embedded = !core && !os2 && (h.compression == kJpeg || h.compression == kPng);
  if (!embedded && !(h.bits == 1 || h.bits == 2 || h.bits == 4 || h.bits == 8 || h.bits == 16 ||
                     h.bits == 24 || h.bits == 32))
    return std::nullopt;
  h.paletteAt = kFileHeader + size;
  switch (h.compression) {
    case kRgb:
      break;
    case kRle8:
    case kRle4:
      // Run-length rows are always stored bottom-up.
      if (h.bits != (h.compression == kRle8 ? 8 : 4) || h.height < 0) return std::nullopt;
      break;
    case kBitFields:
    case kAlphaBitFields: {
      if (h.bits != 16 && h.bits != 32) return std::nullopt;
      const int count = h.compression == kAlphaBitFields ? 4 : 3;
      // A 40-byte header is followed by the masks; longer ones hold them.
      size_t masksAt = kFileHeader + 40;
      if (size == 40) {
        if (h.paletteAt + 4 * count > b.size()) return std::nullopt;
        h.paletteAt += 4 * count;
      } else if (size < 52 + (count == 4 ? 4 : 0)) {
        return std::nullopt;
      }
      for (int i = 0; i < count; ++i) h.masks[i] = le(b, masksAt + 4 * i, 4);
      if (count == 3 && size >= 56) h.masks[3] = le(b, masksAt + 12, 4);
      break;
    }
    case kJpeg:
    case kPng:
      break;
    default:
      return std::nullopt;
  }
  if (h.pixelOffset < h.paletteAt || h.pixelOffset >= b.size()) return std::nullopt;
  if (uint64_t(h.pixelOffset) + h.imageBytes > b.size()) return std::nullopt;
  return h;
}

using Palette = std::vector<uint32_t>;  // RGBA bytes, opaque

// The palette the file stores; nothing when it declares more colours than fit before the pixels.
std::optional<Palette> readPalette(std::span<const uint8_t> b, const Header& h) {
  if (h.bits > 8) return Palette{};
  const size_t room = (h.pixelOffset - h.paletteAt) / h.paletteEntry;
  size_t count;
  if (h.colorsUsed != 0) {
    if (h.colorsUsed > room) return std::nullopt;
    count = h.colorsUsed;
  } else {
    // Some writers store fewer than the full 2^bits colours and say nothing.
    count = std::min(room, size_t(1) << h.bits);
  }
  count = std::min(count, size_t(1) << h.bits);
  Palette palette(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = h.paletteAt + i * h.paletteEntry;
    uint8_t rgba[4] = {b[at + 2], b[at + 1], b[at], 0xFF};
    std::memcpy(&palette[i], rgba, 4);
  }
  return palette;
}

// The destination row of stored row y.
uint8_t* rowOf(uint8_t* pixels, const Header& h, int y) {
  const int height = std::abs(h.height);
  const int out = h.height < 0 ? y : height - 1 - y;
  return pixels + size_t(out) * h.width * 4;
}

bool decodeIndexedRow(const uint8_t* in, uint8_t* out, int width, int bits,
                      const Palette& palette) {
  const int perByte = 8 / bits, mask = (1 << bits) - 1;
  for (int x = 0; x < width; ++x) {
    const int shift = 8 - bits * (x % perByte + 1);
    const size_t index = (in[x / perByte] >> shift) & mask;
    if (index >= palette.size()) return false;
    std::memcpy(out + 4 * x, &palette[index], 4);
  }
  return true;
}

bool decodeRows(std::span<const uint8_t> b, const Header& h, const Palette& palette,
                uint8_t* pixels) {
  const int height = std::abs(h.height);
  const size_t stride = (size_t(h.width) * h.bits + 31) / 32 * 4;
  const size_t used = (size_t(h.width) * h.bits + 7) / 8;
  // The last row's padding may be missing; its pixels may not.
  if (h.pixelOffset + stride * (height - 1) + used > b.size()) return false;
  Channel channels[4];
  if (h.bits == 16 || h.bits == 32) {
    uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    if (h.compression == kRgb) {
      const uint32_t five[4] = {0x7C00, 0x3E0, 0x1F, 0}, eight[4] = {0xFF0000, 0xFF00, 0xFF, 0};
      std::memcpy(masks, h.bits == 16 ? five : eight, sizeof masks);
    }
    for (int i = 0; i < 4; ++i) {
      const std::optional<Channel> c = channelOf(masks[i]);
      if (!c || (h.bits == 16 && masks[i] > 0xFFFF)) return false;
      channels[i] = *c;
    }
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = b.data() + h.pixelOffset + stride * y;
    uint8_t* out = rowOf(pixels, h, y);
    if (h.bits <= 8) {
      if (!decodeIndexedRow(in, out, h.width, h.bits, palette)) return false;
      continue;
    }
    for (int x = 0; x < h.width; ++x, out += 4) {
      if (h.bits == 24) {
        const uint8_t* p = in + 3 * x;
        out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 0xFF;
        continue;
      }
      const uint32_t v = h.bits == 16 ? le(in + 2 * x, 2) : le(in + 4 * x, 4);
      for (int i = 0; i < 3; ++i) out[i] = channels[i].of(v, 0);
      out[3] = channels[3].of(v, 0xFF);
    }
  }
  return true;
}

// RLE8 and RLE4. A run or a move past the edge of the picture refuses the file.
bool decodeRle(std::span<const uint8_t> b, const Header& h, const Palette& palette,
               uint8_t* pixels) {
  const bool four = h.compression == kRle4;
  const int width = h.width, height = h.height;
  size_t at = h.pixelOffset;
  const size_t end = h.imageBytes ? h.pixelOffset + size_t(h.imageBytes) : b.size();
  int x = 0, y = 0;
  auto put = [&](size_t index) {
    if (index >= palette.size() || x >= width || y >= height) return false;
    std::memcpy(rowOf(pixels, h, y) + 4 * x++, &palette[index], 4);
    return true;
  };
  while (at + 2 <= end) {
    const int count = b[at], value = b[at + 1];
    at += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i)
        if (!put(four ? (i % 2 ? value & 0xF : value >> 4) : value)) return false;
    } else if (value == 0) {
      x = 0, ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (at + 2 > end) return false;
      x += b[at], y += b[at + 1];
      at += 2;
      if (x > width || y > height) return false;
    } else {
      const size_t bytes = four ? (value + 1) / 2 : value;
      if (at + bytes > end) return false;
      for (int i = 0; i < value; ++i) {
        const int byte = b[at + (four ? i / 2 : i)];
        if (!put(four ? (i % 2 ? byte & 0xF : byte >> 4) : byte)) return false;
      }
      at += (bytes + 1) & ~size_t(1);
    }
  }
  // Data that ends without its end-of-bitmap code is whole only if every row was reached.
  return y >= height;
}

// A PNG or JPEG file carried whole as the pixel data.
std::optional<RasterImage> decodeEmbedded(std::span<const uint8_t> b, const Header& h) {
  const size_t bytes = h.imageBytes ? h.imageBytes : b.size() - h.pixelOffset;
  const std::span<const uint8_t> inner = b.subspan(h.pixelOffset, bytes);
  const PictureFormat want = h.compression == kPng ? PictureFormat::kPng : PictureFormat::kJpeg;
  if (sniffFormat(inner) != want) return std::nullopt;
  std::optional<RasterImage> image =
      want == PictureFormat::kPng ? decodePng(inner) : decodeJpeg(inner);
  if (!image || image->width() != h.width || image->height() != std::abs(h.height))
    return std::nullopt;
  return image;
}

}  // namespace

std::optional<RasterImage> decodeBmp(std::span<const uint8_t> bytes) {
  const std::optional<Header> h = readHeader(bytes);
  if (!h) return std::nullopt;
  const int height = std::abs(h->height);
  if (!plausibleSize(h->width, height, bytes.size())) return std::nullopt;
  if (h->compression == kJpeg || h->compression == kPng) return decodeEmbedded(bytes, *h);
  const std::optional<Palette> palette = readPalette(bytes, *h);
  if (!palette) return std::nullopt;
  // Zeroed: transparent wherever an RLE file skips pixels.
  PixelBuffer pixels = allocatePixels(h->width, height);
  if (!pixels) return std::nullopt;
  const bool rle = h->compression == kRle8 || h->compression == kRle4;
  if (!(rle ? decodeRle(bytes, *h, *palette, pixels.get())
            : decodeRows(bytes, *h, *palette, pixels.get())))
    return std::nullopt;
  return RasterImage(h->width, height, std::move(pixels));
}

}  // namespace platform
