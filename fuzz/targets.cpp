#include "fuzz/targets.h"

#include <libdeflate.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "android/adaptive_icon.h"
#include "android/resources.h"
#include "catalog/contents.h"
#include "catalog/icon_json.h"
#include "cli/args.h"
#include "icns/icns.h"
#include "icns/stored_pictures.h"
#include "input/load_base.h"
#include "platform/codecs/deflate_join.h"
#include "platform/codecs/markup.h"
#include "render/color.h"
#include "render/render_icon.h"
#include "svg/badge_edit.h"

namespace fuzzing {
namespace {

// A broken invariant ends the process, so the fuzzer records the input.
void require(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

void icnsCodec(std::span<const uint8_t> data) {
  const Result<std::vector<icns::Chunk>> parsed = icns::parse(data);
  if (!parsed.ok()) return;
  const std::vector<icns::Chunk>* chunks = &parsed.value();
  for (const icns::StoredPicture& image : icns::storedPictures(*chunks)) {
    if (auto picture = icns::decodeStoredPicture(image))
      require(picture->width() == image.info->edge && picture->height() == image.info->edge);
  }
  const std::vector<uint8_t> again = icns::write(*chunks);
  const Result<std::vector<icns::Chunk>> reparsed = icns::parse(again);
  require(reparsed.ok());
  const std::vector<icns::Chunk>* back = &reparsed.value();
  require(back->size() == chunks->size());
  for (size_t i = 0; i < chunks->size(); ++i) {
    require((*back)[i].type == (*chunks)[i].type);
    require(std::equal((*back)[i].data.begin(), (*back)[i].data.end(), (*chunks)[i].data.begin(),
                       (*chunks)[i].data.end()));
  }
}

void imageLoader(std::span<const uint8_t> data) {
  Result<platform::Image> image = input::decodeBaseImage(data);
  if (!image) return;
  // Every stored picture a size would use is decoded; drawing, which is the same code for any
  // picture, is left out for large ones so that the decoders get most of the time.
  for (int size : {16, 33, 64, 1024}) {
    const std::optional<platform::RasterImage> source = image->pictureFor(size);
    require(source.has_value());
    if (size > 64 || source->width() > 512 || source->height() > 512) continue;
    if (auto picture = render::renderIcon(*image, size, "7", platform::Color{0.1, 0.2, 0.3, 1}))
      require(picture->width() == size && picture->height() == size);
  }
}

void iconSetContents(std::span<const uint8_t> data) {
  const Result<std::vector<catalog::Reference>> references = catalog::parseContents(data);
  if (!references.ok()) return;
  require(references.value().size() <= platform::kLimits.maxCatalogFiles);
  for (size_t i = 0; i < references.value().size(); ++i) {
    const std::string& name = references.value()[i].fileName;
    require(!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
            name.find('\0') == std::string::npos);
    for (size_t j = 0; j < i; ++j) require(references.value()[j].fileName != name);
  }
}

void iconJson(std::span<const uint8_t> data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  const std::string asset = "badgewright-badge.png";
  const auto once = catalog::rebadgeIconJson(text, asset);
  if (!once.ok()) return;
  const auto plain = catalog::rebadgeIconJson(text, "");
  const auto removed = catalog::rebadgeIconJson(once.value().text, "");
  const auto twice = catalog::rebadgeIconJson(once.value().text, asset);
  require(plain.ok() && removed.ok() && twice.ok());
  require(removed.value().text == plain.value().text);
  require(twice.value().text == once.value().text);
  require(twice.value().removedAssets == std::vector<std::string>{asset});
  const nlohmann::json parsed = nlohmann::json::parse(once.value().text, nullptr, false);
  require(parsed.is_object() && parsed["groups"].is_array() && !parsed["groups"].empty());
  require(parsed["groups"][0]["name"] == std::string(catalog::kBadgeGroupName));
}

namespace {

// Where an element starts and ends, in the bytes of the document's UTF-8 text, as libxml2's
// callbacks see them: a start tag at its closing '>' (or "/>"), an end at the end of its end tag
// (or of the empty-element tag).
struct ElementEdge {
  size_t past;
  bool start;
  bool operator==(const ElementEdge&) const = default;
};

// The edges as the markup scanner finds them, as findBadge and withBadge walk the text.
std::vector<ElementEdge> scannedEdges(std::string_view text) {
  std::vector<ElementEdge> edges;
  for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
    const size_t past = platform::pastMarkup(text, at);
    if (past == std::string_view::npos) break;
    const char kind = at + 1 < text.size() ? text[at + 1] : 0;
    if (kind != '!' && kind != '?') {
      const platform::Tag tag = platform::readTag(text.substr(at, past - at));
      if (!tag.end) edges.push_back({past - (tag.empty ? 2 : 1), true});
      if (tag.end || tag.empty) edges.push_back({past, false});
    }
    at = past;
  }
  return edges;
}

// What libxml2's SAX callbacks saw of the main document. An element that comes from an entity's
// text is parsed in another context or another input: the document is then not compared.
struct Seen {
  xmlParserCtxtPtr main = nullptr;
  std::vector<ElementEdge> edges;
  bool fromEntity = false;
};

void record(void* context, bool start) {
  const auto ctxt = static_cast<xmlParserCtxtPtr>(context);
  Seen* seen = static_cast<Seen*>(ctxt->_private);
  if (ctxt != seen->main || ctxt->inputNr != 1) {
    seen->fromEntity = true;
    return;
  }
  // The input's bytes consumed so far: those given, as nothing is converted.
  const auto* input = ctxt->input;
  seen->edges.push_back({size_t(input->consumed) + size_t(input->cur - input->base), start});
}

void onStart(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
             int namespaces, const xmlChar** namespaceList, int attributes, int defaulted,
             const xmlChar** attributeList) {
  xmlSAX2StartElementNs(context, name, prefix, uri, namespaces, namespaceList, attributes,
                        defaulted, attributeList);
  record(context, true);
}

void onEnd(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri) {
  xmlSAX2EndElementNs(context, name, prefix, uri);
  record(context, false);
}

// libxml2's edges of a well-formed document given as UTF-8 (its declared encoding ignored); no
// external entity or DTD is loaded. Nothing when it is not well-formed or an element came from
// an entity.
std::optional<std::vector<ElementEdge>> libxmlEdges(const std::string& text) {
  xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(text.data(), int(text.size()));
  if (!ctxt) return std::nullopt;
  Seen seen;
  seen.main = ctxt;
  xmlSAXVersion(ctxt->sax, 2);
  ctxt->sax->startElementNs = onStart;
  ctxt->sax->endElementNs = onEnd;
  ctxt->_private = &seen;
  xmlCtxtUseOptions(
      ctxt, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlParseDocument(ctxt);
  const bool wellFormed = ctxt->wellFormed && ctxt->errNo == 0;
  if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
  xmlFreeParserCtxt(ctxt);
  if (!wellFormed || seen.fromEntity) return std::nullopt;
  return std::move(seen.edges);
}

}  // namespace

void svgEdit(std::span<const uint8_t> data) {
  // The text as the run reads it; UTF-16 comes back byte for byte.
  const std::optional<std::string> utf8 = platform::xmlTextAsUtf8(data);
  if (!utf8) return;
  const std::string back = platform::xmlTextIn(*utf8, platform::xmlEncodingOf(data));
  require(std::equal(back.begin(), back.end(), data.begin(), data.end(),
                     [](char a, uint8_t b) { return uint8_t(a) == b; }));
  const std::string_view text = *utf8;
  // In a well-formed document the scanner finds every element where libxml2 does. A NUL, which
  // no XML document holds, ends libxml2's reading of a buffer as if the document ended there.
  if (text.find('\0') == std::string_view::npos)
    if (const std::optional<std::vector<ElementEdge>> parsed = libxmlEdges(*utf8))
      require(scannedEdges(text) == *parsed);
  const std::string group =
      "<g xmlns=\"http://www.w3.org/2000/svg\" id=\"" + std::string(svg::kBadgeId) + "\"/>";
  const Result<std::string> once = svg::withBadge(text, group);
  if (!once.ok()) return;
  require(svg::withoutBadge(once.value()) == svg::withoutBadge(text));
  const std::optional<svg::Span> found = svg::findBadge(once.value());
  require(found && once.value().substr(found->begin, found->end - found->begin) == group);
  const Result<std::string> twice = svg::withBadge(once.value(), group);
  require(twice.ok() && twice.value() == once.value());
}

void deflateJoin(std::span<const uint8_t> data) {
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  require(inflater != nullptr);
  std::vector<uint8_t> out(1 << 20);
  size_t consumed = 0, produced = 0;
  const bool whole =
      libdeflate_deflate_decompress_ex(inflater, data.data(), data.size(), out.data(), out.size(),
                                       &consumed, &produced) == LIBDEFLATE_SUCCESS;
  const std::optional<platform::FinalBlock> block = platform::findFinalBlock(data);
  if (whole) {
    require(block && (block->endBit + 7) / 8 == consumed);
    std::vector<uint8_t> joined;
    require(platform::appendDeflateStream(joined, data.first(consumed), false));
    const uint8_t abc[] = {0x4B, 0x4C, 0x4A, 0x06, 0x00};  // "abc" in fixed codes
    require(platform::appendDeflateStream(joined, abc, true));
    std::vector<uint8_t> both(produced + 4);
    size_t bothSize = 0;
    require(libdeflate_deflate_decompress(inflater, joined.data(), joined.size(), both.data(),
                                          both.size(), &bothSize) == LIBDEFLATE_SUCCESS);
    require(bothSize == produced + 3 &&
            std::equal(out.begin(), out.begin() + produced, both.begin()) &&
            both[produced] == 'a' && both[produced + 1] == 'b' && both[produced + 2] == 'c');
  }
  libdeflate_free_decompressor(inflater);
}

void adaptiveIcon(std::span<const uint8_t> data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  const std::optional<android::AdaptiveIcon> icon = android::readAdaptiveIcon(text);
  if (!icon) return;
  // As the run edits them: only plain references, the later one in the text first, so that
  // earlier offsets hold.
  using Layer = std::optional<android::Layer> android::AdaptiveIcon::*;
  std::vector<Layer> edited;
  for (Layer layer : {&android::AdaptiveIcon::foreground, &android::AdaptiveIcon::monochrome})
    if ((*icon).*layer && android::isPlainReference(((*icon).*layer)->reference))
      edited.push_back(layer);
  const auto byPlace = [](const android::AdaptiveIcon& in) {
    return [&in](Layer a, Layer b) { return (in.*a)->at > (in.*b)->at; };
  };
  std::sort(edited.begin(), edited.end(), byPlace(*icon));
  std::string ours(text);
  for (Layer layer : edited)
    ours = android::withReference(ours, *((*icon).*layer), "@drawable/badgewright_x");
  const std::optional<android::AdaptiveIcon> again = android::readAdaptiveIcon(ours);
  require(again.has_value());
  for (Layer layer : edited)
    require((*again).*layer && ((*again).*layer)->reference == "@drawable/badgewright_x");
  std::sort(edited.begin(), edited.end(), byPlace(*again));
  std::string restored = ours;
  for (Layer layer : edited)
    restored = android::withReference(restored, *((*again).*layer), ((*icon).*layer)->reference);
  require(restored == text);
}

void colorParser(std::span<const uint8_t> data) {
  const platform::Color c = render::colorFromHex(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  for (double v : {c.red, c.green, c.blue, c.alpha}) require(std::isfinite(v) && v >= 0 && v <= 1);
}

void optionParser(std::span<const uint8_t> data) {
  std::vector<std::string> words(1, "badgewright");
  std::string current;
  for (uint8_t b : data) {
    if (b == 0) {
      words.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(b));
    }
  }
  words.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  const cli::Args args = cli::parseArgs(static_cast<int>(words.size()), argv.data());
  require(!args.input || args.input->size() <= data.size() * 3);
}

}  // namespace fuzzing
