#pragma once
// An Android adaptive icon document (an <adaptive-icon> resource) read and edited as text, every
// byte but the edited layer kept.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace android {

// A layer element of the icon. `reference` is its android:drawable value as written, starting at
// `at`; empty when the element has none, and then `content` is what the element holds between its
// tags (a drawable drawn inline, with the white space and comments around it), starting at
// `contentAt`.
struct Layer {
  std::string_view reference;
  size_t at = 0;
  std::string_view content;
  size_t contentAt = 0;
  size_t tagAt = 0;           // where the element's start tag begins
  size_t nameEnd = 0;         // where its name ends in that tag
  bool holdsElement = false;  // `content` holds an element: a drawable drawn inline
  std::string prefix;         // the Android namespace's prefix in force there, with colon; or empty
  std::string namespaces;     // the declarations in force there, as attributes: ` xmlns:a="..."`
};

struct AdaptiveIcon {
  std::optional<Layer> background, foreground, monochrome;
};

// The layers of a document whose root element is <adaptive-icon>; nothing for any other
// document. Only elements directly inside the root count, by their local names; the drawable
// attribute is the one in the Android namespace, declared on the element or the root.
std::optional<AdaptiveIcon> readAdaptiveIcon(std::string_view document);

// Every attribute value in the document's start tags that refers to a resource of the app's own
// ("@mipmap/ic_launcher_foreground"), at any depth: what a drawable document draws from.
std::vector<std::string_view> referencesIn(std::string_view document);

// The document with the layer's reference (which must have one) replaced.
std::string withReference(std::string_view document, const Layer& layer,
                          std::string_view reference);

// The document with the inline layer (one that holds an element) pointed at `reference`
// instead: an android:drawable attribute added after the element's name (with a declaration of
// the namespace where none is in force), and its content taken out.
std::string withInlineReplaced(std::string_view document, const Layer& layer,
                               std::string_view reference);
// The document withInlineReplaced made `document` from, given the content it took out of the
// layer; nothing when `layer` (read from `document`) is not such an edit.
std::optional<std::string> withInlineRestored(std::string_view document, const Layer& layer,
                                              std::string_view content);

}  // namespace android
