// SVG documents drawn by librsvg, loaded on first use. Its C API is stable across
// 2.52 and later; the few functions used are declared here by their documented signatures.
#include "platform/codecs/svg.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/codecs/limits.h"
#include "platform/os/shared_library.h"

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

}  // namespace

// One librsvg handle.
class SvgRenderer {
 public:
  SvgRenderer(const Rsvg& rsvg, void* handle) : rsvg_(rsvg), handle_(handle) {}
  ~SvgRenderer() { rsvg_.objectUnref(handle_); }
  SvgRenderer(const SvgRenderer&) = delete;
  SvgRenderer& operator=(const SvgRenderer&) = delete;

  std::optional<SvgBox> viewBox() const {
    int hasWidth = 0, hasHeight = 0, hasViewBox = 0;
    RsvgLength width{}, height{};
    RsvgRectangle box{};
    rsvg_.intrinsicDimensions(handle_, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &box);
    if (hasViewBox) return SvgBox{box.x, box.y, box.width, box.height};
    double w = 0, h = 0;
    if (rsvg_.intrinsicSizeInPixels(handle_, &w, &h)) return SvgBox{0, 0, w, h};
    return std::nullopt;
  }

  std::optional<RasterImage> render(int edge) const {
    if (edge < 1 || edge > kLimits.maxPictureEdge) return std::nullopt;
    // The document's own shape, drawn into a viewport of that shape and stretched over the
    // square; a document without one, or one too narrow to draw, fills the square.
    double w = 1, h = 1;
    if (std::optional<SvgBox> box = viewBox(); box && std::isfinite(box->width) &&
                                               std::isfinite(box->height) && box->width > 0 &&
                                               box->height > 0)
      w = box->width, h = box->height;
    const double longer = std::max(w, h);
    const RsvgRectangle viewport{0, 0, std::max(edge * w / longer, 1e-3),
                                 std::max(edge * h / longer, 1e-3)};
    PixelBuffer pixels = allocatePixels(edge, edge);
    if (!pixels) return std::nullopt;
    std::memset(pixels.get(), 0, size_t(edge) * edge * 4);
    void* surface = rsvg_.surfaceForData(pixels.get(), kCairoFormatArgb32, edge, edge, edge * 4);
    bool drawn = false;
    if (rsvg_.surfaceStatus(surface) == kCairoStatusSuccess) {
      void* cr = rsvg_.create(surface);
      if (rsvg_.status(cr) == kCairoStatusSuccess) {
        rsvg_.scale(cr, edge / viewport.width, edge / viewport.height);
        GError* error = nullptr;
        drawn = rsvg_.renderDocument(handle_, cr, &viewport, &error) &&
                rsvg_.status(cr) == kCairoStatusSuccess;
        if (error) rsvg_.errorFree(error);
      }
      rsvg_.destroy(cr);
      rsvg_.surfaceFlush(surface);
    }
    rsvg_.surfaceDestroy(surface);
    if (!drawn) return std::nullopt;
    unpremultiply(pixels.get(), size_t(edge) * edge);
    return RasterImage(edge, edge, std::move(pixels));
  }

 private:
  const Rsvg& rsvg_;
  void* handle_;
};

Result<SvgDocument> SvgDocument::parse(std::span<const uint8_t> bytes) {
  if (std::optional<IconError> error = svgSizeError(bytes.size())) return *error;
  const Result<Rsvg>& library = rsvg();
  if (!library.ok()) return library.error();
  GError* error = nullptr;
  void* handle = library.value().newFromData(bytes.data(), bytes.size(), &error);
  if (!handle) {
    std::string why = error && error->message ? error->message : "";
    if (error) library.value().errorFree(error);
    return IconError{"svg", 3, "librsvg cannot read it" + (why.empty() ? "" : ": " + why)};
  }
  if (error) library.value().errorFree(error);
  // Lengths in physical units (mm, in, pt) as CSS, browsers and rsvg-convert take them; librsvg's
  // own default is 90 dots per inch.
  library.value().setDpi(handle, 96);
  return SvgDocument(std::make_unique<SvgRenderer>(library.value(), handle));
}

SvgDocument::SvgDocument(std::unique_ptr<SvgRenderer> renderer) : renderer_(std::move(renderer)) {}
SvgDocument::SvgDocument(SvgDocument&&) noexcept = default;
SvgDocument& SvgDocument::operator=(SvgDocument&&) noexcept = default;
SvgDocument::~SvgDocument() = default;

std::optional<SvgBox> SvgDocument::viewBox() const { return renderer_->viewBox(); }
std::optional<RasterImage> SvgDocument::render(int edge) const { return renderer_->render(edge); }

}  // namespace platform
