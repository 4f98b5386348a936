#pragma once
// Styled text of the drawing services: one line, set in the built-in heavy face.
#include <string>
#include <vector>

#include "platform/codecs/raster_image.h"
#include "platform/graphics/geometry.h"

namespace platform {

struct Font {
  double pointSize = 12;
};

// The heavy system font (Inter ExtraBold, built in) at the given size, not rounded. Characters
// it lacks are set in the machine's fonts.
Font heavySystemFont(double pointSize);

struct StyledText {
  std::string text;  // UTF-8
  Font font;
  Color color;
};

// Width and line height of the text set on one line.
Size measureText(const StyledText& text);

// A colour glyph (an emoji) as a picture and the rectangle it is drawn into.
struct GlyphPicture {
  RasterImage picture;
  Rect rect;
};
// Text as vector shapes: SVG path data of its outline glyphs, to be filled with nonzero winding,
// and its colour glyphs as pictures.
struct TextShapes {
  std::string path;
  std::vector<GlyphPicture> pictures;
};

}  // namespace platform
