#pragma once
// What one run needs, built once from the parsed arguments and handed to every run as a value.
#include <string>

#include "cli/args.h"
#include "cli/messages.h"
#include "render/badge_style.h"
#include "render/color.h"

namespace cli {

struct Job {
  std::string input, output;  // the paths, byte for byte as given
  std::string label;
  platform::Color color;
  render::BadgeStyle style;

  // The same job on another item: a picture of a folder, its copy as the output.
  Job on(std::string itemInput, std::string itemOutput) const {
    Job item = *this;
    item.input = std::move(itemInput);
    item.output = std::move(itemOutput);
    return item;
  }
};

// The job the arguments ask for, the colour parsed (render::colorFromHex) and the style's words
// read; `args` must hold both paths. A style word that is none of its option's, or a label too
// long to read in the style's shape, is a usage error.
Result<Job> jobFrom(const Args& args);

// What a run of these arguments that succeeds tells besides its own notes: the arguments skipped
// as unknown, and a colour that fell back to the default.
Notes argumentNotes(const Args& args);

}  // namespace cli
