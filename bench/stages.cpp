// Stage timings of one run, from the real code, in process: decode, scale, badge, encode and
// container. Each stage is run `repeats` times on fresh state; the median and range are printed.
// Also prints the bytes the run's pictures take as PNG here and with libpng at zlib level 6.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bench/libpng_reference.h"
#include "cli/driver.h"
#include "icns/size_table.h"
#include "iconset/encode_entries.h"
#include "iconset/write_icns.h"
#include "iconutil/iconutil.h"
#include "input/load_base.h"
#include "platform/os/files.h"
#include "render/render_icon.h"

namespace {

double millisecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

struct Figure {
  double median, min, max;
};

Figure measure(int repeats, const std::function<void()>& setup, const std::function<void()>& work) {
  std::vector<double> ms;
  for (int i = 0; i < repeats; ++i) {
    setup();
    ms.push_back(millisecondsOf(work));
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.front(), ms.back()};
}

void print(const char* stage, Figure f) {
  std::printf("  %-44s %7.2f ms  (%.2f .. %.2f)\n", stage, f.median, f.min, f.max);
}

}  // namespace

int run(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: stages <base image> <scratch dir> [repeats]\n");
    return 2;
  }
  const std::string input = argv[1], scratch = argv[2];
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
  const platform::Color badge = render::colorFromHex("#2563EB");

  std::optional<platform::Image> base;
  const auto decodeAll = [&] {
    Result<platform::Image> loaded = input::loadBaseImage(input);
    base.reset();
    if (!loaded) return;
    base = std::move(*loaded);
    for (const cli::SizeEntry& e : cli::sizes) base->pictureFor(e.size);
  };
  decodeAll();
  if (!base) {
    std::fprintf(stderr, "stages: cannot load %s\n", input.c_str());
    return 3;
  }
  std::vector<iconset::RenderedEntry> pictures;
  const auto renderAll = [&](const char* label) {
    pictures.clear();
    for (const cli::SizeEntry& e : cli::sizes)
      if (auto image = render::renderIcon(*base, e.size, label, badge))
        pictures.push_back({e.size, e.scale, std::move(*image)});
  };
  std::printf("%s\n", input.c_str());
  print("decode (load, every picture the sizes use)", measure(
                                                          repeats, [] {}, decodeAll));
  // A fresh base each time, so the halvings are built as in a real run.
  print("scale (ten renders, empty label)", measure(repeats, decodeAll, [&] { renderAll(""); }));
  print("scale and badge (ten renders, label \"3\")",
        measure(repeats, decodeAll, [&] { renderAll("3"); }));

  size_t ourBytes = 0, zlibBytes = 0;
  // As a run encodes them: together, each shared picture once, on every core.
  print("encode (ten PNGs)", measure(
                                 repeats, [] {},
                                 [&] {
                                   ourBytes = 0;
                                   const auto pngs = iconset::encodeEntries(pictures);
                                   for (const auto& png : *pngs) ourBytes += png.size();
                                 }));
  for (const auto& p : pictures) zlibBytes += libpngZlib6Bytes(p.image);

  const std::string output = platform::joinPath(scratch, "stages.icns");
  print("write (stage ten PNGs, run the converter)",
        measure(
            repeats, [] {}, [&] { iconset::writeIcns(pictures, output); }));
  const std::string iconset = platform::joinPath(scratch, "stages.iconset");
  platform::removeItem(iconset);
  platform::makeDirectory(iconset);
  for (const auto& p : pictures)
    platform::writeFile(platform::joinPath(iconset, icns::iconsetFileName(p.size, p.scale)),
                        *platform::encodePng(p.image, p.size, p.size));
  print("container (iconutil -c icns, in process)",
        measure(
            repeats, [] {},
            [&] {
              iconutil::runIconutil({"-c", "icns", "-o", output, iconset});
            }));
  const auto icns = platform::readFile(output, 64u << 20);
  std::printf("  ten PNGs: %zu bytes here, %zu with libpng at zlib level 6 (ratio %.3f)\n",
              ourBytes, zlibBytes, double(ourBytes) / zlibBytes);
  if (icns.ok()) {
    // The container adds an 8-byte header and 8 bytes per entry to the ten pictures.
    const size_t reference = zlibBytes + 8 + 8 * pictures.size();
    std::printf("  .icns: %zu bytes; ten zlib-6 PNGs in a container: %zu (ratio %.3f)\n",
                icns.value().size(), reference, double(icns.value().size()) / reference);
  }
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
