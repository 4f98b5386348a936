#include <algorithm>
#include <functional>
#include <vector>

#include "cli/draw.h"
#include "cli/outputs.h"
#include "iconset/encode_entries.h"
#include "platform/os/test_seams.h"

namespace cli {

namespace {

// The ten entries of the size table drawn from the base, packed into an .icns or written as an
// iconset folder.
Outcome runIconSet(const Pipeline& pipeline, const Job& job, bool folder) {
  Result<platform::Image> loaded = pipeline.loadBase(job.input);
  if (!loaded) return loadFailed(job.input, loaded.error().description);
  std::optional<platform::Image> base = std::move(loaded.value());
  platform::seams::pauseAt("loaded");
  // Each edge is drawn once, the largest first: its encoding, the longest of a run, goes on on
  // the other cores while the smaller ones are drawn, rather than after them all. An edge the
  // renderer cannot draw is tried again for each entry that has it, and left out when none
  // succeeds; the writer takes those drawn.
  std::vector<int> edges;
  for (const SizeEntry& entry : sizes) edges.push_back(entry.size);
  std::sort(edges.begin(), edges.end(), std::greater<>());
  std::vector<iconset::RenderedEntry> drawn;
  std::vector<int> failed;  // an edge for each draw of it that failed
  for (const int edge : edges) {
    if (!drawn.empty() && drawn.back().size == edge) continue;
    Result<platform::RasterImage> image = drawSlot(pipeline, job, {edge, {}, ""}, &*base);
    if (!image.ok() && image.error().stage == Stage::kLoad)
      return stageFailed(image.error(), job.input, OutputName::kIcns);
    if (!image.ok()) {
      failed.push_back(edge);
      continue;
    }
    drawn.push_back({edge, 1, std::move(image.value())});
    drawn.back().png = iconset::encodeAhead(drawn.back());
  }
  // The decoded pictures and their halvings are done with: given back before the writer
  // takes its own, so that they do not add to the peak.
  base.reset();
  rendered.clear();
  for (const SizeEntry& entry : sizes) {
    // The draws of an edge stand for its entries in table order: an entry whose draw failed is
    // left out, though a later entry of its edge was drawn.
    const auto miss = std::find(failed.begin(), failed.end(), entry.size);
    if (miss != failed.end()) {
      failed.erase(miss);
      continue;
    }
    const auto same =
        std::find_if(drawn.begin(), drawn.end(),
                     [&](const iconset::RenderedEntry& d) { return d.size == entry.size; });
    if (same != drawn.end()) rendered.push_back({entry.size, entry.scale, same->image, same->png});
  }
  if (rendered.empty()) return noSizesRendered();
  if (folder) return written(pipeline.writeFolder(rendered, job.output), OutputName::kIconSet);
  return written(pipeline.write(rendered, job.output), OutputName::kIcns);
}

}  // namespace

Outcome runIcns(const Pipeline& pipeline, const Job& job) {
  return runIconSet(pipeline, job, false);
}
Outcome runIconsetFolder(const Pipeline& pipeline, const Job& job) {
  return runIconSet(pipeline, job, true);
}

}  // namespace cli
