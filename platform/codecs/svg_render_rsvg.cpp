// SVG documents drawn by librsvg, loaded on first use. Its C API is stable across
// 2.52 and later; the few functions used are declared here by their documented signatures.
//
// librsvg runs in a worker process (platform/os/worker.h), one for each document, which parses
// it and draws it at each edge asked, under the budget of kLimits: a document that would run
// for days (a filter of a hundred million octaves) reaches the processor-time limit, and one
// that would take gigabytes (millions of empty groups) the address-space limit, where GLib's
// allocator aborts the worker, not the run. Caps checked before drawing could not cover every
// way librsvg's work multiplies; the limits do, and cost a process start (a few milliseconds)
// per document. Pictures embedded in a document are the one cost no limit shows: a picture
// librsvg cannot decode within them is drawn as nothing, so their sizes are checked first
// (svgEmbeddedPictureError).
#include "platform/codecs/svg.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/codecs/limits.h"
#include "platform/codecs/markup.h"
#include "platform/os/shared_library.h"
#include "platform/os/test_seams.h"
#include "platform/os/worker.h"

namespace platform {
namespace {

struct GError {
  uint32_t domain;
  int code;
  char* message;
};
struct RsvgRectangle {
  double x, y, width, height;
};
struct RsvgLength {
  double length;
  int unit;
};
constexpr int kCairoFormatArgb32 = 0;
constexpr int kCairoStatusSuccess = 0;

// The functions of librsvg and of the libraries it links (cairo, GObject, GLib), found through
// its handle.
struct Rsvg {
  void* (*newFromData)(const uint8_t*, size_t, GError**);
  void (*intrinsicDimensions)(void*, int*, RsvgLength*, int*, RsvgLength*, int*, RsvgRectangle*);
  int (*intrinsicSizeInPixels)(void*, double*, double*);
  void (*setDpi)(void*, double);
  int (*renderDocument)(void*, void*, const RsvgRectangle*, GError**);
  void (*objectUnref)(void*);
  void (*errorFree)(GError*);
  void* (*surfaceForData)(unsigned char*, int, int, int, int);
  int (*surfaceStatus)(void*);
  void (*surfaceFlush)(void*);
  void (*surfaceDestroy)(void*);
  void* (*create)(void*);
  int (*status)(void*);
  void (*scale)(void*, double, double);
  void (*destroy)(void*);
};

// The loaded library, or why it could not be had. Loaded once; never unloaded, as GLib's types
// stay registered for the life of the process.
const Result<Rsvg>& rsvg() {
  static const Result<Rsvg> loaded = []() -> Result<Rsvg> {
    const Result<SharedLibrary> opened = SharedLibrary::open(
        {"SVG", "librsvg", "librsvg-2.so.2", "librsvg2-2", "librsvg-2.2.dylib", "SVG"});
    if (!opened.ok()) return opened.error();
    const SharedLibrary& library = opened.value();
    Rsvg r{};
    if (!library.find("rsvg_handle_new_from_data", r.newFromData) ||
        !library.find("rsvg_handle_get_intrinsic_dimensions", r.intrinsicDimensions) ||
        !library.find("rsvg_handle_get_intrinsic_size_in_pixels", r.intrinsicSizeInPixels) ||
        !library.find("rsvg_handle_set_dpi", r.setDpi) ||
        !library.find("rsvg_handle_render_document", r.renderDocument) ||
        !library.find("g_object_unref", r.objectUnref) ||
        !library.find("g_error_free", r.errorFree) ||
        !library.find("cairo_image_surface_create_for_data", r.surfaceForData) ||
        !library.find("cairo_surface_status", r.surfaceStatus) ||
        !library.find("cairo_surface_flush", r.surfaceFlush) ||
        !library.find("cairo_surface_destroy", r.surfaceDestroy) ||
        !library.find("cairo_create", r.create) || !library.find("cairo_status", r.status) ||
        !library.find("cairo_scale", r.scale) || !library.find("cairo_destroy", r.destroy))
      return IconError{"svg", 2, "the installed librsvg is older than 2.52"};
    return r;
  }();
  return loaded;
}

// Straight RGBA from cairo's premultiplied native-endian ARGB, in place.
void unpremultiply(uint8_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i, pixels += 4) {
    uint32_t v;
    std::memcpy(&v, pixels, 4);
    const uint32_t a = v >> 24;
    const auto straight = [a](uint32_t c) { return uint8_t(a == 0 ? 0 : (c * 255 + a / 2) / a); };
    pixels[0] = straight((v >> 16) & 0xFF);
    pixels[1] = straight((v >> 8) & 0xFF);
    pixels[2] = straight(v & 0xFF);
    pixels[3] = uint8_t(a);
  }
}

// What travels between the run and its worker, after the limits: the document's length and
// bytes; then a Reply to them, with the viewBox as payload; then for each edge asked (an
// int32_t), a Reply with its edge x edge straight RGBA pixels. A Reply of status 1 carries
// librsvg's message instead.
struct Reply {
  uint32_t status;
  uint32_t unused;
  uint64_t length;
};
struct ViewBoxPayload {
  uint32_t has;
  uint32_t unused;
  double x, y, width, height;
};

// The worker's mode, by argv[0].
constexpr char kDrawerName[] = "badgewright-svg-drawer";

bool reply(uint32_t status, const void* payload, size_t length) {
  const Reply header{status, 0, length};
  return writeToParent({reinterpret_cast<const uint8_t*>(&header), sizeof header}) &&
         writeToParent({static_cast<const uint8_t*>(payload), length});
}
// At most 4096 bytes of it, all the run reads.
bool replyError(const std::string& message) {
  return reply(1, message.data(), std::min<size_t>(message.size(), 4096));
}

std::optional<SvgBox> viewBoxOf(const Rsvg& r, void* handle) {
  int hasWidth = 0, hasHeight = 0, hasViewBox = 0;
  RsvgLength width{}, height{};
  RsvgRectangle box{};
  r.intrinsicDimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &box);
  if (hasViewBox) return SvgBox{box.x, box.y, box.width, box.height};
  double w = 0, h = 0;
  if (r.intrinsicSizeInPixels(handle, &w, &h)) return SvgBox{0, 0, w, h};
  return std::nullopt;
}

