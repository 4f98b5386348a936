#include <cmath>

#include "cli/outputs.h"
#include "platform/codecs/svg.h"
#include "platform/os/mapped_file.h"
#include "platform/os/test_seams.h"
#include "render/badge_vector.h"
#include "svg/badge_edit.h"
#include "svg/read_document.h"

namespace cli {

// A copy of the input SVG with the badge as vector elements at the end of its root element: our
// earlier badge replaced, removed for an empty label, every other byte kept.
Outcome runSvg(const Pipeline& pipeline, const Job& job) {
  Result<platform::MappedFile> file = pipeline.readFile(job.input, platform::kLimits.maxInputBytes);
  if (!file.ok()) return loadFailed(job.input);
  const std::span<const uint8_t> bytes = file.value().bytes();
  if (!platform::looksLikeSvg(bytes))
    return loadFailed(job.input, "an .svg output is drawn from an SVG input, and this is not one");
  // Read as the renderers will read it, for its viewBox and to refuse what they cannot draw.
  Result<svg::ReadDocument> read = svg::readDocument(bytes);
  if (file.value().shrank()) return loadFailed(job.input);
  if (!read.ok()) return loadFailed(job.input, read.error().description);
  const std::string& document = read.value().text;
  const std::optional<platform::SvgBox> box = read.value().document.viewBox();
  if (!box || !(box->width > 0) || !(box->height > 0) || !std::isfinite(box->width) ||
      !std::isfinite(box->height))
    return loadFailed(job.input, "it declares no viewBox, width or height to place the badge in");
  platform::seams::pauseAt("loaded");
  // The largest centred square, which a viewer shows whole in a square icon.
  const double edge = std::min(box->width, box->height);
  const double x = box->x + (box->width - edge) / 2, y = box->y + (box->height - edge) / 2;
  std::string badged = document;
  if (!job.label.empty()) {
    const std::optional<std::string> element =
        render::badgeSvgElement(x, y, edge, job.label, job.color, svg::kBadgeId, job.style);
    if (!element) return renderFailed("the badge");
    Result<std::string> edited = svg::withBadge(document, *element);
    if (!edited.ok()) return loadFailed(job.input, edited.error().description);
    badged = std::move(edited.value());
  }
  // Written in the file's own encoding.
  badged = platform::xmlTextIn(badged, read.value().encoding);
  const Outcome outcome =
      written(pipeline.replaceFile(
                  job.output, {reinterpret_cast<const uint8_t*>(badged.data()), badged.size()}),
              OutputName::kSvg);
  if (outcome.ok() && box->width != box->height && !job.label.empty())
    return Notes{badgeInCentredSquare()};
  return outcome;
}

}  // namespace cli
