// Text measuring and drawing: HarfBuzz shapes, FreeType supplies outlines and rasterises them.
#include "platform/graphics/text_layout.h"

// clang-format off
#include <ft2build.h>
#include FT_OUTLINE_H
// clang-format on

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/codecs/limits.h"
#include "platform/codecs/svg.h"
#include "platform/graphics/resample.h"
#include "platform/graphics/text.h"
#include "platform/os/handle.h"
#include "platform/unicode/unicode.h"

namespace platform {

TextLine layoutLine(const std::string& text, double pointSize) {
  TextLine line;
  Fonts& fonts = Fonts::instance();
  FontFace* primary = fonts.primary();
  if (!primary) return line;
  const auto addMetrics = [&](FontFace* face) {
    const FontFace::Metrics& m = face->metrics();
    const double scale = pointSize / m.unitsPerEm;
    line.ascent = std::max(line.ascent, m.ascender * scale);
    line.descent = std::max(line.descent, -m.descender * scale);
    line.gap = std::max(line.gap, m.lineGap * scale);
  };
  addMetrics(primary);

  // The characters in visual order: directional runs left to right, and within each run
  // consecutive characters set with the same face, in reverse for a right-to-left run. A
  // character with nothing visible stays with the face before it.
  struct Run {
    FontFace* face;
    size_t begin, end;
    bool rightToLeft;
  };
  const std::vector<std::string_view> clusters = graphemeClusters(text);
  std::vector<Run> runs;
  for (const BidiRun& directional : bidiRuns(text)) {
    const size_t first = runs.size();
    for (std::string_view whole : clusters) {
      // A character the directional runs split (a Hebrew letter with a Devanagari vowel sign,
      // say) is set in pieces, each in its own run.
      const size_t start = static_cast<size_t>(whole.data() - text.data());
      const size_t begin = std::max(start, directional.begin);
      const size_t end = std::min(start + whole.size(), directional.end);
      if (begin >= end) continue;
      const std::string_view cluster = std::string_view(text).substr(begin, end - begin);
      std::u32string visible;
      bool emoji = false;
      for (char32_t cp : codePoints(cluster)) {
        if (!isInvisibleCodePoint(cp)) visible.push_back(cp);
        emoji = emoji || asksForEmojiPresentation(cp);
      }
      FontFace* face = visible.empty() ? (runs.size() > first ? runs.back().face : primary)
                                       : fonts.faceFor(visible, emoji);
      if (runs.size() > first && runs.back().face == face && runs.back().end == begin)
        runs.back().end = end;
      else
        runs.push_back({face, begin, end, directional.rightToLeft});
    }
    if (directional.rightToLeft) std::reverse(runs.begin() + first, runs.end());
  }

  const Handle<hb_buffer_t, hb_buffer_destroy> buffer(hb_buffer_create());
  double pen = 0;
  for (const Run& run : runs) {
    if (run.face != primary) addMetrics(run.face);
    hb_buffer_clear_contents(buffer.get());
    hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()),
                       static_cast<unsigned>(run.begin), static_cast<int>(run.end - run.begin));
    hb_buffer_set_direction(buffer.get(), run.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(run.face->hb(), buffer.get(), nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &n);
    const double scale = pointSize / run.face->unitsPerEm();
    // HarfBuzz gives the glyphs of a right-to-left run in visual order already.
    for (unsigned g = 0; g < n; ++g) {
      const bool visible = !isInvisibleCodePoint(codePointAt(text, info[g].cluster));
      line.glyphs.push_back({run.face, info[g].codepoint, pen + pos[g].x_offset * scale,
                             pos[g].y_offset * scale, visible});
      pen += pos[g].x_advance * scale;
    }
  }
  line.width = pen;
  line.pointSize = pointSize;
  return line;
}

namespace {

struct SpanTarget {
  CanvasPixels px;
  Pixel4 color;
};

void blendSpans(int y, int count, const FT_Span* spans, void* user) {
  auto* target = static_cast<SpanTarget*>(user);
  const int s = target->px.size;
  const int row = s - 1 - y;
  if (row < 0 || row >= s) return;
  for (int n = 0; n < count; ++n) {
    const float c = spans[n].coverage / 255.f;
    const int x0 = std::max(0, static_cast<int>(spans[n].x));
    const int x1 = std::min(s, spans[n].x + static_cast<int>(spans[n].len));
    const Pixel4 src = target->color * c;
    compositeRow(target->px, row, x0, x1, [&](int, Pixel4& out) {
      out = src;
      return true;
    });
  }
}

}  // namespace

Font heavySystemFont(double pointSize) { return Font{pointSize}; }

Size measureText(const StyledText& text) {
  const TextLine line = layoutLine(text.text, text.font.pointSize);
  return {line.width, line.ascent + line.descent + line.gap};
}

