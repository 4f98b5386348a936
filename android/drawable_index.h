#pragma once
// The app's drawables and colours as a layer drawn from text needs them: documents and pictures
// by resource name in a resource folder's folders whose qualifiers are only a density and a
// platform version (the configurations a launcher's own differ in), and the colours of its values
// folder.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "android/layer_drawing.h"
#include "android/res_folder.h"

namespace android {

struct DrawableFile {
  std::string path;
  bool document = false;  // a drawable document (.xml), else a picture
  int dpi = 160;          // its folder's density; 160 for none, as Android takes it
  int version = 0;        // its folder's platform version; 0 for none
};

struct DrawableIndex {
  std::map<std::string, std::vector<DrawableFile>> files;  // by "<type>/<name>", listing order
  std::map<std::string, std::string> colors;               // by name, the first definition
};

// The index of the folder's regular files (ours left out) and colours; reads its values documents.
DrawableIndex drawableIndexOf(const ResFolder& res);

// The file `reference` names for a density of `dpi` dots an inch: a document (of the highest
// platform version), else the picture Android chooses for that density (its own, else the nearest
// above, else the nearest below); nothing when the index has neither.
const DrawableFile* chooseDrawable(const DrawableIndex& index, std::string_view reference, int dpi);

// What the layer drawing is given for a density of `dpi`: the chosen file read (a picture as PNG)
// or why it is not drawn, and the index's colours. Both hold on to `index` and `res`.
LayerResources layerResourcesAt(const DrawableIndex& index, const ResFolder& res, int dpi);

}  // namespace android
