#include "catalog/app_icon_set.h"
#include "catalog/contents.h"
#include "cli/draw.h"
#include "cli/outputs.h"
#include "platform/codecs/codecs.h"
#include "platform/os/files.h"
#include "platform/os/test_seams.h"

namespace cli {

// Every referenced file of the input's set redrawn with the badge, then the set written.
Outcome runAppIconSet(const Pipeline& pipeline, const Job& job) {
  if (platform::itemKind(job.input, true) != platform::ItemKind::kDirectory) {
    if (Result<platform::Image> base = pipeline.loadBase(job.input); !base)
      return loadFailed(job.input, base.error().description);
    return writeFailed(OutputName::kAssetCatalog,
                       "the input is not an asset catalog: " + job.input);
  }
  Result<catalog::AppIconSet> set = pipeline.loadSet(job.input);
  if (!set.ok()) return loadFailed(job.input, set.error().description);
  if (set.value().files.empty()) return loadFailed(job.input);
  // Every file must be redrawn, so each must be a square picture that decodes.
  for (const catalog::SetFile& file : set.value().files) {
    if (!file.size) return undecodable(job.input, *file.bytes);
    if (file.size->width != file.size->height) return loadFailed(job.input);
  }
  platform::seams::pauseAt("loaded");
  // Each file is redrawn from its own picture: it is already at the size wanted, and a set may
  // hold different artwork at one size (another platform's, or a designer's own small sizes).
  // The system colours a tinted picture from its luminance alone, so its badge is grey.
  const catalog::DrawPicture draw =
      [&](const catalog::SetFile& file) -> Result<platform::RasterImage> {
    const Slot slot{file.size->width, [&] { return platform::decodePicture(*file.bytes); },
                    file.name,
                    catalog::isTinted(file.appearance) ? std::optional(render::greyOf(job.color))
                                                       : std::nullopt};
    return drawSlot(pipeline, job, slot, nullptr);
  };
  const Result<platform::Written> result = pipeline.writeSet(set.value(), draw, job.output);
  if (!result.ok()) return stageFailed(result.error(), job.input, OutputName::kAssetCatalog);
  return written(result, OutputName::kAssetCatalog);
}

}  // namespace cli