// The document stretched over an edge x edge square into pixels (premultiplied native-endian
// ARGB, zeroed); false when librsvg or cairo fails.
bool draw(const Rsvg& r, void* handle, int edge, uint8_t* pixels) {
  // The document's own shape, drawn into a viewport of that shape and stretched over the
  // square; a document without one, or one too narrow to draw, fills the square.
  double w = 1, h = 1;
  if (std::optional<SvgBox> box = viewBoxOf(r, handle); box && std::isfinite(box->width) &&
                                                        std::isfinite(box->height) &&
                                                        box->width > 0 && box->height > 0)
    w = box->width, h = box->height;
  const double longer = std::max(w, h);
  const RsvgRectangle viewport{0, 0, std::max(edge * w / longer, 1e-3),
                               std::max(edge * h / longer, 1e-3)};
  void* surface = r.surfaceForData(pixels, kCairoFormatArgb32, edge, edge, edge * 4);
  bool drawn = false;
  if (r.surfaceStatus(surface) == kCairoStatusSuccess) {
    void* cr = r.create(surface);
    if (r.status(cr) == kCairoStatusSuccess) {
      r.scale(cr, edge / viewport.width, edge / viewport.height);
      GError* error = nullptr;
      drawn =
          r.renderDocument(handle, cr, &viewport, &error) && r.status(cr) == kCairoStatusSuccess;
      if (error) r.errorFree(error);
    }
    r.destroy(cr);
    r.surfaceFlush(surface);
  }
  r.surfaceDestroy(surface);
  return drawn;
}

