#pragma once
// Picture codecs. Each decoder works on the bytes of a whole file, checks every declared size
// against kLimits before allocating, and returns straight-alpha RGBA, or nothing.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/codecs/limits.h"
#include "platform/codecs/raster_image.h"
#include "platform/os/errors.h"

namespace platform {

enum class PictureFormat { kUnknown, kPng, kJpeg, kJpeg2000, kGif, kBmp, kTiff, kWebp };

// The format of a single-picture file from its first bytes (16 are enough).
PictureFormat sniffFormat(std::span<const uint8_t> bytes);

// Any format above, chosen by content.
std::optional<RasterImage> decodePicture(std::span<const uint8_t> bytes);

std::optional<RasterImage> decodePng(std::span<const uint8_t> bytes);
std::optional<RasterImage> decodeJpeg(std::span<const uint8_t> bytes);  // EXIF orientation applied
std::optional<RasterImage> decodeJpeg2000(std::span<const uint8_t> bytes);
std::optional<RasterImage> decodeGif(std::span<const uint8_t> bytes);  // the first frame
std::optional<RasterImage> decodeBmp(std::span<const uint8_t> bytes);
std::optional<RasterImage> decodeTiff(std::span<const uint8_t> bytes);
std::optional<RasterImage> decodeWebp(std::span<const uint8_t> bytes);

// Why no picture of this format can be decoded or encoded in this run: a library its codec needs
// could not be loaded (the shared build loads each when it is first needed). Nothing when none is
// missing, or the format needs none.
std::optional<IconError> missingLibrary(PictureFormat format);

struct PixelSize {
  int width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The pixel size a PNG or WebP file declares in its header, read without decoding anything;
// nothing for another format or a header that does not parse.
std::optional<PixelSize> declaredSize(std::span<const uint8_t> bytes);

// The pixel size of a PNG file once all of it has been checked to decode; the pixels are not
// kept. Nothing when it does not decode.
std::optional<PixelSize> checkPng(std::span<const uint8_t> bytes);

// PNG bytes of the image (8-bit RGBA, no time or software chunks) declaring the nominal size in
// points through its physical pixel density. Nothing when the image cannot be encoded.
std::optional<std::vector<uint8_t>> encodePng(const RasterImage& image, double nominalWidth,
                                              double nominalHeight);

// The same as 8-bit RGB without an alpha channel: the alpha of the image is dropped.
std::optional<std::vector<uint8_t>> encodePngOpaque(const RasterImage& image, double nominalWidth,
                                                    double nominalHeight);

// The same as 8-bit grey (colour type 0), or grey with alpha (4) where `alpha`: each pixel's
// luma, so a picture whose pixels are grey keeps its levels exactly.
std::optional<std::vector<uint8_t>> encodePngGrey(const RasterImage& image, double nominalWidth,
                                                  double nominalHeight, bool alpha);

// A picture to encode: as encodePng does, or as encodePngOpaque where `opaque`.
struct PngPicture {
  const RasterImage* image;
  double nominalWidth, nominalHeight;
  bool opaque = false;
};
// Encodes the pictures together, spread over the machine's cores, the largest first; each result
// is what encodePng or encodePngOpaque gives for that picture alone. Throws std::bad_alloc when
// memory runs out before they are under way.
std::vector<std::optional<std::vector<uint8_t>>> encodePngs(std::span<const PngPicture> pictures);

// A PNG file being encoded on the process's task queue while its starter goes on.
class PendingPng {
 public:
  // Waits for the encoding, running queued work meanwhile, and gives what encodePng or
  // encodePngOpaque gives for the picture. From one thread at a time; taken again, the picture
  // is encoded again, as the encoding is given back with the first file.
  std::optional<std::vector<uint8_t>> take();

  struct Job;
  explicit PendingPng(std::shared_ptr<Job> job) : job_(std::move(job)) {}

 private:
  std::shared_ptr<Job> job_;
};
// Starts encoding the picture; the pixels are shared, not copied, and must not change until it
// is taken. Nothing when memory runs out before it is under way.
std::shared_ptr<PendingPng> encodePngAhead(const PngPicture& picture);

// A PNG of colour type 3 as it stores its pixels: an index into its palette for each one, rows
// top to bottom. The palette's colours are RGBA, with the alpha its tRNS chunk gives (255 past
// that chunk's end).
struct IndexedPicture {
  int width = 0, height = 0;
  int bitDepth = 8;  // bits an index: 1, 2, 4 or 8
  std::vector<std::array<uint8_t, 4>> palette;
  size_t alphas = 0;  // the colours the tRNS chunk gives an alpha: 0 without one
  std::vector<uint8_t> indices;
};

// Nothing for a PNG of another colour type, or one that does not decode (an index past the
// palette included).
std::optional<IndexedPicture> decodeIndexedPng(std::span<const uint8_t> bytes);

// PNG bytes of the picture at its bit depth with its palette, and a tRNS chunk of its alphas or,
// if more, up to its last colour that is not opaque. Nothing when it cannot be encoded (an index
// past the palette, a palette over 2^bitDepth colours).
std::optional<std::vector<uint8_t>> encodeIndexedPng(const IndexedPicture& picture);

// How a WebP file codes its picture: lossless or lossy, with an alpha channel or without.
struct WebpKind {
  bool lossless = true;
  bool alpha = true;
};
// Nothing when the bytes are no WebP.
std::optional<WebpKind> webpKind(std::span<const uint8_t> bytes);

// The quality lossy WebP is written at: high enough that a redrawn icon loses nothing visible.
inline constexpr float kWebpQuality = 90;

// WebP bytes of the image in that kind (without alpha, the image's alpha is dropped). Nothing
// when it cannot be encoded.
std::optional<std::vector<uint8_t>> encodeWebp(const RasterImage& image, WebpKind kind);

// Whether a picture file carries transparency. A PNG by what it declares: a colour type with
// alpha or a tRNS chunk before its pixel data, used or not. A JPEG never. Any other format by
// what decodePicture gives: some pixel with alpha below 255, so alpha a file declares but no
// pixel uses is none, and a part of the canvas a first frame leaves uncovered is some. A file
// that does not decode (or is no picture) is taken to have it.
bool hasAlphaChannel(std::span<const uint8_t> bytes);
// The same where decodePicture(bytes) already gave `decoded`, which is used instead of decoding
// again.
bool hasAlphaChannel(std::span<const uint8_t> bytes, const RasterImage& decoded);

// Whether the bytes are a PNG whose header declares a grey colour type (0 or 4).
bool isGreyPng(std::span<const uint8_t> bytes);

}  // namespace platform
