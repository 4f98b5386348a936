#include <algorithm>

#include "cli/draw.h"
#include "cli/outputs.h"
#include "iconset/encode_entries.h"
#include "platform/os/test_seams.h"

namespace {

// The ten entries of the size table drawn from the base, packed into an .icns or written as an
// iconset folder.
Outcome runIconSet(const Pipeline& pipeline, bool folder) {
  Result<platform::Image> loaded = pipeline.loadBase(*args.input);
  if (!loaded) return unloadable(loaded.error().description);
  std::optional<platform::Image> base = std::move(loaded.value());
  platform::seams::pauseAt("loaded");
  badgeColor = colorFromHex(args.color);
  rendered.clear();
  for (const SizeEntry& entry : sizes) {
    const auto same = std::find_if(rendered.begin(), rendered.end(),
                                   [&](const RenderedEntry& r) { return r.size == entry.size; });
    if (same != rendered.end()) {
      rendered.push_back({entry.size, entry.scale, same->image, same->png});
      continue;
    }
    // The largest size comes last: the halvings made for the smaller ones are given back
    // before it is drawn, so that they and the encodings under way on the other cores do not
    // add up to the run's peak.
    if (&entry == &sizes.back()) base->releaseHalvingsBelow(entry.size);
    // An entry the renderer cannot draw is left out; the writer takes those drawn. Each picture
    // drawn is encoded on the other cores while the next is drawn.
    Result<platform::RasterImage> image = drawSlot(pipeline, {entry.size, {}, ""}, &*base);
    if (!image.ok()) continue;
    rendered.push_back({entry.size, entry.scale, std::move(image.value())});
    rendered.back().png = encodeAhead(rendered.back());
  }
  // The decoded pictures and their halvings are done with: given back before the writer
  // takes its own, so that they do not add to the peak.
  base.reset();
  if (rendered.empty()) return {4, "no sizes rendered\n"};
  if (folder) return written(pipeline.writeFolder(rendered, *args.output), "icon set");
  if (std::optional<IconError> error = pipeline.write(rendered, *args.output))
    return {5, "icns write failed: " + error->description + "\n"};
  return {0, ""};
}

}  // namespace

Outcome runIcns(const Pipeline& pipeline) { return runIconSet(pipeline, false); }
Outcome runIconsetFolder(const Pipeline& pipeline) { return runIconSet(pipeline, true); }
