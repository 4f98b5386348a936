// SVG documents through the built executable: every size drawn from the vector and compared
// with librsvg's own command-line renderer, and the documents a base must refuse or must not
// follow out of.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "platform/codecs/codecs.h"
#include "platform/codecs/markup.h"
#include "tests/test_support.h"

namespace {

using testing_support::badgewright;
using testing_support::ProcessResult;
using testing_support::TempDir;

// The most a refused or oversized document may cost; the sanitizers' shadow memory counts too.
#ifdef BADGEWRIGHT_SANITIZED
constexpr long kRefusedPeakKilobytes = 200 * 1024;
#else
constexpr long kRefusedPeakKilobytes = 64 * 1024;
#endif

std::vector<std::string> job(const std::string& input, const std::string& output,
                             const std::string& label = "3") {
  return {"--input", input, "--output", output, "--label", label, "--color", "#00FF00"};
}

platform::RasterImage readPng(const std::string& path) {
  std::optional<platform::RasterImage> picture =
      platform::decodePng(testing_support::readBytes(path));
  EXPECT_TRUE(picture) << path;
  return picture ? std::move(*picture) : testing_support::solidPicture(1, 1, 0, 0, 0, 0);
}

// Peak signal to noise of two pictures of one size, premultiplied, alpha counted as a channel.
double psnr(const platform::RasterImage& a, const platform::RasterImage& b) {
  if (a.width() != b.width() || a.height() != b.height()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.rgba().size(); i += 4)
    for (int c = 0; c < 4; ++c) {
      const auto value = [&](const platform::RasterImage& p) {
        const uint8_t* px = p.rgba().data() + i;
        return c == 3 ? px[3] : px[c] * px[3] / 255.0;
      };
      const double d = value(a) - value(b);
      sum += d * d;
    }
  const double mse = sum / double(a.rgba().size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::string base64(const std::vector<uint8_t>& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t n = uint32_t(bytes[i]) << 16 |
                       (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

std::string svg(const std::string& attributes, const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
         attributes + ">" + body + "</svg>\n";
}

// The hand-made documents of the kinds real icons are: shapes with gradients and opacity, a
// viewBox that starts below zero, a shape that is not square, an <svg> inside another, and a
// raster picture inside.
std::vector<std::pair<std::string, std::string>> handMadeDocuments() {
  const std::string shapes =
      "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
      "<stop offset=\"0\" stop-color=\"#1E88E5\"/><stop offset=\"1\" stop-color=\"#8E24AA\"/>"
      "</linearGradient></defs>"
      "<rect x=\"8\" y=\"8\" width=\"112\" height=\"112\" rx=\"24\" fill=\"url(#g)\"/>"
      "<circle cx=\"64\" cy=\"60\" r=\"30\" fill=\"#fff\" fill-opacity=\"0.7\"/>"
      "<path d=\"M30 100 L64 20 L98 100 Z\" fill=\"none\" stroke=\"#FFB300\" stroke-width=\"6\"/>";
  const std::vector<uint8_t> png = *platform::encodePng(
      testing_support::makePicture(24, 24,
                                   [](int x, int y, int, int) -> uint32_t {
                                     return (x / 6 + y / 6) % 2 ? 0xFF2040E0u : 0x80F0A020u;
                                   }),
      24, 24);
  return {
      {"shapes.svg", svg("width=\"128\" height=\"128\" viewBox=\"0 0 128 128\"", shapes)},
      {"offset.svg", svg("viewBox=\"-100 -100 200 200\"",
                         "<circle r=\"90\" fill=\"#E53935\"/><rect x=\"-100\" y=\"-100\" "
                         "width=\"60\" height=\"60\" fill=\"#43A047\"/>")},
      {"wide.svg", svg("width=\"200\" height=\"100\"",
                       "<rect width=\"200\" height=\"100\" fill=\"#FF9800\"/><circle cx=\"100\" "
                       "cy=\"50\" r=\"40\" fill=\"#1E88E5\"/>")},
      {"nested.svg", svg("viewBox=\"0 0 64 64\"",
                         "<svg x=\"16\" y=\"16\" width=\"32\" height=\"32\" viewBox=\"0 0 10 10\">"
                         "<circle cx=\"5\" cy=\"5\" r=\"5\" fill=\"#000\"/></svg>")},
      // Painting the root passes down, and a style sheet for every circle and path, as line-icon
      // sets write them: the badge must keep its own paint.
      {"styled.svg",
       svg("viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#202020\" stroke-width=\"2\"",
           "<style>circle{fill:#e00} path{stroke:#f00;stroke-width:3}</style>"
           "<circle cx=\"12\" cy=\"12\" r=\"10\"/><path d=\"M4 4L20 20\"/>")},
      {"raster.svg", svg("viewBox=\"0 0 48 48\"",
                         "<image x=\"12\" y=\"12\" width=\"24\" height=\"24\" "
                         "xlink:href=\"data:image/png;base64," +
                             base64(png) + "\"/>")},
  };
}

// The iconset pictures at 16, 32, 128 and 1024 px.
const std::pair<const char*, int> kCompared[] = {{"icon_16x16.png", 16},
                                                 {"icon_16x16@2x.png", 32},
                                                 {"icon_128x128.png", 128},
                                                 {"icon_512x512@2x.png", 1024}};

// librsvg's command-line renderer, found on PATH; empty when there is none.
std::string rsvgConvert() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string candidate = std::string(rest.substr(0, colon)) + "/rsvg-convert";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
  }
  return "";
}

// Our pictures of a document without a badge, each within 40 dB of rsvg-convert's at its size.
void expectAsRsvgConvertDraws(const std::string& document, TempDir& dir) {
  const ProcessResult result = badgewright(job(document, dir / "out.iconset", ""));
  ASSERT_EQ(result.status, 0) << result.err;
  for (const auto& [name, edge] : kCompared) {
    const std::string reference = dir / ("ref" + std::to_string(edge) + ".png");
    const ProcessResult converted =
        testing_support::run({rsvgConvert(), "-w", std::to_string(edge), "-h", std::to_string(edge),
                              "-o", reference, document});
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_GE(psnr(readPng(dir / ("out.iconset/" + std::string(name))), readPng(reference)), 40)
        << document << " at " << edge << " px";
  }
}

TEST(SvgInput, EverySizeIsDrawnFromTheVectorAsLibrsvgDrawsIt) {
  if (rsvgConvert().empty()) GTEST_SKIP() << "no rsvg-convert (Debian's librsvg2-bin)";
  for (const auto& [name, text] : handMadeDocuments()) {
    SCOPED_TRACE(name);
    TempDir dir;
    testing_support::writeText(dir / name, text);
    expectAsRsvgConvertDraws(dir / name, dir);
  }
}

TEST(SvgInput, RealIconsAreDrawnAsLibrsvgDrawsThem) {
  if (rsvgConvert().empty()) GTEST_SKIP() << "no rsvg-convert (Debian's librsvg2-bin)";
  const std::string folder = testing_support::sourceDir() + "/../shared/real-icons";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no real icons at " << folder;
  int files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.path().extension() != ".svg") continue;
    ++files;
    SCOPED_TRACE(e.path().string());
    TempDir dir;
    expectAsRsvgConvertDraws(e.path(), dir);
  }
  EXPECT_GT(files, 0);
}

TEST(SvgInput, AnSvgBaseServesEveryOutputWithTheBadge) {
  TempDir dir;
  testing_support::writeText(dir / "app.svg", handMadeDocuments()[0].second);
  for (const char* output : {"app.icns", "app.ico", "app.iconset"}) {
    const ProcessResult result = badgewright(job(dir / "app.svg", dir / output));
    EXPECT_EQ(result.status, 0) << output << ": " << result.err;
  }
  // The badge is drawn on the 1024 px picture.
  const platform::RasterImage large = readPng(dir / "app.iconset/icon_512x512@2x.png");
  const testing_support::Rgba disc = testing_support::pixelAt(large, 722, 532);
  EXPECT_EQ(disc.g, 255);
  EXPECT_EQ(disc.r, 0);
}

TEST(SvgInput, NothingOutsideTheFileIsRead) {
  TempDir dir;
  // A picture beside the document, named every way a reference can name it.
  testing_support::writeBytes(
      dir / "beside.png",
      *platform::encodePng(testing_support::solidPicture(8, 8, 255, 0, 0, 255), 8, 8));
  const std::string file = "file://" + dir / "beside.png";
  testing_support::writeText(
      dir / "refs.svg",
      svg("viewBox=\"0 0 40 10\"",
          "<image width=\"10\" height=\"10\" xlink:href=\"beside.png\"/>"
          "<image x=\"10\" width=\"10\" height=\"10\" href=\"" +
              dir / "beside.png" +
              "\"/>"
              "<image x=\"20\" width=\"10\" height=\"10\" href=\"" +
              file +
              "\"/>"
              "<image x=\"30\" width=\"10\" height=\"10\" href=\"http://127.0.0.1:9/x.png\"/>"));
  // An external entity naming a text file beside it, which the XML parser must not resolve: were
  // it read, the document would be whole.
  testing_support::writeText(dir / "words.txt", "words");
  testing_support::writeText(dir / "entity.svg",
                             "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY x SYSTEM \"file://" +
                                 dir / "words.txt" + "\">]>" +
                                 svg("viewBox=\"0 0 10 10\"", "<text>&x;</text>"));
  const ProcessResult refs = badgewright(job(dir / "refs.svg", dir / "refs.iconset", ""));
  ASSERT_EQ(refs.status, 0) << refs.err;
  const platform::RasterImage picture = readPng(dir / "refs.iconset/icon_512x512@2x.png");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(testing_support::pixelAt(picture, i * 256 + 128, 128).a, 0) << "reference " << i;
  const ProcessResult entity = badgewright(job(dir / "entity.svg", dir / "entity.icns"));
  EXPECT_EQ(entity.status, 3);
  EXPECT_NE(entity.err.find("Entity 'x' not defined"), std::string::npos) << entity.err;
}

TEST(SvgInput, BrokenOrUnreadableDocumentsAreRefusedWithTheReason) {
  TempDir dir;
  testing_support::writeText(dir / "cut.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect");
  testing_support::writeText(dir / "huge.svg",
                             svg("width=\"100000000\" height=\"100000000\"",
                                 "<circle cx=\"50000000\" cy=\"50000000\" r=\"50000000\"/>"));
  const ProcessResult cut = badgewright(job(dir / "cut.svg", dir / "out.icns"));
  EXPECT_EQ(cut.status, 3);
  EXPECT_EQ(
      cut.err.rfind("could not load input: " + dir / "cut.svg" + ": librsvg cannot read it", 0), 0u)
      << cut.err;
  EXPECT_FALSE(testing_support::exists(dir / "out.icns"));
  // Over the size limit: refused before librsvg sees it.
  std::string large = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1 1\"><!--";
  large.resize(33 << 20, ' ');
  testing_support::writeText(dir / "large.svg", large + "--></svg>");
  const ProcessResult tooLarge = badgewright(job(dir / "large.svg", dir / "out.icns"));
  EXPECT_EQ(tooLarge.status, 3);
  EXPECT_EQ(tooLarge.err, "could not load input: " + dir / "large.svg" +
                              ": larger than the 32 MiB an SVG may be\n");
  EXPECT_LT(tooLarge.peakKilobytes, kRefusedPeakKilobytes);
  // Parsed but not drawable: a million references, over librsvg's limit.
  std::string uses = "<defs><rect id=\"a0\" width=\"1\" height=\"1\"/>";
  for (int level = 1; level <= 6; ++level) {
    uses += "<g id=\"a" + std::to_string(level) + "\">";
    for (int i = 0; i < 10; ++i) uses += "<use href=\"#a" + std::to_string(level - 1) + "\"/>";
    uses += "</g>";
  }
  testing_support::writeText(dir / "uses.svg",
                             svg("viewBox=\"0 0 10 10\"", uses + "</defs><use href=\"#a6\"/>"));
  const ProcessResult undrawable = badgewright(job(dir / "uses.svg", dir / "out.icns"));
  EXPECT_EQ(undrawable.status, 3);
  EXPECT_EQ(undrawable.err, "could not load input: " + dir / "uses.svg" +
                                ": librsvg reads it but cannot draw it\n");
  // A declared size is only a shape: the pictures are drawn at the sizes wanted.
  const ProcessResult huge = badgewright(job(dir / "huge.svg", dir / "huge.icns"));
  EXPECT_EQ(huge.status, 0) << huge.err;
  EXPECT_LT(huge.peakKilobytes, kRefusedPeakKilobytes);
  // Without librsvg, an SVG is refused and says what is missing.
  testing_support::RunOptions withoutLibrsvg;
  withoutLibrsvg.env = {"BADGEWRIGHT_LIBRARY_SVG=" + dir / "no-librsvg.so"};
  const ProcessResult missing = badgewright(job(dir / "huge.svg", dir / "out.icns"), withoutLibrsvg,
                                            testing_support::seamedBadgewrightBinary());
  EXPECT_EQ(missing.status, 3);
  EXPECT_EQ(missing.err, "could not load input: " + dir / "huge.svg" +
                             ": SVG needs librsvg (librsvg-2.so.2, Debian's librsvg2-2), which is "
                             "not installed\n");
}

std::string readText(const std::string& path) {
  const std::vector<uint8_t> bytes = testing_support::readBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(SvgOutput, TheBadgeGoesInAsVectorsAndEveryOtherByteIsKept) {
  TempDir dir;
  const std::string original = handMadeDocuments()[0].second;
  testing_support::writeText(dir / "app.svg", original);
  ASSERT_EQ(badgewright(job(dir / "app.svg", dir / "app.svg")).status, 0);
  const std::string badged = readText(dir / "app.svg");
  const size_t end = original.rfind("</svg>");
  ASSERT_EQ(badged.substr(0, end), original.substr(0, end));
  ASSERT_TRUE(badged.ends_with(original.substr(end)));
  const std::string group = badged.substr(end, badged.size() - original.size());
  EXPECT_TRUE(group.starts_with("<g ")) << group;
  EXPECT_NE(group.find("id=\"badgewright-badge\""), std::string::npos);
  EXPECT_EQ(group.find("<text"), std::string::npos) << "the label needs no font";
  EXPECT_NE(group.find("<path d=\"M"), std::string::npos);
  // Again, with another label: our group is replaced; an empty label takes it out.
  ASSERT_EQ(badgewright(job(dir / "app.svg", dir / "again.svg", "12")).status, 0);
  ASSERT_EQ(badgewright(job(dir / "again.svg", dir / "again.svg")).status, 0);
  EXPECT_EQ(readText(dir / "again.svg"), badged);
  ASSERT_EQ(badgewright(job(dir / "again.svg", dir / "plain.svg", "")).status, 0);
  EXPECT_EQ(readText(dir / "plain.svg"), original);
  // An emoji has no outline: it goes in as a picture.
  ASSERT_EQ(badgewright(job(dir / "plain.svg", dir / "emoji.svg", "\xF0\x9F\x98\x80")).status, 0);
  EXPECT_NE(readText(dir / "emoji.svg").find("xlink:href=\"data:image/png;base64,"),
            std::string::npos);
  // At any scale of units.
  testing_support::writeText(dir / "vast.svg", svg("viewBox=\"0 0 1e7 1e7\"", "<rect/>"));
  ASSERT_EQ(badgewright(job(dir / "vast.svg", dir / "vast.svg", "\xF0\x9F\x98\x80")).status, 0);
  EXPECT_NE(readText(dir / "vast.svg").find("<image "), std::string::npos);
}

// In place, a well-formed document keeps every byte of its own, whatever its doctype's subset
// holds and however it is encoded: an apostrophe in a comment there once ran a quote into the
// document, and the badge replaced the user's shapes.
TEST(SvgOutput, EveryWellFormedDocumentIsBadgedInPlaceWithEveryByteKept) {
  const std::string body = "<g><rect width=\"&w;\" height=\"8\" fill=\"#f00\"/></g>";
  const std::string apostrophe =
      "<!DOCTYPE svg [\n  <!-- the user's icon -->\n  <!ENTITY w \"8\">\n]>\n" +
      svg("viewBox=\"0 0 8 8\"", body);
  const std::string text =
      "<!DOCTYPE svg [\n  <!-- the user's icon ] -->\n  <!ENTITY w \"8\">\n]>\n" +
      svg("viewBox=\"0 0 8 8\"", body);
  const auto utf16 = [](const std::string& ascii, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : ascii) out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
  };
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"an apostrophe in a comment of the subset", apostrophe},
      {"and a bracket", text},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + text},
      {"UTF-16LE", utf16(declaration + text, true)},
      {"UTF-16BE", utf16(declaration + text, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    testing_support::writeBytes(dir / "a.svg", {c.bytes.begin(), c.bytes.end()});
    const ProcessResult badged = badgewright(job(dir / "a.svg", dir / "a.svg"));
    EXPECT_EQ(badged.status, 0) << badged.err;
    const std::vector<uint8_t> bytes = testing_support::readBytes(dir / "a.svg");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], uint8_t(c.bytes[0])) << "the encoding is kept";
    const std::optional<std::string> was =
        platform::xmlTextAsUtf8({reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()});
    const std::optional<std::string> now = platform::xmlTextAsUtf8(bytes);
    ASSERT_TRUE(was && now);
    // Everything before the root's end tag, the group, then the end tag.
    const size_t end = was->rfind("</svg>");
    EXPECT_EQ(now->substr(0, end), was->substr(0, end));
    const std::string group = now->substr(end, now->size() - was->size());
    EXPECT_TRUE(group.starts_with("<g ") &&
                group.find("id=\"badgewright-badge\"") != std::string::npos)
        << group;
    EXPECT_TRUE(now->ends_with(was->substr(end)));
    // An empty label gives the very bytes back.
    ASSERT_EQ(badgewright(job(dir / "a.svg", dir / "a.svg", "")).status, 0);
    EXPECT_EQ(testing_support::readBytes(dir / "a.svg"),
              std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    // And it is drawn as a base like any other document.
    const ProcessResult icns = badgewright(job(dir / "a.svg", dir / "a.icns"));
    EXPECT_EQ(icns.status, 0) << icns.err;
  }
}

