#include "input/load_base.h"

#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "icns/icns.h"
#include "icns/stored_pictures.h"
#include "ico/ico.h"
#include "input/load_catalog.h"
#include "platform/codecs/byte_order.h"
#include "platform/codecs/codecs.h"
#include "platform/codecs/svg.h"
#include "platform/os/files.h"
#include "platform/os/mapped_file.h"
#include "svg/read_document.h"

namespace input {

namespace {

using platform::RasterImage;

// The bytes a container's pictures decode from, which each picture keeps: the input file's, or a
// copy of bytes given in memory.
struct ContainerBytes {
  std::optional<platform::MappedFile> file;
  std::vector<uint8_t> copy;
  std::span<const uint8_t> bytes() const {
    return file ? file->bytes() : std::span<const uint8_t>(copy);
  }
  // Whatever was decoded since a mapped file shrank read zeros in place of the file's bytes.
  bool shrank() const { return file && file->shrank(); }
};

// Every stored picture of the container, each decoded from its bytes when a size needs it.
std::optional<platform::Image> decodeContainer(std::shared_ptr<const ContainerBytes> source) {
  const Result<std::vector<icns::Chunk>> parsed = icns::parse(source->bytes());
  if (!parsed.ok()) return std::nullopt;
  const std::vector<icns::Chunk>* chunks = &parsed.value();
  std::vector<platform::Representation> representations;
  for (const icns::StoredPicture& picture : icns::storedPictures(*chunks))
    representations.push_back(
        {picture.info->edge, picture.rank, [source, picture]() -> std::optional<RasterImage> {
           std::optional<RasterImage> decoded = icns::decodeStoredPicture(picture);
           if (source->shrank()) return std::nullopt;
           return decoded;
         }});
  if (source->shrank()) return std::nullopt;
  return platform::Image::fromRepresentations(std::move(representations));
}

// Every square entry of a Windows icon, each decoded from its bytes when a size needs it; a
// PNG ranks with a 32-bit bitmap, and a bitmap of more bits above one of fewer.
std::optional<platform::Image> decodeIco(std::shared_ptr<const ContainerBytes> source) {
  Result<std::vector<ico::Entry>> entries = ico::parseIco(source->bytes());
  if (!entries.ok()) return std::nullopt;
  std::vector<platform::Representation> representations;
  for (const ico::Entry& entry : entries.value()) {
    if (entry.width != entry.height) continue;
    const int rank = entry.encoding == ico::Encoding::kPng ? 32 : entry.bitDepth;
    representations.push_back({entry.width, rank, [source, entry]() -> std::optional<RasterImage> {
                                 std::optional<RasterImage> decoded = ico::decodeEntry(entry);
                                 if (source->shrank()) return std::nullopt;
                                 return decoded;
                               }});
  }
  if (representations.empty() || source->shrank()) return std::nullopt;
  return platform::Image::fromRepresentations(std::move(representations));
}

// Files of several pictures: an .icns or a Windows icon.
bool holdsSeveral(std::span<const uint8_t> bytes) {
  return icns::looksLikeIcns(bytes) || ico::looksLikeIco(bytes);
}
std::optional<platform::Image> decodeSeveral(std::shared_ptr<const ContainerBytes> source) {
  return icns::looksLikeIcns(source->bytes()) ? decodeContainer(std::move(source))
                                              : decodeIco(std::move(source));
}

// A failure with nothing more to say than that the input is not a base.
const IconError kNotABase{"input", 0, ""};

Result<platform::Image> orNotABase(std::optional<platform::Image> image) {
  if (!image) return kNotABase;
  return std::move(*image);
}

// The document drawn at each edge a size asks for. Its bytes are parsed once, here; the document
// keeps what it needs of them. A document we badged is drawn without our badge, which each output
// gets anew.
Result<platform::Image> decodeSvg(std::span<const uint8_t> bytes) {
  Result<svg::ReadDocument> read = svg::readDocument(bytes);
  if (!read.ok()) return read.error();
  auto document = std::make_shared<platform::SvgDocument>(std::move(read.value().document));
  return platform::Image::fromVector(
      [document](int edge) -> std::optional<RasterImage> { return document->render(edge); },
      [document] { return document->failure(); });
}

Result<platform::Image> decodeOnePicture(std::span<const uint8_t> bytes) {
  if (platform::looksLikeSvg(bytes)) return decodeSvg(bytes);
  std::optional<platform::RasterImage> picture = platform::decodePicture(bytes);
  if (!picture) {
    if (std::optional<IconError> missing = platform::missingLibrary(platform::sniffFormat(bytes)))
      return *missing;
    return kNotABase;
  }
  return platform::Image::fromPicture(std::move(*picture));
}

Result<platform::Image> loadFile(const std::string& path) {
  if (platform::itemKind(path, true) == platform::ItemKind::kDirectory) {
    Result<catalog::AppIconSet> set = catalog::readAppIconSet(path);
    if (!set.ok()) return kNotABase;
    return orNotABase(imageOfAppearance(set.value(), ""));
  }
  // Large files are mapped, not read: a decoder reads only as far as it must, so a file of no
  // format the loader reads is refused from its first bytes, and a broken one where it breaks.
  Result<platform::MappedFile> file =
      platform::MappedFile::open(path, platform::kLimits.maxInputBytes);
  if (!file.ok()) return kNotABase;
  if (holdsSeveral(file.value().bytes())) {
    auto source = std::make_shared<ContainerBytes>();
    source->file.emplace(std::move(file.value()));
    return orNotABase(decodeSeveral(std::move(source)));
  }
  Result<platform::Image> image = decodeOnePicture(file.value().bytes());
  if (file.value().shrank()) return kNotABase;
  return image;
}

}  // namespace

Result<platform::Image> loadBaseImage(const std::string& path) { return loadFile(path); }

Result<platform::Image> decodeBaseImage(std::span<const uint8_t> bytes) {
  try {
    if (holdsSeveral(bytes)) {
      auto source = std::make_shared<ContainerBytes>();
      source->copy.assign(bytes.begin(), bytes.end());
      return orNotABase(decodeSeveral(std::move(source)));
    }
    return decodeOnePicture(bytes);
  } catch (const std::bad_alloc&) {
    return kNotABase;
  }
}

}  // namespace input
