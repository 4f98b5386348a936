#pragma once
// What an input may declare or hold before it is refused. The decoders, the loader and the
// converter check these before they allocate anything for a file.
#include <cstddef>
#include <cstdint>

namespace platform {

struct Limits {
  // Largest edge of a decoded or created picture.
  int maxPictureEdge = 16384;
  // A picture above plausiblePixels must come with at least one byte of file for every
  // maxPixelsPerByte pixels. No real coding of a detailed picture packs it tighter, and a run
  // costs memory and time for every declared pixel, so a small file declaring an enormous
  // picture is refused before anything is allocated for it.
  uint64_t plausiblePixels = uint64_t(2048) * 2048;
  uint64_t maxPixelsPerByte = 4096;
  // Larger input files are refused unread; the largest picture accepted compresses far below.
  uint64_t maxInputBytes = uint64_t(512) << 20;
  // Larger files in an iconset folder are refused unread by the converter.
  uint64_t maxIconsetFileBytes = uint64_t(64) << 20;
  // Real containers hold a few dozen chunks.
  size_t maxContainerChunks = 1024;
  // JPEG 2000 appears inside icon containers, whose pictures are at most 1024 px; its decoder
  // holds 32-bit samples per component.
  uint32_t maxJpeg2000Edge = 2048;
  // Progressive JPEG files may hold any number of scans, each a pass over the whole picture;
  // real ones have about ten.
  int maxJpegScans = 256;
  // The memory libjpeg may take: progressive files keep every coefficient of the picture, which
  // for a large picture only a large file can justify.
  uint64_t jpegMemoryBase = uint64_t(256) << 20;
  uint64_t jpegMemoryPerFileByte = 1024;
  // Largest ancillary PNG chunk libpng keeps.
  size_t maxPngChunkBytes = size_t(16) << 20;
  // Largest Contents.json of an asset catalog, or icon.json of an Icon Composer bundle, that is
  // read; both tools write a few kilobytes.
  uint64_t maxCatalogContentsBytes = uint64_t(1) << 20;
  // Largest SVG document parsed: app icons are a few kilobytes to a few megabytes (one wrapping a
  // large raster); librsvg holds the whole tree, several times the text.
  uint64_t maxSvgBytes = uint64_t(32) << 20;
  // The budget of an SVG document's reading and drawing at every size a run asks, in a process
  // of its own: real icons take well under a second and a few tens of MiB. A filter of a
  // hundred octaves takes 11 s at 1024 px alone, and 4 MB of empty groups 1.25 GiB.
  int svgProcessorSeconds = 20;
  uint64_t svgAddressSpaceBytes = uint64_t(1) << 30;
  // The pixels of the pictures embedded in one document, together (decoded to 8 bytes each
  // between librsvg and cairo): four 2048 px pictures, far more than icons embed.
  uint64_t maxSvgEmbeddedPixels = uint64_t(4096) * 4096;
  // Most files an Xcode icon set may reference, and most folders searched for one in a catalog;
  // real sets reference a few dozen. The referenced files together are held to maxInputBytes.
  size_t maxCatalogFiles = 256;
};

inline constexpr Limits kLimits{};

// Whether a file of fileBytes may hold a picture of width x height under kLimits.
constexpr bool plausibleSize(uint64_t width, uint64_t height, uint64_t fileBytes) {
  const uint64_t edge = static_cast<uint64_t>(kLimits.maxPictureEdge);
  if (width < 1 || height < 1 || width > edge || height > edge) return false;
  const uint64_t pixels = width * height;
  return pixels <= kLimits.plausiblePixels || pixels / kLimits.maxPixelsPerByte <= fileBytes;
}

}  // namespace platform
