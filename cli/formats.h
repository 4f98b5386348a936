#pragma once
// The output formats, one line each: the driver picks a run by the output path, a folder walk
// picks the run of each item, and a folder input of a format's own is told from a plain one, all
// from the one table. A new format is its run (cli/outputs.h), a line here and its CMake line.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "cli/outputs.h"

namespace cli {

struct OutputFormat {
  std::string_view suffix;  // the output path's ending, ASCII case ignored; empty for any
  OutputName name;          // what the format is, as messages name it
  std::string_view help;    // what it writes, for --help; empty for a line --help leaves out
  bool forPlainFolder;      // chosen only for a plain folder input
  Run run;
  bool singleFile;  // the output is one file, which a plain folder is not badged into
  // Folder inputs named so are this format's own, never plain folders (an Xcode set's catalog as
  // well as the set).
  std::array<std::string_view, 2> ownFolders;
  bool runsOwnFolder;  // a folder walk badges a folder named ownFolders[0] with `run`
  // A file of this format, by its content, which a folder walk badges with `run`; null for none.
  bool (*holds)(std::span<const uint8_t> bytes);
};
std::span<const OutputFormat> outputFormats();

// The format an output path asks for, by its ending (ASCII case ignored, trailing slashes too),
// and for a path of no known ending by whether the input is a plain folder.
const OutputFormat& outputFormatFor(const std::string& outputPath, bool plainFolderInput = false);
OutputName outputNameFor(const std::string& outputPath, bool plainFolderInput = false);

// A folder that is none of the folder formats an input may be.
bool isPlainFolder(const std::string& path);

// In a folder walk: the run that badges a folder as it is, by its name; a file, by its content.
// Nothing for a folder that is walked and a file copied as it is.
Run runForFolder(const std::string& path);
Run runForFile(std::span<const uint8_t> bytes);

}  // namespace cli
