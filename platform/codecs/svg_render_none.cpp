// A build that cannot load libraries at run time (the static one) reads no SVG.
#include "platform/codecs/svg.h"

namespace platform {

class SvgRenderer {};

Result<SvgDocument> SvgDocument::parse(std::span<const uint8_t>) {
  return IconError{"svg", 1,
                   "this build of badgewright reads no SVG (the static build has no librsvg)"};
}

SvgDocument::SvgDocument(std::unique_ptr<SvgRenderer> renderer) : renderer_(std::move(renderer)) {}
SvgDocument::SvgDocument(SvgDocument&&) noexcept = default;
SvgDocument& SvgDocument::operator=(SvgDocument&&) noexcept = default;
SvgDocument::~SvgDocument() = default;
std::optional<SvgBox> SvgDocument::viewBox() const { return std::nullopt; }
std::optional<RasterImage> SvgDocument::render(int) const { return std::nullopt; }
std::optional<IconError> SvgDocument::failure() const { return std::nullopt; }

}  // namespace platform