namespace {

struct ColourGlyph {
  std::optional<RasterImage> picture;  // nothing for a glyph with nothing to show
  Rect rect;
};

// Whether a picture drawn into rect may change a pixel of a canvas of canvasSize pixels; a
// pixel of margin keeps the answer on the safe side of the resampler's rounding.
bool reachesCanvas(const Rect& rect, int canvasSize) {
  return rect.x + rect.width > -1 && rect.x < canvasSize + 1 && rect.y + rect.height > -1 &&
         rect.y < canvasSize + 1;
}

// The rectangle a colour glyph's bitmap, as loaded in the face's glyph slot, is scaled into.
Rect bitmapRect(FT_Face ft, double ox, double oy, double pointSize) {
  const double scale = pointSize / ft->size->metrics.y_ppem;
  const double w = ft->glyph->bitmap.width * scale, h = ft->glyph->bitmap.rows * scale;
  const double left = ox + ft->glyph->bitmap_left * scale, top = oy + ft->glyph->bitmap_top * scale;
  return Rect{left, top - h, w, h};
}

// A colour glyph, nothing when it has no colour picture: its bitmap from the smallest strike at
// least the size (the largest when none is), or for a scalable colour face rendered at the size,
// with the rectangle the picture resampler scales it into. Colour glyphs keep their own colours.
// A bitmap whose rectangle misses a canvas of canvasSize pixels is not decoded: the glyph then
// has nothing to show.
std::optional<ColourGlyph> colourGlyph(const FontFace& face, unsigned glyph, double ox, double oy,
                                       double pointSize, int canvasSize) {
  const FT_Face ft = face.ft();
  if (FT_HAS_FIXED_SIZES(ft) && !FT_IS_SCALABLE(ft)) {
    int best = 0;
    for (int i = 1; i < ft->num_fixed_sizes; ++i) {
      const double size = ft->available_sizes[i].y_ppem / 64.0;
      const double chosen = ft->available_sizes[best].y_ppem / 64.0;
      if ((chosen < pointSize && size > chosen) || (size >= pointSize && size < chosen)) best = i;
    }
    if (FT_Select_Size(ft, best) != 0) return std::nullopt;
  } else if (FT_Set_Pixel_Sizes(ft, 0,
                                static_cast<FT_UInt>(std::clamp(std::lround(pointSize), 1l,
                                                                long(kLimits.maxPictureEdge)))) !=
             0) {
    return std::nullopt;
  }
  // A bitmap's metrics come without decoding its picture (a PNG in colour emoji fonts), and they
  // place it exactly where the full load does: a long label costs only the glyphs that show.
  if (FT_Load_Glyph(ft, glyph, FT_LOAD_COLOR | FT_LOAD_BITMAP_METRICS_ONLY) != 0)
    return std::nullopt;
  if (ft->glyph->format == FT_GLYPH_FORMAT_BITMAP && ft->size->metrics.y_ppem != 0 &&
      ft->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA &&
      !reachesCanvas(bitmapRect(ft, ox, oy, pointSize), canvasSize))
    return ColourGlyph{};
  if (FT_Load_Glyph(ft, glyph, FT_LOAD_COLOR) != 0) return std::nullopt;
  if (ft->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0)
    return std::nullopt;
  const FT_Bitmap& bitmap = ft->glyph->bitmap;
  const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
  if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || ft->size->metrics.y_ppem == 0) return std::nullopt;
  ColourGlyph result;
  if (w < 1 || h < 1) return result;  // nothing to show, as for a space
  PixelBuffer pixels = allocatePixels(w, h);
  if (!pixels) return result;
  // FreeType's colour bitmaps are premultiplied BGRA.
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    uint8_t* out = pixels.get() + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x, in += 4, out += 4) {
      const int a = in[3];
      if (a == 0) continue;
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(std::min(255, (in[2 - c] * 255 + a / 2) / a));
      out[3] = static_cast<uint8_t>(a);
    }
  }
  result.picture = RasterImage(w, h, std::move(pixels));
  result.rect = bitmapRect(ft, ox, oy, pointSize);
  return result;
}

