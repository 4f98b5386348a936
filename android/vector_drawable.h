#pragma once
// Android vector drawables (<vector> documents) as SVG text, so that a layer Android draws from a
// vector can be drawn by our SVG renderer: paths with their fill and stroke colours, alphas,
// linear and radial gradients and fill rules; groups with their rotation, pivot, scale and
// translation; clip paths; the vector's alpha and tint; its viewport stretched over the box it is
// drawn into, as Android stretches it over a drawable's bounds whatever width and height it
// declares. A stroke under a group scaled unequally on its two axes is drawn with the pen
// stretched as SVG stretches it, where Android keeps it round.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/errors.h"

namespace android {

// Larger documents, documents of more elements and groups and clip paths nested more deeply are
// not converted; real vectors are a few kilobytes, a few hundred elements and a few groups deep.
inline constexpr size_t kMaxVectorBytes = 1 << 20;
inline constexpr size_t kMaxVectorElements = 1 << 16;
inline constexpr int kMaxVectorGroupDepth = 64;

// The value the app's values give its colour resource `name` ("#80FFFFFF", or a reference to
// another colour), as written; nothing when they give none.
using ColorLookup = std::function<std::optional<std::string>(std::string_view name)>;

// A colour as Android draws it: components 0..255, alpha 0..1.
struct Rgba {
  int r = 0, g = 0, b = 0;
  double alpha = 1;
};

// The colour `value` names: "#RGB", "#ARGB", "#RRGGBB" or "#AARRGGBB", the app's "@color/x"
// followed through `colors` (at most 16 references deep), or Android's black, white or
// transparent. A colour that cannot be known here (a theme attribute, a colour state list,
// another of Android's) is opaque black: a monochrome layer is drawn by its alpha alone, and the
// colours an icon takes from a theme are opaque. Nothing for a value that is no colour.
std::optional<Rgba> colorOf(std::string_view value, const ColorLookup& colors);

// An Android path's data (android:pathData) as SVG path data, read as Android reads it (numbers
// run together where a sign or a second point starts the next, arc flags as numbers); nothing
// when Android would refuse it (an unknown command, numbers that do not fill a command).
std::optional<std::string> svgPathData(std::string_view pathData);

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
};

// How a vector is placed in the SVG document that draws it.
struct VectorPlacement {
  Box box;                  // what its viewport is stretched over, in the document's units
  std::string_view prefix;  // the Android namespace's prefix where the vector stands, with colon
  std::string_view ids;     // what the ids of the SVG elements it defines start with
};

// The <vector> element that `text` holds, as one SVG <svg> element that draws it into
// placement.box. An error, saying why, for a vector drawn with what SVG cannot show the same way
// (a sweep gradient, trimmed paths, a tint mode other than src_in and src_atop) or that Android
// would not draw (no viewport, path data it refuses), and for text beyond the limits above.
Result<std::string> vectorAsSvg(std::string_view text, const VectorPlacement& placement,
                                const ColorLookup& colors);

// The same as a whole SVG document, its viewport as the document's size.
Result<std::string> vectorSvgDocument(std::string_view text, const ColorLookup& colors);

}  // namespace android