TEST(SvgOutput, OnlyAnSvgIsBadgedIntoAnSvgAndANonSquareOneSaysWhereTheBadgeWent) {
  TempDir dir;
  testing_support::writeText(dir / "wide.svg", handMadeDocuments()[2].second);
  const ProcessResult wide = badgewright(job(dir / "wide.svg", dir / "out.svg"));
  EXPECT_EQ(wide.status, 0);
  EXPECT_EQ(wide.err,
            "svg written: its viewBox is not square, so the badge sits in the bottom-right corner "
            "of the largest centred square\n");
  // 200 x 100: the square from x 50 to 150.
  EXPECT_NE(readText(dir / "out.svg").find("transform=\"translate(50 0)\""), std::string::npos);
  // Physical units as browsers take them, at 96 per inch: 10 mm is 37.795 units, the disc's
  // centre 0.705 of that.
  testing_support::writeText(dir / "mm.svg", svg("width=\"10mm\" height=\"10mm\"", "<rect/>"));
  ASSERT_EQ(badgewright(job(dir / "mm.svg", dir / "mm-out.svg")).status, 0);
  EXPECT_NE(readText(dir / "mm-out.svg").find("cx=\"26.646\""), std::string::npos);
  const std::string png = testing_support::sample("App.png");
  const ProcessResult fromPng = badgewright(job(png, dir / "png.svg"));
  EXPECT_EQ(fromPng.status, 3);
  EXPECT_EQ(fromPng.err, "could not load input: " + png +
                             ": an .svg output is drawn from an SVG input, and this is not one\n");
  EXPECT_FALSE(testing_support::exists(dir / "png.svg"));
  testing_support::writeText(dir / "empty.svg",
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                             "viewBox=\"0 0 10 10\"/>");
  const ProcessResult empty = badgewright(job(dir / "empty.svg", dir / "empty-out.svg"));
  EXPECT_EQ(empty.status, 3);
  EXPECT_NE(empty.err.find("its root element has no end tag"), std::string::npos) << empty.err;
}

