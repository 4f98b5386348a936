#pragma once
#include <optional>
#include <string>
#include <vector>

#include "iconset/rendered_entry.h"
#include "platform/os/errors.h"

namespace iconset {

// Stages one PNG per entry, named by its size and scale, in an "icon.iconset" directory inside
// a fresh scratch directory and has the converter build the container at outputPath. Entries
// sharing one picture (RasterImage copies) share its encoding. The scratch directory is removed on
// every way out once the iconset folder exists. A link at outputPath is written through (the
// converter is given what it finally names); an item there that is no regular file is refused
// before anything is written. Nothing on success, else the first error; memory running out
// throws std::bad_alloc, the scratch directory removed.
Result<void> writeIcns(const std::vector<RenderedEntry>& cgImages, const std::string& outputPath);

// The same with the converter executable given; writeIcns passes converterPath().
Result<void> writeIcnsWith(const std::vector<RenderedEntry>& cgImages,
                           const std::string& outputPath, const std::string& converter);

}  // namespace iconset
