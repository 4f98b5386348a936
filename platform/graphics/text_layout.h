#pragma once
// Internal to the drawing services: text set on one line, and its rasterisation.
#include <string>
#include <vector>

#include "platform/graphics/canvas_pixels.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/text.h"

namespace platform {

struct PlacedGlyph {
  FontFace* face;
  unsigned glyph;
  double x, y;   // pen position in points from the line start, on the baseline, y up
  bool visible;  // false for the glyph of a character that shows nothing (a control, say)
};

struct TextLine {
  std::vector<PlacedGlyph> glyphs;
  double pointSize = 0;
  double width = 0, ascent = 0, descent = 0, gap = 0;
};

// The text shaped on one line at pointSize, each character in the face that has it.
TextLine layoutLine(const std::string& text, double pointSize);

// Fills the line's glyph outlines, anti-aliased, source-over in color; the line starts at startX
// on the baseline, in canvas coordinates (y up). Returns how many glyphs it filled or drew as
// colour pictures: a glyph whose box misses the canvas is neither rasterised nor decoded.
int drawLine(CanvasPixels px, const TextLine& line, double startX, double baseline, Pixel4 color);

// The line's glyphs as vector shapes, placed as drawLine places them but in coordinates that run
// down from the top of a canvas `height` high and multiplied by `scale`: SVG path data of the
// outline glyphs (nonzero winding, numbers with `decimals` places) and each colour glyph's
// picture with its rectangle.
TextShapes lineShapes(const TextLine& line, double startX, double baseline, double height,
                      double scale, int decimals);

// A rectangle holding every pixel drawLine changes on a canvas of canvasSize pixels; empty when
// it changes none.
Rect inkBounds(const TextLine& line, double startX, double baseline, int canvasSize);

}  // namespace platform