// Renders a document at edge x edge with CairoSVG, a renderer that shares no code with librsvg.
bool cairoSvg(const std::string& document, int edge, const std::string& png) {
  const std::string script =
      "import sys, cairosvg\ncairosvg.svg2png(url=sys.argv[1], "
      "write_to=sys.argv[2], output_width=int(sys.argv[3]), "
      "output_height=int(sys.argv[3]))\n";
  return testing_support::run({PYTHON3, "-c", script, document, png, std::to_string(edge)})
             .status == 0;
}

bool haveCairoSvg() { return testing_support::run({PYTHON3, "-c", "import cairosvg"}).status == 0; }

// The pixels inside the badge's ring at an edge of `edge` pixels, as render::renderIcon places it.
double psnrInsideRing(const platform::RasterImage& a, const platform::RasterImage& b) {
  const double s = a.width(), d = s * 0.55, m = s * 0.02;
  const double cx = s - m - d / 2, cy = cx, r = d / 2 + std::max(s * 0.018, 1.5);
  std::vector<uint8_t> pa, pb;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) {
        const size_t i = (size_t(y) * a.width() + x) * 4;
        pa.insert(pa.end(), a.rgba().begin() + i, a.rgba().begin() + i + 4);
        pb.insert(pb.end(), b.rgba().begin() + i, b.rgba().begin() + i + 4);
      }
  const int n = int(pa.size() / 4);
  platform::PixelBuffer ba = platform::allocatePixels(n, 1), bb = platform::allocatePixels(n, 1);
  std::copy(pa.begin(), pa.end(), ba.get());
  std::copy(pb.begin(), pb.end(), bb.get());
  return psnr(platform::RasterImage(n, 1, std::move(ba)),
              platform::RasterImage(n, 1, std::move(bb)));
}

