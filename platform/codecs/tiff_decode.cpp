// TIFF through libtiff, reading from memory.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/codecs/byte_cursor.h"
#include "platform/codecs/codec_libraries.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/orientation.h"
#include "platform/os/handle.h"

namespace platform {
namespace {
tsize_t tiffRead(thandle_t h, tdata_t out, tsize_t n) {
  if (n < 0) return -1;
  return static_cast<tsize_t>(static_cast<ByteCursor*>(h)->read(out, static_cast<uint64_t>(n)));
}
tsize_t tiffWrite(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t tiffSeek(thandle_t h, toff_t off, int whence) {
  auto* cursor = static_cast<ByteCursor*>(h);
  const toff_t base = whence == SEEK_CUR   ? cursor->pos
                      : whence == SEEK_END ? cursor->bytes.size()
                                           : 0;
  cursor->pos = base + off;
  return cursor->pos;
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h) { return static_cast<ByteCursor*>(h)->bytes.size(); }
int tiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

// The library, once decodeTiff has found it loaded.
const Libtiff& lib() { return libtiff().value(); }

void closeTiff(TIFF* tiff) { lib().TIFFClose(tiff); }
using Tiff = Handle<TIFF, closeTiff>;

uint32_t field16(TIFF* tiff, ttag_t tag, uint16_t fallback) {
  uint16_t v = fallback;
  lib().TIFFGetFieldDefaulted(tiff, tag, &v);
  return v;
}

using Samples = Block<uint8_t>;

// The samples of a chunky picture as stored, rows top to bottom, whatever its strips or tiles;
// libtiff hands 16-bit samples in native byte order. Nothing when a piece does not decode or a
// tile is larger than the picture needs. The buffer is paged in only as pieces are decoded into
// it, so a file declaring a large picture costs memory only for the data it really holds.
std::optional<Samples> readSamples(TIFF* tiff, uint32_t w, uint32_t h, size_t pixelBytes) {
  const size_t rowBytes = size_t(w) * pixelBytes;
  Samples out = allocateArray<uint8_t>(rowBytes * h, true, false);
  if (!out) return std::nullopt;
  if (lib().TIFFIsTiled(tiff)) {
    uint32_t tw = 0, th = 0;
    lib().TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tw);
    lib().TIFFGetField(tiff, TIFFTAG_TILELENGTH, &th);
    // Tiles come in multiples of 16; one larger than the picture rounded up holds nothing more.
    if (tw == 0 || th == 0 || tw > w + 15 || th > h + 15) return std::nullopt;
    const tmsize_t tileBytes = lib().TIFFTileSize(tiff);
    if (tileBytes < tmsize_t(size_t(tw) * th * pixelBytes)) return std::nullopt;
    Samples tile = allocateArray<uint8_t>(static_cast<size_t>(tileBytes), false, false);
    if (!tile) return std::nullopt;
    for (uint32_t ty = 0; ty < h; ty += th)
      for (uint32_t tx = 0; tx < w; tx += tw) {
        if (lib().TIFFReadEncodedTile(tiff, lib().TIFFComputeTile(tiff, tx, ty, 0, 0), tile.get(),
                                      tileBytes) < 0)
          return std::nullopt;
        const size_t cols = std::min(tw, w - tx) * pixelBytes;
        for (uint32_t y = 0; y < th && ty + y < h; ++y)
          std::memcpy(&out[(ty + y) * rowBytes + tx * pixelBytes],
                      &tile[size_t(y) * tw * pixelBytes], cols);
      }
    return out;
  }
  uint32_t rowsPerStrip = h;
  lib().TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, h);
  for (uint32_t y = 0; y < h; y += rowsPerStrip) {
    const uint32_t rows = std::min(rowsPerStrip, h - y);
    const auto want = static_cast<tmsize_t>(rows * rowBytes);
    if (lib().TIFFReadEncodedStrip(tiff, lib().TIFFComputeStrip(tiff, y, 0), &out[y * rowBytes],
                                   want) != want)
      return std::nullopt;
  }
  return out;
}

// Samples of `bits` (8 or 16) scaled to 0..1.
double unit(const uint8_t* p, int bits) {
  if (bits == 8) return *p / 255.0;
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v / 65535.0;
}

uint8_t to8(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// sRGB from CIE L*a*b* relative to D50 (as colour management takes it), through a Bradford
// adaptation to sRGB's D65 white.
void labToRgb(double l, double a, double b, uint8_t* rgb) {
  const auto inverse = [](double t) {
    return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29);
  };
  const double fy = (l + 16) / 116;
  const double x = 0.9642 * inverse(fy + a / 500), y = inverse(fy),
               z = 0.8249 * inverse(fy - b / 200);
  static constexpr double kToSrgb[3][3] = {{3.1338561, -1.6168667, -0.4906146},
                                           {-0.9787684, 1.9161415, 0.0334540},
                                           {0.0719453, -0.2289914, 1.4052427}};
  for (int i = 0; i < 3; ++i) {
    const double v = kToSrgb[i][0] * x + kToSrgb[i][1] * y + kToSrgb[i][2] * z;
    rgb[i] = to8(v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(std::max(v, 0.0), 1 / 2.4) - 0.055);
  }
}

// How a picture is read: by libtiff's RGBA reader, or from its samples here for CIE L*a*b*
// (which that reader converts with a colour cast) and 16-bit CMYK (which it refuses).
struct Conversion {
  enum Kind { kLibtiff, kLab, kCmyk16, kRefused } kind = kLibtiff;
  int bits = 8;
  int colours = 0;  // colour samples per pixel
  int samples = 0;  // samples per pixel, with the alpha sample if there is one
  enum Alpha { kNone, kStraight, kPremultiplied } alpha = kNone;
};

Conversion conversionOf(TIFF* tiff) {
  Conversion c;
  const uint32_t format = field16(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  // The RGBA reader takes floating-point samples for integers.
  if (format == SAMPLEFORMAT_IEEEFP) return {Conversion::kRefused};
  const uint32_t photometric = field16(tiff, TIFFTAG_PHOTOMETRIC, 0);
  const uint32_t spp = field16(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  c.bits = static_cast<int>(field16(tiff, TIFFTAG_BITSPERSAMPLE, 1));
  if (field16(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) != PLANARCONFIG_CONTIG ||
      format != SAMPLEFORMAT_UINT)
    return c;
  if (photometric == PHOTOMETRIC_CIELAB && (c.bits == 8 || c.bits == 16)) {
    c.kind = Conversion::kLab;
    c.colours = 3;
  } else if (photometric == PHOTOMETRIC_SEPARATED && c.bits == 16 &&
             field16(tiff, TIFFTAG_INKSET, INKSET_CMYK) == INKSET_CMYK) {
    c.kind = Conversion::kCmyk16;
    c.colours = 4;
  } else {
    return c;
  }
  // One extra sample at most: alpha when it says so or, as the RGBA reader takes it, when it
  // does not say what it is.
  uint16_t extras = 0;
  uint16_t* types = nullptr;
  if (spp < uint32_t(c.colours) || spp > uint32_t(c.colours) + 1) return {Conversion::kRefused};
  c.samples = static_cast<int>(spp);
  if (spp > uint32_t(c.colours) &&
      lib().TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extras, &types) && extras >= 1)
    c.alpha =
        types[0] == EXTRASAMPLE_UNASSALPHA ? Conversion::kStraight : Conversion::kPremultiplied;
  return c;
}

std::optional<RasterImage> readConverted(TIFF* tiff, uint32_t w, uint32_t h, const Conversion& c) {
  const size_t sampleBytes = size_t(c.bits) / 8, pixelBytes = c.samples * sampleBytes;
  const std::optional<Samples> samples = readSamples(tiff, w, h, pixelBytes);
  if (!samples) return std::nullopt;
  auto pixels = allocatePixels(static_cast<int>(w), static_cast<int>(h));
  if (!pixels) return std::nullopt;
  const uint8_t* in = samples->get();
  uint8_t* out = pixels.get();
  for (size_t i = 0; i < size_t(w) * h; ++i, in += pixelBytes, out += 4) {
    const double alpha =
        c.alpha == Conversion::kNone ? 1 : unit(in + c.colours * sampleBytes, c.bits);
    out[3] = to8(alpha);
    if (alpha == 0) continue;
    // Premultiplied samples are divided out before conversion.
    const double scale = c.alpha == Conversion::kPremultiplied ? 1 / alpha : 1;
    const auto sample = [&](int k) {
      return std::min(1.0, unit(in + k * sampleBytes, c.bits) * scale);
    };
    if (c.kind == Conversion::kLab) {
      // L* spans the whole unsigned range; a* and b* are signed, in units of 1 (8 bits) or 1/256.
      const auto ab = [&](int k) {
        if (c.bits == 8) return static_cast<int8_t>(in[k]) * scale;
        int16_t v;
        std::memcpy(&v, in + 2 * k, 2);
        return v / 256.0 * scale;
      };
      labToRgb(sample(0) * 100, ab(1), ab(2), out);
    } else {
      const double k = 1 - sample(3);
      for (int ch = 0; ch < 3; ++ch) out[ch] = to8((1 - sample(ch)) * k);
    }
  }
  return RasterImage(static_cast<int>(w), static_cast<int>(h), std::move(pixels));
}

// Everything else through libtiff's RGBA reader, which hands back premultiplied ABGR words (RGBA
// bytes on little-endian), rows in the stored order when asked for the stored orientation.
std::optional<RasterImage> readRgba(TIFF* tiff, uint32_t w, uint32_t h, uint32_t orientation) {
  auto pixels = allocatePixels(static_cast<int>(w), static_cast<int>(h));
  if (!pixels) return std::nullopt;
  if (!lib().TIFFReadRGBAImageOriented(tiff, w, h, reinterpret_cast<uint32_t*>(pixels.get()),
                                       static_cast<int>(orientation), 1))
    return std::nullopt;
  uint8_t* p = pixels.get();
  for (size_t i = 0; i < size_t(w) * h; ++i, p += 4) {
    if (p[3] == 0 || p[3] == 0xFF) continue;
    for (int ch = 0; ch < 3; ++ch)
      p[ch] = static_cast<uint8_t>(std::min(255, (p[ch] * 255 + p[3] / 2) / p[3]));
  }
  return RasterImage(static_cast<int>(w), static_cast<int>(h), std::move(pixels));
}

}  // namespace

std::optional<RasterImage> decodeTiff(std::span<const uint8_t> bytes) {
  if (!libtiff().ok()) return std::nullopt;
  lib().TIFFSetErrorHandler(nullptr);
  lib().TIFFSetWarningHandler(nullptr);
  ByteCursor memory{bytes};
  Tiff tiff(lib().TIFFClientOpen("input", "rm", &memory, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                 tiffSize, tiffMap, tiffUnmap));
  if (!tiff) return std::nullopt;
  uint32_t w = 0, h = 0;
  lib().TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &w);
  lib().TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &h);
  if (!plausibleSize(w, h, bytes.size())) return std::nullopt;
  uint32_t orientation = field16(tiff.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (orientation < 1 || orientation > 8) orientation = ORIENTATION_TOPLEFT;
  const Conversion conversion = conversionOf(tiff.get());
  if (conversion.kind == Conversion::kRefused) return std::nullopt;
  // The RGBA reader, asked for the file's own orientation, keeps the stored order: it can flip
  // rows and columns but not swap them, so the turn is made afterwards for every kind.
  std::optional<RasterImage> stored = conversion.kind == Conversion::kLibtiff
                                          ? readRgba(tiff.get(), w, h, orientation)
                                          : readConverted(tiff.get(), w, h, conversion);
  if (!stored) return std::nullopt;
  return orient(std::move(*stored), static_cast<int>(orientation));
}

}  // namespace platform
