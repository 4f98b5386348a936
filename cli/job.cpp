/*
 * Turns the parsed arguments into a Job: the paths and label as given, the colour parsed, and each
 * style word read with its default. A bad word or an over-long label ends the run as a usage
 * error. argumentNotes gathers the notes a successful run adds for the same arguments.
 */
#include "cli/job.h"

#include "render/badge_layout.h"

namespace cli {

namespace {

// The option's word read by `read`, or the default when the option is absent.
template <class Value, class Read>
Result<Value> word(const std::optional<std::string>& given, const char* option, Read read,
                   Value otherwise, std::string_view allowed) {
  // An absent option takes the default, but a present one that `read` rejects is a usage error
  // listing the allowed words; it never falls back to the default.
  if (!given) return otherwise;
  if (const std::optional<Value> value = read(*given)) return *value;
  return invalidOption(option, allowed, *given);
}

}  // namespace

Result<Job> jobFrom(const Args& args) {
  // The style stays default-built until all four words have been read.
  Job job{*args.input, *args.output, args.label, render::colorFromHex(args.color), {}};
  const Result<render::BadgeShape> shape =
      word(args.style, "--style", render::styleFromName, render::BadgeShape::kRound,
           "round, pill, ribbon or banner");
  if (!shape.ok()) return shape.error();
  const Result<render::BadgeCorner> corner =
      word(args.position, "--position", render::cornerFromName, render::BadgeCorner::kBottomRight,
           "bottom-right, bottom-left, top-right or top-left");
  if (!corner.ok()) return corner.error();
  const Result<render::BadgeAnchor> anchor = word(args.anchor, "--anchor", render::anchorFromName,
                                                  render::BadgeAnchor::kCanvas, "canvas or body");
  if (!anchor.ok()) return anchor.error();
  const Result<render::TextColor> text =
      word(args.textColor, "--text-color", render::textColorFromName, render::TextColor{},
           "#RRGGBB or auto");
  if (!text.ok()) return text.error();
  job.style = {*shape, *corner, *anchor, *text};
  // The label is measured against the shape just read. The message names the style as given, or
  // "round" when --style was absent, which matches the default shape.
  if (render::labelTooLong(job.label, job.style.shape))
    return labelTooLong(args.style.value_or("round"), job.label);
  return job;
}

Notes argumentNotes(const Args& args) {
  Notes notes;
  for (const std::string& skipped : args.skipped) notes.push_back(skippedArgument(skipped));
  // A colour that is no hex colour ends no run: the job keeps what colorFromHex gave, and this
  // note is the only place that says so.
  if (!render::hexColor(args.color)) notes.push_back(colorFellBack(args.color));
  return notes;
}

}  // namespace cli
