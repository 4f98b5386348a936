/*
 * Decodes the first image of a GIF file with the loaded giflib, which pulls the bytes from memory
 * through readGif. Records are walked in order: a graphics control extension sets the transparent
 * index, each extension's sub-blocks are drained, and the first image descriptor is drawn into an
 * RGBA canvas as large as the logical screen or the frame, whichever reaches further. Colours come
 * from the frame's table, else the global one, else a grey ramp. Pixels the frame does not cover
 * or marks transparent stay zero.
 */
#include <algorithm>
#include <cstring>

#include "platform/codecs/byte_cursor.h"
#include "platform/codecs/codec_libraries.h"
#include "platform/codecs/codecs.h"
#include "platform/os/handle.h"

namespace platform {
namespace {

int readGif(GifFileType* gif, GifByteType* out, int n) {
  auto* cursor = static_cast<ByteCursor*>(gif->UserData);
  // Negative requests read nothing; the return is the count the cursor delivered.
  return static_cast<int>(cursor->read(out, static_cast<uint64_t>(std::max(n, 0))));
}

// Called only by the owner below, made once the library is loaded.
void closeGif(GifFileType* gif) {
  int error;
  libgif().value().DGifCloseFile(gif, &error);
}
using Gif = Handle<GifFileType, closeGif>;

// A file with neither a global nor a local colour table leaves the colours to the decoder; index i
// is drawn as grey level i.
struct GrayRamp {
  GifColorType colors[256];
  ColorMapObject map;
  // 256 colours of 8 bits, unsorted, pointing at this object's own colours.
  GrayRamp() : map{256, 8, false, colors} {
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<GifByteType>(i);
      colors[i] = {v, v, v};
    }
  }
};
const GrayRamp kGrayRamp;

}  // namespace

// The first frame, over a transparent logical screen.
std::optional<RasterImage> decodeGif(std::span<const uint8_t> bytes) {
  if (bytes.size() < 6 || std::memcmp(bytes.data(), "GIF", 3) != 0) return std::nullopt;
  const Result<Libgif>& library = libgif();
  if (!library.ok()) return std::nullopt;
  const Libgif& lib = library.value();
  ByteCursor reader{bytes};
  int error = 0;
  // reader is declared before gif, so the file is closed before the cursor it reads from goes
  // away.
  Gif gif(lib.DGifOpen(&reader, readGif, &error));
  if (!gif) return std::nullopt;
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record;
    if (lib.DGifGetRecordType(gif.get(), &record) != GIF_OK) return std::nullopt;
    if (record == TERMINATE_RECORD_TYPE) return std::nullopt;
    if (record == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext = nullptr;
      if (lib.DGifGetExtension(gif.get(), &code, &ext) != GIF_OK) return std::nullopt;
      // ext[0] is the data length; the control block is decoded only when it holds at least four
      // bytes.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (lib.DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
          transparent = gcb.TransparentColor;
      }
      // Any remaining sub-blocks are read so that the next record type starts at the right place.
      while (ext) {
        if (lib.DGifGetExtensionNext(gif.get(), &ext) != GIF_OK) return std::nullopt;
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (lib.DGifGetImageDesc(gif.get()) != GIF_OK) return std::nullopt;
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) map = &kGrayRamp.map;
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) return std::nullopt;
    // The canvas grows to hold a frame that overhangs the screen: a 10 x 10 screen with a 5-wide
    // frame at left 8 gives w = 13.
    const int w = std::max(gif->SWidth, desc.Left + desc.Width);
    const int h = std::max(gif->SHeight, desc.Top + desc.Height);
    if (!plausibleSize(w, h, bytes.size())) return std::nullopt;
    // Transparent to begin with: the buffer starts zeroed.
    auto pixels = allocatePixels(w, h);
    if (!pixels) return std::nullopt;
    std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
    // Interlaced frames arrive in four passes.
    std::vector<int> order;
    if (desc.Interlace) {
      // For a height of 5 the rows come as 0, 4, 2, 1, 3.
      static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) order.push_back(y);
    } else {
      for (int y = 0; y < desc.Height; ++y) order.push_back(y);
    }
    for (int y : order) {
      if (lib.DGifGetLine(gif.get(), line.data(), desc.Width) != GIF_OK) return std::nullopt;
      uint8_t* row = pixels.get() + (size_t(desc.Top + y) * w + desc.Left) * 4;
      for (int x = 0; x < desc.Width; ++x, row += 4) {
        const int index = line[x];
        // Such pixels keep the zeroed buffer's transparent black.
        if (index == transparent || index >= map->ColorCount) continue;
        const GifColorType c = map->Colors[index];
        row[0] = c.Red;
        row[1] = c.Green;
        row[2] = c.Blue;
        row[3] = 0xFF;
      }
    }
    return RasterImage(w, h, std::move(pixels));
  }
}

}  // namespace platform
