#include "cli/draw.h"
#include "cli/outputs.h"
#include "ico/ico.h"
#include "platform/os/mapped_file.h"
#include "platform/os/test_seams.h"

namespace cli {

namespace {

// The most pixels a copy's entries may hold together, all of which are redrawn: four times a
// real icon's most (16 to 768 px, in several depths).
constexpr uint64_t kMaxRedrawnPixels = uint64_t(4) << 20;

}  // namespace

// A Windows icon: a badged copy of an input icon, entry for entry, each redrawn from its own
// picture and stored as it was (ico::encodeAs), so that Windows picks the same entry for every
// size and colour depth; or a new application icon drawn from the base.
Outcome runIco(const Pipeline& pipeline, const Job& job) {
  struct Entry {
    Slot slot;
    ico::Encoding encoding;
    std::optional<ico::Entry> original;  // in a copy, the input's entry
  };
  std::vector<Entry> entries;
  std::optional<platform::Image> base;
  // The input's bytes are kept only when it is an icon, whose entries are drawn from them.
  std::optional<platform::MappedFile> icon;
  if (Result<platform::MappedFile> file =
          pipeline.readFile(job.input, platform::kLimits.maxInputBytes);
      file.ok() && ico::looksLikeIco(file.value().bytes()))
    icon.emplace(std::move(file.value()));
  if (icon) {
    Result<std::vector<ico::Entry>> parsed = ico::parseIco(icon->bytes());
    if (!parsed.ok()) return loadFailed(job.input, parsed.error().description);
    // Every entry is drawn: a small file may declare many large ones.
    uint64_t pixels = 0;
    for (const ico::Entry& entry : parsed.value()) {
      if (entry.width != entry.height)
        return loadFailed(job.input, "entry " + std::to_string(entries.size() + 1) +
                                         " is not square, and only square entries are redrawn");
      pixels += uint64_t(entry.width) * uint64_t(entry.height);
      const auto own = [&icon, entry]() -> std::optional<platform::RasterImage> {
        std::optional<platform::RasterImage> picture = ico::decodeEntry(entry);
        if (icon->shrank()) return std::nullopt;
        return picture;
      };
      entries.push_back({{entry.width, own, "the " + std::to_string(entry.width) + " px entry"},
                         entry.encoding,
                         entry});
    }
    if (pixels > kMaxRedrawnPixels)
      return loadFailed(job.input, "its entries hold more pixels than a copy redraws");
  } else {
    Result<platform::Image> loaded = pipeline.loadBase(job.input);
    if (!loaded) return loadFailed(job.input, loaded.error().description);
    base = std::move(loaded.value());
    for (const ico::NewEntry& slot : ico::kApplicationIcon)
      entries.push_back(
          {{slot.edge, {}, "the " + std::to_string(slot.edge) + " px entry"}, slot.encoding, {}});
  }
  platform::seams::pauseAt("loaded");
  // One entry at a time: only the encoded bytes of those done are kept.
  std::vector<ico::EncodedEntry> encoded;
  for (const Entry& entry : entries) {
    Result<platform::RasterImage> image =
        drawSlot(pipeline, job, entry.slot, base ? &*base : nullptr);
    if (!image.ok()) return stageFailed(image.error(), job.input, OutputName::kIco);
    if (entry.original) {
      Result<ico::EncodedEntry> bytes = ico::encodeAs(*entry.original, image.value());
      // The entry's stored pixels are read again: the input must still hold them.
      if (icon->shrank()) return loadFailed(job.input, entry.slot.name + " does not decode");
      if (!bytes.ok())
        return writeFailed(OutputName::kIco, "could not encode " + entry.slot.name + ": " +
                                                 bytes.error().description);
      encoded.push_back(std::move(bytes.value()));
      continue;
    }
    std::optional<ico::EncodedEntry> bytes =
        ico::encodeEntry({std::move(image.value()), entry.encoding});
    if (!bytes) return writeFailed(OutputName::kIco, "could not encode " + entry.slot.name);
    encoded.push_back(std::move(*bytes));
  }
  base.reset();
  const std::optional<std::vector<uint8_t>> bytes = ico::assembleIco(encoded);
  if (!bytes) return writeFailed(OutputName::kIco, "too many entries");
  return written(pipeline.replaceFile(job.output, *bytes), OutputName::kIco);
}

}  // namespace cli
