#pragma once
// The base icon from the input: an ICNS container with every resolution it stores, a single
// picture in any format the codecs read (recognised by content), or an Xcode icon set folder
// with the pictures of its default appearance.
#include <optional>
#include <span>
#include <string>

#include "platform/graphics/image.h"

// Loads the file or folder at path (relative to the working directory): a folder is read as
// catalog::readAppIconSet reads it. Nothing when it is missing, unreadable or not a decodable
// image.
std::optional<platform::Image> loadBaseImage(const std::string& path);

// The same from the bytes of a whole file.
std::optional<platform::Image> decodeBaseImage(std::span<const uint8_t> bytes);