// Calls colour(ColourGlyph) for each visible colour glyph that has a picture, and
// outline(FT_Outline&, FT_BBox) for each other visible glyph, its outline placed in 26.6 canvas
// pixels. A glyph whose box misses the canvas is skipped (of colour glyphs, one from a bitmap).
template <class OnColour, class OnOutline>
void placeGlyphs(const TextLine& line, double startX, double baseline, int canvasSize,
                 OnColour&& colour, OnOutline&& outline) {
  // Outlines are placed in 26.6 fixed point; anything that far outside the canvas is skipped.
  constexpr double kLimit = 1 << 20;
  for (const PlacedGlyph& glyph : line.glyphs) {
    if (!glyph.visible) continue;
    const double ox = startX + glyph.x, oy = baseline + glyph.y;
    // A glyph of a colour face without a colour picture (an outline the font also holds) is
    // filled like any other.
    if (glyph.face->colour()) {
      if (std::optional<ColourGlyph> c =
              colourGlyph(*glyph.face, glyph.glyph, ox, oy, line.pointSize, canvasSize)) {
        if (c->picture) colour(*c);
        continue;
      }
    }
    const FT_Face face = glyph.face->ft();
    if (FT_Load_Glyph(face, glyph.glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
      continue;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    const double scale = line.pointSize / glyph.face->unitsPerEm();
    if (std::fabs(ox) > kLimit || std::fabs(oy) > kLimit ||
        scale * glyph.face->unitsPerEm() > kLimit)
      continue;
    FT_Outline& placed = face->glyph->outline;
    for (int p = 0; p < placed.n_points; ++p) {
      placed.points[p].x = std::lround((ox + placed.points[p].x * scale) * 64);
      placed.points[p].y = std::lround((oy + placed.points[p].y * scale) * 64);
    }
    FT_BBox box;
    FT_Outline_Get_CBox(&placed, &box);
    const long edge = 64l * canvasSize;
    if (box.xMax <= 0 || box.yMax <= 0 || box.xMin >= edge || box.yMin >= edge) continue;
    outline(placed, box);
  }
}

}  // namespace

int drawLine(CanvasPixels px, const TextLine& line, double startX, double baseline, Pixel4 color) {
  SpanTarget target{px, color};
  const int s = px.size;
  int drawn = 0;
  placeGlyphs(
      line, startX, baseline, s,
      [&](const ColourGlyph& glyph) {
        Pyramid pyramid(*glyph.picture);
        drawPicture(px, pyramid, glyph.rect);
        ++drawn;
      },
      [&](FT_Outline& outline, const FT_BBox&) {
        ++drawn;
        FT_Raster_Params params{};
        params.source = &outline;
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = blendSpans;
        params.user = &target;
        params.clip_box = {0, 0, s, s};
        FT_Outline_Render(Fonts::instance().library(), &outline, &params);
      });
  return drawn;
}

namespace {

// SVG path data built from FreeType's outline walk, in font units mapped to the canvas turned
// y down.
struct PathWriter {
  std::string* path;
  double ox, oy, scale, height, outScale;
  int decimals;
  bool open = false;

  void number(double v) { appendSvgNumber(*path, v, decimals); }
  void point(const FT_Vector* v) {
    number((ox + double(v->x) * scale) * outScale);
    number((height - (oy + double(v->y) * scale)) * outScale);
  }
  void command(char c) { *path += c; }
};

int moveTo(const FT_Vector* to, void* user) {
  auto* w = static_cast<PathWriter*>(user);
  if (w->open) w->command('Z');
  w->command('M');
  w->point(to);
  w->open = true;
  return 0;
}
int lineTo(const FT_Vector* to, void* user) {
  auto* w = static_cast<PathWriter*>(user);
  w->command('L');
  w->point(to);
  return 0;
}
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* w = static_cast<PathWriter*>(user);
  w->command('Q');
  w->point(control);
  w->point(to);
  return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<PathWriter*>(user);
  w->command('C');
  w->point(c1);
  w->point(c2);
  w->point(to);
  return 0;
}

}  // namespace

TextShapes lineShapes(const TextLine& line, double startX, double baseline, double height,
                      double scale, int decimals) {
  TextShapes shapes;
  const int canvasSize = static_cast<int>(std::ceil(std::clamp(height, 1.0, 1e6)));
  static const FT_Outline_Funcs kWalk{moveTo, lineTo, conicTo, cubicTo, 0, 0};
  for (const PlacedGlyph& glyph : line.glyphs) {
    if (!glyph.visible) continue;
    const double ox = startX + glyph.x, oy = baseline + glyph.y;
    if (glyph.face->colour()) {
      if (std::optional<ColourGlyph> c =
              colourGlyph(*glyph.face, glyph.glyph, ox, oy, line.pointSize, canvasSize)) {
        if (c->picture) {
          const Rect down{c->rect.x * scale, (height - (c->rect.y + c->rect.height)) * scale,
                          c->rect.width * scale, c->rect.height * scale};
          shapes.pictures.push_back({std::move(*c->picture), down});
        }
        continue;
      }
    }
    const FT_Face face = glyph.face->ft();
    if (FT_Load_Glyph(face, glyph.glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
      continue;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    PathWriter writer{&shapes.path, ox,    oy,      line.pointSize / glyph.face->unitsPerEm(),
                      height,       scale, decimals};
    FT_Outline_Decompose(&face->glyph->outline, &kWalk, &writer);
    if (writer.open) writer.command('Z');
  }
  return shapes;
}

Rect inkBounds(const TextLine& line, double startX, double baseline, int canvasSize) {
  Rect ink;
  placeGlyphs(
      line, startX, baseline, canvasSize,
      [&](const ColourGlyph& glyph) { ink = unionRect(ink, glyph.rect); },
      [&](FT_Outline&, const FT_BBox& box) {
        // A pixel of margin: the rasteriser's coverage stays within the control box.
        const Rect r{box.xMin / 64.0, box.yMin / 64.0, (box.xMax - box.xMin) / 64.0,
                     (box.yMax - box.yMin) / 64.0};
        ink = unionRect(ink, insetRect(r, -1));
      });
  return ink;
}

}  // namespace platform
