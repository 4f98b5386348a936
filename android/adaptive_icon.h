#pragma once
// An Android adaptive icon document (an <adaptive-icon> resource) read and edited as text, every
// byte but the edited reference kept.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace android {

// A layer element of the icon. `reference` is its android:drawable value as written; empty when
// the element has none (its drawable is a child element), and then `at` means nothing.
struct Layer {
  std::string_view reference;
  size_t at = 0;  // where the value starts in the document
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

}  // namespace android
