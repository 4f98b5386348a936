#include "cli/job.h"

Job jobFrom(const Args& args) {
  return Job{*args.input, *args.output, args.label, colorFromHex(args.color)};
}
