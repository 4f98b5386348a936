#pragma once
// What one run needs, built once from the parsed arguments and handed to every run as a value.
#include <string>

#include "cli/args.h"
#include "render/color.h"

namespace cli {

struct Job {
  std::string input, output;  // the paths, byte for byte as given
  std::string label;
  platform::Color color;

  // The same job on another item: a picture of a folder, its copy as the output.
  Job on(std::string itemInput, std::string itemOutput) const {
    return Job{std::move(itemInput), std::move(itemOutput), label, color};
  }
};

// The job the arguments ask for, the colour parsed (render::colorFromHex); `args` must hold both
// paths.
Job jobFrom(const Args& args);

}  // namespace cli
