// The encoder's bytes against libpng at zlib level 6 over sets of base pictures: each base is
// badged at the ten sizes as a run badges it ("3", #2563EB), and the ten PNGs of both encoders
// are summed over the set. Prints the set's ratio and its worst base. Bases that do not load (a
// decoder suite's broken files) are counted and left out. With --as-stored, each file's picture is
// encoded itself instead, as decoded.
// Usage: badgewright_bytes [--as-stored] <set name> <file>...
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "bench/libpng_reference.h"
#include "cli/driver.h"
#include "icns/size_table.h"
#include "iconset/encode_entries.h"
#include "input/load_base.h"
#include "platform/codecs/codecs.h"
#include "platform/os/files.h"
#include "render/render_icon.h"

namespace {

// The pictures a base gives: the ten sizes badged, or the file's own picture; none when it does
// not load.
std::vector<iconset::RenderedEntry> picturesOf(const char* path, bool asStored) {
  std::vector<iconset::RenderedEntry> pictures;
  if (asStored) {
    const auto bytes = platform::readFile(path, 256u << 20);
    if (!bytes.ok()) return pictures;
    if (auto image = platform::decodePicture(bytes.value()))
      pictures.push_back({image->width(), 1, std::move(*image)});
    return pictures;
  }
  Result<platform::Image> base = input::loadBaseImage(path);
  if (!base) return pictures;
  for (const cli::SizeEntry& e : cli::sizes)
    if (auto image = render::renderIcon(*base, e.size, "3", render::colorFromHex("#2563EB")))
      pictures.push_back({e.size, e.scale, std::move(*image)});
  if (pictures.size() != cli::sizes.size()) pictures.clear();
  return pictures;
}

}  // namespace

int run(int argc, char** argv) {
  const bool asStored = argc > 1 && std::string(argv[1]) == "--as-stored";
  const int first = asStored ? 2 : 1;
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: badgewright_bytes [--as-stored] <set name> <file>...\n");
    return 2;
  }
  size_t ours = 0, reference = 0, bases = 0, unreadable = 0;
  double worst = 0;
  std::string worstName;
  for (int i = first + 1; i < argc; ++i) {
    const std::vector<iconset::RenderedEntry> pictures = picturesOf(argv[i], asStored);
    const auto pngs = iconset::encodeEntries(pictures);
    if (pictures.empty() || !pngs) {
      ++unreadable;
      continue;
    }
    size_t mine = 0, theirs = 0;
    bool measured = true;
    for (size_t k = 0; k < pictures.size(); ++k) {
      const size_t reference = libpngZlib6Bytes(pictures[k].image);
      measured = measured && reference != 0;
      mine += (*pngs)[k].size();
      theirs += reference;
    }
    if (!measured) {
      ++unreadable;
      continue;
    }
    ours += mine, reference += theirs, ++bases;
    if (double(mine) / theirs > worst) worst = double(mine) / theirs, worstName = argv[i];
  }
  if (bases == 0) {
    std::printf("  %-24s no base loaded (%zu unreadable)\n", argv[first], unreadable);
    return 1;
  }
  std::printf("  %-24s %4zu bases: %10zu bytes, zlib-6 %10zu, ratio %.3f (worst %.3f, %s)",
              argv[first], bases, ours, reference, double(ours) / reference, worst,
              worstName.c_str());
  if (unreadable) std::printf(", %zu unreadable", unreadable);
  std::printf("\n");
  return 0;
}

// Memory running out unwinds to here, so that the scratch the stages made is removed on the way.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "not enough memory\n");
    return 1;
  }
}