// The worker: reads the document, parses it, then draws it at each edge asked until the run
// closes its socket. Its exit status is never read.
int runDrawer() {
  if (!enterWorker()) return 2;
  uint64_t length = 0;
  if (!readFromParent({reinterpret_cast<uint8_t*>(&length), sizeof length}) ||
      length > kLimits.maxSvgBytes)
    return 2;
  std::vector<uint8_t> document(length);
  if (!readFromParent(document)) return 2;
  const Result<Rsvg>& library = rsvg();
  if (!library.ok()) return replyError(library.error().description) ? 0 : 2;
  const Rsvg& r = library.value();
  GError* error = nullptr;
  void* handle = r.newFromData(document.data(), document.size(), &error);
  if (!handle) {
    const std::string why = error && error->message ? error->message : "";
    return replyError("librsvg cannot read it" + (why.empty() ? "" : ": " + why)) ? 0 : 2;
  }
  if (error) r.errorFree(error);
  document = {};
  // Lengths in physical units (mm, in, pt) as CSS, browsers and rsvg-convert take them;
  // librsvg's own default is 90 dots per inch.
  r.setDpi(handle, 96);
  ViewBoxPayload box{};
  if (const std::optional<SvgBox> found = viewBoxOf(r, handle))
    box = {1, 0, found->x, found->y, found->width, found->height};
  if (!reply(0, &box, sizeof box)) return 2;
  for (;;) {
    int32_t edge = 0;
    if (!readFromParent({reinterpret_cast<uint8_t*>(&edge), sizeof edge})) return 0;
    if (edge < 1 || edge > kLimits.maxPictureEdge) return 2;
    const size_t count = size_t(edge) * size_t(edge);
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[count * 4]());
    if (!pixels) {
      if (!replyError("not enough memory for a " + std::to_string(edge) + " px picture")) return 2;
      continue;
    }
    if (!draw(r, handle, edge, pixels.get())) {
      if (!replyError("librsvg reads it but cannot draw it")) return 2;
      continue;
    }
    unpremultiply(pixels.get(), count);
    if (!reply(0, pixels.get(), count * 4)) return 2;
  }
}

// Before main: a process started as the drawer is the drawer, and nothing else.
__attribute__((constructor)) void drawIfStartedToDraw(int argc, char** argv, char**) {
  if (argc == 1 && argv && argv[0] && std::strcmp(argv[0], kDrawerName) == 0) ::_exit(runDrawer());
}

WorkerLimits drawingLimits() {
  const int cpu = seams::timeLimitSeconds("svg", kLimits.svgProcessorSeconds);
  return {cpu, kLimits.svgAddressSpaceBytes, 2 * cpu + 10};
}

// Why a document's worker stopped, as the run tells it.
IconError budgetError(const Worker::Ending& ending, const WorkerLimits& limits) {
  const std::string detail = ending.detail.empty() ? "" : " (" + ending.detail + ")";
  switch (ending.kind) {
    case WorkerEnd::kProcessorTime:
      return IconError{"svg", 6,
                       "drawing it took more than the " + std::to_string(limits.cpuSeconds) +
                           " s of processor time an SVG may take"};
    case WorkerEnd::kWallTime:
      return IconError{"svg", 6,
                       "drawing it took more than the " + std::to_string(limits.wallSeconds) +
                           " s an SVG may take"};
    case WorkerEnd::kMemory:
      return IconError{"svg", 7,
                       "drawing it ran out of memory (an SVG may take at most " +
                           std::to_string(limits.addressSpaceBytes >> 20) + " MiB)" + detail};
    case WorkerEnd::kOther:
      break;
  }
  return IconError{"svg", 8, "librsvg stopped while drawing it" + detail};
}

}  // namespace

// A document as its worker holds it.
class SvgRenderer {
 public:
  SvgRenderer(Worker worker, WorkerLimits limits, std::optional<SvgBox> box)
      : worker_(std::move(worker)), limits_(limits), box_(box) {}

  std::optional<SvgBox> viewBox() const { return box_; }

