#pragma once
// The base image from an Xcode icon set.
#include <optional>
#include <string>

#include "catalog/app_icon_set.h"
#include "platform/graphics/image.h"

namespace input {

// The referenced pictures of one appearance ("" for the default) as stored representations,
// as the pictures of a container are: every square file that decodes, at its own edge; only
// macOS's when the set has any of that appearance (a set for iOS and macOS is drawn as the Mac
// shows it, with its margin, never from the full-bleed square of another platform). Nothing
// when none does.
std::optional<platform::Image> imageOfAppearance(const catalog::AppIconSet& set,
                                                 const std::string& appearance);

}  // namespace input
