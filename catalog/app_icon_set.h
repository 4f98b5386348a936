#pragma once
// An Xcode icon set (an .appiconset folder) as read from disk.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/codecs/codecs.h"
#include "platform/os/errors.h"
#include "platform/os/paths.h"

namespace catalog {

// One referenced file of the set.
struct SetFile {
  std::string name;        // in the set's folder, as Contents.json names it
  std::string storedName;  // the folder's entry the file system finds for name (storedName())
  std::string appearance;  // as Reference::appearance: empty for the default
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  // The pixel size of the picture; nothing when the codecs cannot decode it.
  std::optional<platform::PixelSize> size;
  bool alpha;         // whether the file carries transparency (platform::hasAlphaChannel)
  bool mac = false;   // as Reference::mac
  bool grey = false;  // a PNG of a grey colour type (platform::isGreyPng)
};

struct AppIconSet {
  std::string directory;          // the .appiconset folder, as found from the given path
  std::vector<uint8_t> contents;  // Contents.json, byte for byte
  std::vector<SetFile> files;     // each referenced file once, in order of reference
};

// The .appiconset folder path stands for: path itself (without trailing slashes) when it is a
// folder not named .xcassets; for an .xcassets folder (named so, in any case), the one
// .appiconset at any depth in it, or else the one named AppIcon.appiconset. An error when there is
// no such folder.
Result<std::string> findAppIconSet(const std::string& path);

// Reads the set at path: an .appiconset folder, or an .xcassets folder (named so, in any case)
// holding exactly one .appiconset at any depth, or else exactly one named AppIcon.appiconset.
// Every referenced file is read (at most kLimits.maxInputBytes together) and decoded once for
// its size. An error when no set is found, Contents.json is missing, over
// kLimits.maxCatalogContentsBytes or refused by parseContents, or a referenced file is missing or
// no regular file.
Result<AppIconSet> readAppIconSet(const std::string& path);

}  // namespace catalog
