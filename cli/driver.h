#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalog/app_icon_set.h"
#include "catalog/icon_bundle.h"
#include "catalog/write_set.h"
#include "cli/args.h"
#include "iconset/rendered_entry.h"
#include "platform/graphics/image.h"
#include "platform/os/folder_replace.h"
#include "platform/os/mapped_file.h"
#include "platform/os/process.h"
#include "render/badge_style.h"
#include "render/color.h"

namespace cli {

struct SizeEntry {
  int size;
  int scale;
};

// The run's state, set in this order: args after parsing, the rest once the base has loaded.
extern Args args;
extern platform::Color badgeColor;
extern const std::array<SizeEntry, 10> sizes;
extern std::vector<iconset::RenderedEntry> rendered;

// The pieces the driver calls; main uses the real ones, tests small fakes. Memory running out in
// a real one ends its call as a failure of its stage (loading or writing); the renderer gives
// nothing.
struct Pipeline {
  std::function<Result<platform::Image>(const std::string& path)> loadBase;
  std::function<std::optional<platform::RasterImage>(
      const platform::Image& base, int size, const std::string& label, const platform::Color& badge,
      const render::BadgeStyle& style)>
      render;
  std::function<Result<void>(const std::vector<iconset::RenderedEntry>& cgImages,
                             const std::string& outputPath)>
      write;
  // For an output path ending in ".iconset": the same entries as a folder of PNGs.
  std::function<Result<platform::Written>(const std::vector<iconset::RenderedEntry>& cgImages,
                                          const std::string& outputPath)>
      writeFolder;
  // For an output path ending in ".appiconset": the input's Xcode icon set, and its badged copy.
  std::function<Result<catalog::AppIconSet>(const std::string& path)> loadSet;
  std::function<Result<platform::Written>(const catalog::AppIconSet& source,
                                          const catalog::DrawPicture& draw,
                                          const std::string& outputPath)>
      writeSet;
  // For an output path ending in ".icon": the input's Icon Composer bundle, and its copy with
  // the badge (nothing for an empty label) as a layer of its own.
  std::function<Result<catalog::IconBundle>(const std::string& path)> loadBundle;
  std::function<Result<platform::Written>(const catalog::IconBundle& source,
                                          const std::optional<platform::RasterImage>& badge,
                                          const std::string& outputPath)>
      writeBundle;
  // The bytes of an input file of at most maxBytes, and a one-file output put in place whole
  // (platform::replaceFile): what the single-file outputs do to the file system.
  std::function<Result<platform::MappedFile>(const std::string& path, uint64_t maxBytes)> readFile;
  std::function<Result<void>(const std::string& path, std::span<const uint8_t> bytes)> replaceFile;
};
Pipeline realPipeline();

// Runs the whole job on the parsed arguments in the global `args`, holding the locks that make
// runs on one target take turns from before reading until the output is in place (runs in one
// folder wait for each other). Entries that share a pixel
// size get one rendered picture: the renderer depends on nothing but its arguments. An
// ".appiconset" output redraws every referenced file of the input's set instead, each from its
// own picture at its own pixel size, one at a time (files of identical bytes once); that needs a
// folder as input. An ".icon" output gets the badge alone, drawn at 1024 px over a transparent
// base, as a layer; an ".icon" input is read for no other output.
// Gives the exit status and what to write to standard error; memory running out anywhere else in
// the run fails it as the output's write.
platform::Exit runDriver(const Pipeline& pipeline);

// The process entry: parses argv, runs, writes the message to standard error in one write.
int badgewrightMain(int argc, const char* const* argv);

}  // namespace cli