// The SVG output of a document drawn by two renderers shows the badge as the .icns entry of the
// same size shows it, from 128 px up (below, the raster ring keeps a width of at least 1.5 px,
// which no fixed vector width can).
void expectBadgeAsInTheIcns(const std::string& document, TempDir& dir) {
  ASSERT_EQ(badgewright(job(document, dir / "raster.iconset")).status, 0);
  const ProcessResult vector = badgewright(job(document, dir / "vector.svg"));
  ASSERT_EQ(vector.status, 0) << vector.err;
  for (const auto& [name, edge] :
       {std::pair{"icon_128x128.png", 128}, std::pair{"icon_256x256.png", 256},
        std::pair{"icon_512x512@2x.png", 1024}}) {
    const platform::RasterImage raster = readPng(dir / ("raster.iconset/" + std::string(name)));
    const std::string byRsvg = dir / ("rsvg" + std::to_string(edge) + ".png");
    ASSERT_EQ(testing_support::run({rsvgConvert(), "-w", std::to_string(edge), "-h",
                                    std::to_string(edge), "-o", byRsvg, dir / "vector.svg"})
                  .status,
              0);
    EXPECT_GE(psnrInsideRing(readPng(byRsvg), raster), 35) << "rsvg-convert at " << edge;
    const std::string byCairo = dir / ("cairo" + std::to_string(edge) + ".png");
    ASSERT_TRUE(cairoSvg(dir / "vector.svg", edge, byCairo));
    EXPECT_GE(psnrInsideRing(readPng(byCairo), raster), 35) << "CairoSVG at " << edge;
  }
}

