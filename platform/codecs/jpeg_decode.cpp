#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "platform/codecs/codec_libraries.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/orientation.h"
#include "platform/os/handle.h"

namespace platform {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  jpeg_progress_mgr progress;
  jmp_buf jump;
};

void fail(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

// Warnings are quiet, except that entropy-coded data ending early or out of step fails the file:
// the library would go on to make up every missing row.
void onMessage(j_common_ptr cinfo, int level) {
  const int code = cinfo->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC))
    fail(cinfo);
}

// The memory the library may take for a file of fileBytes. With no backing store, a picture
// needing more is refused before the memory is taken.
long memoryAllowed(size_t fileBytes) {
  return static_cast<long>(
      std::max<uint64_t>(kLimits.jpegMemoryBase,
                         std::min<uint64_t>(fileBytes, 1u << 30) * kLimits.jpegMemoryPerFileByte));
}

void onProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kLimits.maxJpegScans)
    fail(cinfo);
}

// Called only by the owner below, made once the library is loaded.
void destroy(jpeg_decompress_struct* cinfo) { libjpeg().value().jpeg_destroy_decompress(cinfo); }

struct JpegState {
  PixelBuffer pixels;
  int width = 0, height = 0, orientation = 1;
};

bool readJpeg(const Libjpeg& jpeg, jpeg_decompress_struct* cinfo, ErrorManager* err,
              std::span<const uint8_t> bytes, JpegState* out) {
  if (setjmp(err->jump)) return false;
  // jpeg_create_decompress, a macro over this.
  jpeg.jpeg_CreateDecompress(cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  err->progress = {};
  err->progress.progress_monitor = onProgress;
  cinfo->progress = &err->progress;
  cinfo->mem->max_memory_to_use = memoryAllowed(bytes.size());
  jpeg.jpeg_mem_src(cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg.jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg.jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (!plausibleSize(cinfo->image_width, cinfo->image_height, bytes.size())) return false;
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1) {
      out->orientation = exifOrientation({m->data, m->data_length});
      break;
    }
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg.jpeg_start_decompress(cinfo);
  const int w = static_cast<int>(cinfo->output_width), h = static_cast<int>(cinfo->output_height);
  if (cinfo->output_components != 4) return false;
  out->pixels = allocatePixels(w, h);
  if (!out->pixels) return false;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = out->pixels.get() + size_t(cinfo->output_scanline) * w * 4;
    jpeg.jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg.jpeg_finish_decompress(cinfo);
  if (cmyk) {
    // Adobe writes inverted CMYK, which is what libjpeg hands back for both colour spaces.
    uint8_t* p = out->pixels.get();
    for (size_t i = 0; i < size_t(w) * h; ++i, p += 4) {
      const int k = p[3];
      for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<uint8_t>((p[ch] * k + 127) / 255);
      p[3] = 0xFF;
    }
  }
  out->width = w;
  out->height = h;
  return true;
}

}  // namespace

std::optional<RasterImage> decodeJpeg(std::span<const uint8_t> bytes) {
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  const Result<Libjpeg>& library = libjpeg();
  if (!library.ok()) return std::nullopt;
  const Libjpeg& jpeg = library.value();
  // Zeroed, so that destroying it is safe even if creating it failed.
  jpeg_decompress_struct cinfo{};
  const Handle<jpeg_decompress_struct, destroy> owner(&cinfo);
  ErrorManager err;
  cinfo.err = jpeg.jpeg_std_error(&err.base);
  err.base.error_exit = fail;
  err.base.emit_message = onMessage;
  JpegState state;
  if (!readJpeg(jpeg, &cinfo, &err, bytes, &state)) return std::nullopt;
  return orient(RasterImage(state.width, state.height, std::move(state.pixels)), state.orientation);
}

}  // namespace platform
