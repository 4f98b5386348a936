#pragma once
// The runs of the output formats the driver's table names, one file each, and what they share.
// Each runs the whole job for its format, after the driver has taken its locks.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "cli/driver.h"
#include "cli/job.h"
#include "cli/messages.h"

namespace cli {

// An .icns, or the same ten pictures as an .iconset folder.
Outcome runIcns(const Pipeline& pipeline, const Job& job);
Outcome runIconsetFolder(const Pipeline& pipeline, const Job& job);
// A badged copy of the input's Xcode icon set.
Outcome runAppIconSet(const Pipeline& pipeline, const Job& job);
// A copy of the input's Icon Composer bundle with the badge as a layer.
Outcome runIconBundle(const Pipeline& pipeline, const Job& job);
// A Windows icon.
Outcome runIco(const Pipeline& pipeline, const Job& job);
// An SVG document with the badge as vector elements.
Outcome runSvg(const Pipeline& pipeline, const Job& job);
// A folder with every icon in it badged in its own format.
Outcome runFolder(const Pipeline& pipeline, const Job& job);
// One picture, as PNG or as WebP.
Outcome runPng(const Pipeline& pipeline, const Job& job);
Outcome runWebp(const Pipeline& pipeline, const Job& job);

// A run of one item into its copy, as folders use them.
using Run = Outcome (*)(const Pipeline&, const Job&);
// The run that redraws a square PNG or WebP picture, by its content; nothing for any other.
Run pictureRunFor(std::span<const uint8_t> bytes);

// Android resource folders (holding mipmap folders). A folder is one when it holds a folder
// named "mipmap" or "mipmap-<qualifiers>".
bool isAndroidResources(const std::string& path);
// Writes into `copy` what badges the launcher icons of the resource folder `source`: each
// square picture in its mipmap folders that no adaptive icon draws from, redrawn with the badge,
// and each adaptive icon there pointed at our layer-lists of its foreground and monochrome
// layers with the badge drawables above them; an earlier run's resources of ours in `copy` go
// first. `copy` holds a whole copy of `source`, or with `overrides` what the output folder held,
// which then gets only the files that override the source's (and loses other files of the
// resources written, and the adaptive icons an earlier run wrote). Warnings are added to `notes`.
Outcome badgeAndroidResources(const Pipeline& pipeline, const Job& job, const std::string& source,
                              const std::string& copy, bool overrides, Notes& notes);

// The outcome of a picture file that did not decode (loadFailed), with the reason when it is a
// library the picture's format needs that could not be loaded.
Outcome undecodable(const std::string& input, std::span<const uint8_t> bytes);
// A writer's outcome; `what` names the output in the message. A warning is told, with status 0.
Outcome written(const Result<void>& result, OutputName what);
Outcome written(const Result<platform::Written>& result, OutputName what);
// Whether path names an Icon Composer bundle (a folder ending ".icon").
bool isIconBundle(const std::string& path);

}  // namespace cli