TEST(SvgOutput, TwoRenderersShowTheBadgeAsTheIcnsShowsIt) {
  if (rsvgConvert().empty()) GTEST_SKIP() << "no rsvg-convert (Debian's librsvg2-bin)";
  if (!haveCairoSvg()) GTEST_SKIP() << "no CairoSVG (Debian's python3-cairosvg)";
  for (const auto& [name, text] : handMadeDocuments()) {
    if (name == "wide.svg") continue;
    SCOPED_TRACE(name);
    TempDir dir;
    testing_support::writeText(dir / name, text);
    expectBadgeAsInTheIcns(dir / name, dir);
  }
  const std::string folder = testing_support::sourceDir() + "/../shared/real-icons";
  if (!std::filesystem::is_directory(folder)) return;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.path().extension() != ".svg") continue;
    SCOPED_TRACE(e.path().string());
    TempDir dir;
    expectBadgeAsInTheIcns(e.path(), dir);
  }
}

// Each style's vector badge, drawn by both renderers at 1024 px, shows what the .icns entry of that
// size shows, wherever that entry's badge differs from the picture without one.
TEST(SvgOutput, TwoRenderersShowEveryStyleAsTheIcnsShowsIt) {
  if (rsvgConvert().empty()) GTEST_SKIP() << "no rsvg-convert (Debian's librsvg2-bin)";
  if (!haveCairoSvg()) GTEST_SKIP() << "no CairoSVG (Debian's python3-cairosvg)";
  const std::string document = testing_support::sample("App.svg");
  TempDir dir;
  ASSERT_EQ(badgewright(job(document, dir / "bare.iconset", "")).status, 0);
  const platform::RasterImage bare = readPng(dir / "bare.iconset/icon_512x512@2x.png");
  const std::vector<std::vector<std::string>> styles = {
      {"--style", "pill"},
      {"--style", "ribbon", "--position", "top-left"},
      {"--style", "banner", "--position", "top-right"},
      {"--style", "round", "--position", "bottom-left"}};
  for (const std::vector<std::string>& style : styles) {
    SCOPED_TRACE(style[1] + (style.size() > 2 ? " " + style[3] : ""));
    std::vector<std::string> raster = job(document, dir / "raster.iconset", "1.4.2");
    std::vector<std::string> vector = job(document, dir / "vector.svg", "1.4.2");
    raster.insert(raster.end(), style.begin(), style.end());
    vector.insert(vector.end(), style.begin(), style.end());
    ASSERT_EQ(badgewright(raster).status, 0);
    const ProcessResult run = badgewright(vector);
    ASSERT_EQ(run.status, 0) << run.err;
    const platform::RasterImage badged = readPng(dir / "raster.iconset/icon_512x512@2x.png");
    const std::string byRsvg = dir / "rsvg.png", byCairo = dir / "cairo.png";
    ASSERT_EQ(testing_support::run(
                  {rsvgConvert(), "-w", "1024", "-h", "1024", "-o", byRsvg, dir / "vector.svg"})
                  .status,
              0);
    ASSERT_TRUE(cairoSvg(dir / "vector.svg", 1024, byCairo));
    for (const std::string& drawn : {byRsvg, byCairo}) {
      const platform::RasterImage vectorPicture = readPng(drawn);
      ASSERT_EQ(vectorPicture.width(), 1024);
      // The badge's pixels: where the raster with it differs from the raster without.
      std::vector<uint8_t> pa, pb;
      for (size_t i = 0; i < badged.rgba().size(); i += 4)
        if (!std::equal(badged.rgba().begin() + i, badged.rgba().begin() + i + 4,
                        bare.rgba().begin() + i)) {
          pa.insert(pa.end(), badged.rgba().begin() + i, badged.rgba().begin() + i + 4);
          pb.insert(pb.end(), vectorPicture.rgba().begin() + i,
                    vectorPicture.rgba().begin() + i + 4);
        }
      ASSERT_GT(pa.size(), 4000u);  // a badge of some size was drawn
      const int n = int(pa.size() / 4);
      platform::PixelBuffer ba = platform::allocatePixels(n, 1),
                            bb = platform::allocatePixels(n, 1);
      std::copy(pa.begin(), pa.end(), ba.get());
      std::copy(pb.begin(), pb.end(), bb.get());
      EXPECT_GE(psnr(platform::RasterImage(n, 1, std::move(ba)),
                     platform::RasterImage(n, 1, std::move(bb))),
                30)
          << drawn;
    }
  }
}

}  // namespace
