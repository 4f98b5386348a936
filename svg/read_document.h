#pragma once
// An SVG file read as a base or as the document an output edits.
#include <cstdint>
#include <span>
#include <string>

#include "platform/codecs/markup.h"
#include "platform/codecs/svg.h"
#include "platform/os/errors.h"

namespace svg {

struct ReadDocument {
  std::string text;                // the file's text without our badge group, as UTF-8
  platform::XmlEncoding encoding;  // the file's, in which an edited text is written back
  platform::SvgDocument document;  // that text as librsvg reads it
};

// The file's bytes without our group, parsed, and drawn once at a small size to learn that they
// draw at all: a document can parse and still not draw (too many references, say). An error,
// with the reason, for a file over the size limit, UTF-16 that does not convert, one librsvg
// cannot read and one it cannot draw.
Result<ReadDocument> readDocument(std::span<const uint8_t> bytes);

}  // namespace svg
