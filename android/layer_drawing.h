#pragma once
// An adaptive icon's layer as one SVG document, drawn as Android draws it into the layer's 108 dp
// square: the drawables a layer nests (an <inset> or a <layer-list> around a vector, a picture, a
// <bitmap> or a colour) followed to their vectors, pictures and colours, each in the bounds
// Android gives it. So a layer Android draws from text can be drawn by our SVG renderer.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "android/vector_drawable.h"
#include "platform/os/errors.h"

namespace android {

// The most drawables one layer is drawn from; real layers are one to three.
inline constexpr size_t kMaxLayerDrawables = 1024;

// What a reference to one of the app's drawables names, as the caller finds it for the density
// drawn: a drawable document, a picture, or nothing (with the reason when something is there that
// is not drawn here, a nine-patch say).
struct FoundDrawable {
  enum class Kind { kNone, kDocument, kPicture } kind = Kind::kNone;
  std::string text;          // a document's text
  std::vector<uint8_t> png;  // a picture, as PNG
  std::string refused;       // for kNone: why it is not drawn; empty when nothing is there
};

struct LayerResources {
  std::function<FoundDrawable(std::string_view reference)> drawable;
  ColorLookup colors;
};

// The layer named by `reference` as an SVG document 108 units square (a unit to a dp), for a
// density of `pixelsPerDp` (which dimensions in px need). An error naming what cannot be drawn
// here: a drawable of another kind (<shape>, <selector>, ...), a theme's or Android's own
// drawable, a reference to nothing in the folder, a vector vectorAsSvg does not convert, a
// <layer-list> item placed at its drawable's own size; and more than kMaxReferenceChain
// references deep, more than kMaxLayerDrawables drawables, or a document over the size an SVG may
// be (platform::svgSizeError).
Result<std::string> layerSvg(std::string_view reference, double pixelsPerDp,
                             const LayerResources& resources);

// The same for a layer drawn inline: `element` is the icon's child element, `prefix` the prefix
// (with its colon) the icon binds to the Android namespace where the element stands.
Result<std::string> inlineLayerSvg(std::string_view element, std::string_view prefix,
                                   double pixelsPerDp, const LayerResources& resources);

}  // namespace android
