#include "cli/job.h"

namespace cli {

Job jobFrom(const Args& args) {
  return Job{*args.input, *args.output, args.label, render::colorFromHex(args.color)};
}

}  // namespace cli
