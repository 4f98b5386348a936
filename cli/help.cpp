/*
 * Builds the --help text from a fixed option list, then one line per output format taken from the
 * format table in table order, then the exit statuses. Also builds the --version line.
 */
#include "cli/help.h"

#include "cli/formats.h"

namespace cli {

std::string helpText() {
  std::string text = std::string(usageLine()) + R"(

Draws the input icon with a badge showing the label, and writes it as the output path asks.

Options:
  --input <path>         the icon to badge: .icns, .ico, .svg, a picture (PNG, JPEG, WebP, ...),
                         an Xcode icon set, an Icon Composer bundle or a folder of icons
  --output <path>        what to write; its ending chooses the output (below)
  --label <text>         the badge's text; empty for no badge
  --color <#RRGGBB>      the badge's colour (default #2563EB)
  --style <shape>        round (default), pill, ribbon or banner
  --position <corner>    bottom-right (default), bottom-left, top-right or top-left
  --anchor <edges>       canvas (default): the picture's edges; body: its visible pixels'
  --text-color <colour>  #RRGGBB, or auto: white or near-black, whichever stands out more
                         (default white on a round badge, auto on the others)
  -h, --help             this text
  --version              the version

Outputs, by the output path's ending:
)";
  // A format whose help is empty gets no line, so the list holds exactly the lines the table
  // gives, in its order.
  for (const OutputFormat& format : outputFormats()) {
    if (format.help.empty()) continue;
    text += "  ";
    text += format.help;
    text += "\n";
  }
  text += R"(
Exit status: 0 done (notes, if any, on standard error); 2 usage; 3 the input could not be
loaded; 4 it could not be drawn; 5 the output could not be written.
)";
  return text;
}

// BADGEWRIGHT_VERSION must be a C string that the build defines, since it is appended to a
// std::string here.
std::string versionText() { return std::string("badgewright ") + BADGEWRIGHT_VERSION + "\n"; }

}  // namespace cli
