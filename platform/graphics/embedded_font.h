#pragma once
// The built-in heavy face, compiled into the binary from the font file chosen at configure time.
#include <cstddef>

namespace platform {
extern const unsigned char kEmbeddedFont[];
extern const size_t kEmbeddedFontSize;
extern const int kEmbeddedFontIndex;  // the face in a collection; 0 for a single font
}  // namespace platform