  std::optional<IconError> failure() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
  }

  std::optional<RasterImage> render(int edge) const {
    if (edge < 1 || edge > kLimits.maxPictureEdge) return std::nullopt;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (failure_) return std::nullopt;
    const int32_t asked = edge;
    Reply header{};
    if (!worker_.send({reinterpret_cast<const uint8_t*>(&asked), sizeof asked}) ||
        !worker_.receive({reinterpret_cast<uint8_t*>(&header), sizeof header})) {
      failure_ = budgetError(worker_.ended(), limits_);
      return std::nullopt;
    }
    const size_t bytes = size_t(edge) * size_t(edge) * 4;
    // A size librsvg could not draw fails the document too, rather than leave a size out.
    if (header.status != 0 || header.length != bytes) {
      std::string message(std::min<uint64_t>(header.length, 4096), '\0');
      if (!worker_.receive({reinterpret_cast<uint8_t*>(message.data()), message.size()}) ||
          header.status == 0)
        failure_ = budgetError(worker_.ended(), limits_);
      else
        failure_ = IconError{"svg", 5, message};
      return std::nullopt;
    }
    PixelBuffer pixels = allocatePixels(edge, edge);
    if (!pixels) {
      // Read and dropped, so that the next reply starts where it should.
      std::vector<uint8_t> sink(65536);
      for (size_t left = bytes; left > 0;) {
        const size_t n = std::min(left, sink.size());
        if (!worker_.receive({sink.data(), n})) {
          failure_ = budgetError(worker_.ended(), limits_);
          break;
        }
        left -= n;
      }
      return std::nullopt;
    }
    if (!worker_.receive({pixels.get(), bytes})) {
      failure_ = budgetError(worker_.ended(), limits_);
      return std::nullopt;
    }
    return RasterImage(edge, edge, std::move(pixels));
  }

 private:
  mutable std::mutex mutex_;
  mutable Worker worker_;
  WorkerLimits limits_;
  std::optional<SvgBox> box_;
  mutable std::optional<IconError> failure_;
};

Result<SvgDocument> SvgDocument::parse(std::span<const uint8_t> bytes) {
  if (Result<void> error = svgSizeError(bytes.size()); !error.ok()) return error.error();
  // The pictures are found in the text as UTF-8.
  if (xmlEncodingOf(bytes) != XmlEncoding::kUtf8) {
    const std::optional<std::string> utf8 = xmlTextAsUtf8(bytes);
    if (!utf8) return IconError{"svg", 6, "its UTF-16 text is cut short or holds a lone surrogate"};
    if (Result<void> error =
            svgEmbeddedPictureError({reinterpret_cast<const uint8_t*>(utf8->data()), utf8->size()});
        !error.ok())
      return error.error();
  } else if (Result<void> error = svgEmbeddedPictureError(bytes); !error.ok()) {
    return error.error();
  }
  const WorkerLimits limits = drawingLimits();
  Result<Worker> started = Worker::start(kDrawerName, limits);
  if (!started.ok())
    return IconError{"svg", 9, "could not start drawing it: " + started.error().description};
  Worker& worker = started.value();
  const uint64_t length = bytes.size();
  Reply header{};
  if (!worker.send({reinterpret_cast<const uint8_t*>(&length), sizeof length}) ||
      !worker.send(bytes) || !worker.receive({reinterpret_cast<uint8_t*>(&header), sizeof header}))
    return budgetError(worker.ended(), limits);
  if (header.status != 0 || header.length != sizeof(ViewBoxPayload)) {
    std::string message(std::min<uint64_t>(header.length, 4096), '\0');
    if (!worker.receive({reinterpret_cast<uint8_t*>(message.data()), message.size()}))
      return budgetError(worker.ended(), limits);
    return IconError{"svg", 3, message};
  }
  ViewBoxPayload box{};
  if (!worker.receive({reinterpret_cast<uint8_t*>(&box), sizeof box}))
    return budgetError(worker.ended(), limits);
  std::optional<SvgBox> viewBox;
  if (box.has) viewBox = SvgBox{box.x, box.y, box.width, box.height};
  return SvgDocument(std::make_unique<SvgRenderer>(std::move(worker), limits, viewBox));
}

SvgDocument::SvgDocument(std::unique_ptr<SvgRenderer> renderer) : renderer_(std::move(renderer)) {}
SvgDocument::SvgDocument(SvgDocument&&) noexcept = default;
SvgDocument& SvgDocument::operator=(SvgDocument&&) noexcept = default;
SvgDocument::~SvgDocument() = default;

std::optional<SvgBox> SvgDocument::viewBox() const { return renderer_->viewBox(); }
std::optional<RasterImage> SvgDocument::render(int edge) const { return renderer_->render(edge); }
std::optional<IconError> SvgDocument::failure() const { return renderer_->failure(); }

}  // namespace platform
