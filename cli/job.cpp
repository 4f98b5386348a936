#include "cli/job.h"

Job jobFrom(const Args& args) {
  return Job{*args.input, *args.output, args.label, render::colorFromHex(args.color)};
}
