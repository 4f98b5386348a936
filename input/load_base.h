#pragma once
// The base icon from the input: an ICNS container or a Windows icon with every resolution it
// stores, an SVG document drawn anew at every size, a single picture in any format the codecs
// read (each recognised by content), or an Xcode icon set folder with the pictures of its default
// appearance.
#include <optional>
#include <span>
#include <string>

#include "platform/graphics/image.h"
#include "platform/os/errors.h"

namespace input {

// Loads the file or folder at path (relative to the working directory): a folder is read as
// catalog::readAppIconSet reads it. An error when it is missing, unreadable or not a decodable
// image; its description says why where there is more to say than that (else it is empty).
// Memory running out throws std::bad_alloc.
Result<platform::Image> loadBaseImage(const std::string& path);

// The same from the bytes of a whole file, memory running out being an error too.
Result<platform::Image> decodeBaseImage(std::span<const uint8_t> bytes);

}  // namespace input
