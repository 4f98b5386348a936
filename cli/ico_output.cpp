#include "cli/outputs.h"
#include "ico/ico.h"
#include "platform/os/mapped_file.h"
#include "platform/os/test_seams.h"

namespace {

// The most pixels a copy's entries may hold together, all of which are redrawn: four times a
// real icon's most (16 to 768 px, in several depths).
constexpr uint64_t kMaxRedrawnPixels = uint64_t(4) << 20;

}  // namespace

// A Windows icon: a badged copy of an input icon, entry for entry, each redrawn from its own
// picture and stored in its own encoding (bitmaps of every depth as 32-bit ones), or a new
// application icon drawn from the base.
Outcome runIco(const Pipeline& pipeline) {
  struct Slot {
    int edge;
    ico::Encoding encoding;
    std::optional<ico::Entry> own;  // in the mapped input
  };
  std::vector<Slot> slots;
  std::optional<platform::Image> base;
  // The input's bytes are kept only when it is an icon, whose entries are drawn from them.
  std::optional<platform::MappedFile> icon;
  if (Result<platform::MappedFile> file =
          platform::MappedFile::open(*args.input, platform::kLimits.maxInputBytes);
      file.ok() && ico::looksLikeIco(file.value().bytes()))
    icon.emplace(std::move(file.value()));
  if (icon) {
    Result<std::vector<ico::Entry>> entries = ico::parseIco(icon->bytes());
    if (!entries.ok()) return unloadable(entries.error().description);
    // Every entry is drawn: a small file may declare many large ones.
    uint64_t pixels = 0;
    for (const ico::Entry& entry : entries.value()) {
      if (entry.width != entry.height)
        return unloadable("entry " + std::to_string(slots.size() + 1) +
                          " is not square, and only square entries are redrawn");
      pixels += uint64_t(entry.width) * uint64_t(entry.height);
      slots.push_back({entry.width, entry.encoding, entry});
    }
    if (pixels > kMaxRedrawnPixels)
      return unloadable("its entries hold more pixels than a copy redraws");
  } else {
    base = pipeline.loadBase(*args.input);
    if (!base) return unloadable();
    for (const ico::Slot& slot : ico::kApplicationIcon)
      slots.push_back({slot.edge, slot.encoding, std::nullopt});
  }
  platform::seams::pauseAt("loaded");
  badgeColor = colorFromHex(args.color);
  // One entry at a time: only the encoded bytes of those done are kept.
  std::vector<ico::EncodedEntry> entries;
  for (const Slot& slot : slots) {
    std::optional<platform::Image> own;
    if (slot.own) {
      std::optional<platform::RasterImage> picture = ico::decodeEntry(*slot.own);
      if (!picture || icon->shrank())
        return unloadable("the " + std::to_string(slot.edge) + " px entry does not decode");
      own = platform::Image::fromPicture(std::move(*picture));
    }
    std::optional<platform::RasterImage> image =
        pipeline.render(own ? *own : *base, slot.edge, args.label, badgeColor);
    if (!image) return {4, "could not render: the " + std::to_string(slot.edge) + " px entry\n"};
    std::optional<ico::EncodedEntry> encoded = ico::encodeEntry({std::move(*image), slot.encoding});
    if (!encoded)
      return {
          5, "ico write failed: could not encode the " + std::to_string(slot.edge) + " px entry\n"};
    entries.push_back(std::move(*encoded));
  }
  base.reset();
  return written(ico::writeIco(entries, *args.output), "ico");
}
