/*
 * Converts an Android vector drawable's XML into SVG markup. vectorAsSvg and vectorSvgDocument
 * each build a Converter whose run reads the elements through elementsOf, checks the root <vector>
 * with its viewport, alpha and tint, writes an outer <svg> and an opacity group, and lets walk
 * take the rest in document order. Groups become transformed <g> elements, clip paths a <clipPath>
 * plus a clipped <g>, and paths a <path> whose fill and stroke come from paint, which resolves
 * colours through colorOf and the caller's ColorLookup or writes a gradient into <defs>. Anything
 * the conversion cannot reproduce ends it with an error built by unconverted, and element ids come
 * from the caller's prefix and a per-Converter counter.
 */
#include "android/vector_drawable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <vector>

#include "android/elements.h"
#include "android/numbers.h"
#include "android/resources.h"
#include "platform/codecs/markup.h"

namespace android {
namespace {

// Each refusal in this file carries this same domain and code, with `why` as the reason.
IconError unconverted(std::string why) { return IconError{"android", 10, std::move(why)}; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only space, tab, carriage return and newline are trimmed.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Android puts alpha first, and single digits are doubled by × 17: "#f0a" gives 255, 0, 170
// opaque, and "#80ff0000" gives red at 128/255. Any count of digits but 3, 4, 6 or 8, "#" alone
// included, gives nothing.
std::optional<Rgba> literalColor(std::string_view hex) {
  if (!hex.starts_with('#') || hex.size() > 9) return std::nullopt;
  hex.remove_prefix(1);
  std::vector<int> d;
  for (char c : hex) {
    if (hexDigit(c) < 0) return std::nullopt;
    d.push_back(hexDigit(c));
  }
  const auto pair = [&](size_t i) { return d[i] * 16 + d[i + 1]; };
  switch (d.size()) {
    case 3:
      return Rgba{d[0] * 17, d[1] * 17, d[2] * 17, 1};
    case 4:
      return Rgba{d[1] * 17, d[2] * 17, d[3] * 17, d[0] / 15.0};
    case 6:
      return Rgba{pair(0), pair(2), pair(4), 1};
    case 8:
      return Rgba{pair(2), pair(4), pair(6), pair(0) / 255.0};
    default:
      return std::nullopt;
  }
}

// Alpha is left out, since callers write it as an opacity; masking keeps each channel to two
// digits, so the seven characters and terminator fit.
std::string hexOf(const Rgba& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r & 0xFF, c.g & 0xFF, c.b & 0xFF);
  return text;
}

// The attributes of one start tag of the Android namespace, by name.
struct Attributes {
  std::string_view tag, prefix;
  // Looks the name up under the prefix this Attributes was built with.
  std::optional<std::string_view> operator()(std::string_view name) const {
    return androidAttribute(tag, prefix, name);
  }
  // A float attribute, `otherwise` when it is missing; an error when it is no number (a
  // reference to a dimension or an integer resource, which is not read here).
  Result<double> number(std::string_view name, double otherwise) const {
    const std::optional<std::string_view> text = (*this)(name);
    if (!text) return otherwise;
    const std::optional<double> v = numberOf(*text);
    if (!v)
      return unconverted("android:" + std::string(name) + "=\"" + std::string(*text) +
                         "\" is no number");
    return *v;
  }
};

// Android's command letters and how many numbers each takes.
int arity(char command) {
  // OR-ing 0x20 folds an ASCII capital to lower case, so absolute and relative forms share a
  // count; any other character gives -1.
  switch (command | 0x20) {
    case 'z':
      return 0;
    case 'h':
    case 'v':
      return 1;
    case 'm':
    case 'l':
    case 't':
      return 2;
    case 's':
    case 'q':
      return 4;
    case 'c':
      return 6;
    case 'a':
      return 7;
    default:
      return -1;
  }
}

bool isCommandStart(char c) {
  // 'e' and 'E' are excluded because they belong to an exponent, as in "1e-3", and must not end
  // the number text.
  return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && c != 'e' && c != 'E';
}

// The numbers after a command letter, split where Android splits them: at white space and
// commas, before a minus sign that does not follow an exponent, and before a second point.
std::optional<std::vector<double>> numbersOf(std::string_view text) {
  std::vector<double> out;
  size_t i = 0;
  // Traced on "10-5.5.5": the minus ends "10", the second point ends "-5.5", and ".5" is the rest,
  // giving 10, -5.5 and 0.5.
  while (i < text.size()) {
    size_t end = i;
    bool dot = false, exponent = false, startsNext = false;
    for (; end < text.size(); ++end) {
      const char c = text[end];
      const bool afterExponent = exponent;
      exponent = false;
      if (isSpace(c) || c == ',') break;
      // A minus starts a new number unless it is the token's first character or follows an
      // exponent letter.
      if (c == '-' && end != i && !afterExponent) {
        startsNext = true;
        break;
      }
      if (c == '.') {
        if (dot) {
          startsNext = true;
          break;
        }
        dot = true;
      }
      if (c == 'e' || c == 'E') exponent = true;
    }
    // Empty tokens from doubled separators are skipped; after a split at '-' or '.' reading
    // resumes at that character rather than past it.
    if (end > i) {
      const std::optional<double> v = numberOf(text.substr(i, end - i));
      if (!v) return std::nullopt;
      out.push_back(*v);
    }
    i = startsNext ? end : end + 1;
  }
  return out;
}

}  // namespace

// Each command letter is taken with the text up to the next letter, its numbers read by numbersOf
// and written back with single spaces: "l5,5z" gives "M0 0l5 5z".
std::optional<std::string> svgPathData(std::string_view pathData) {
  std::string out;
  bool first = true;
  size_t at = 0;
  while (at < pathData.size() && isSpace(pathData[at])) ++at;
  while (at < pathData.size()) {
    const char command = pathData[at];
    const int n = arity(command);
    // An unknown letter, or a number where a command should stand, makes the whole path fail.
    if (n < 0) return std::nullopt;
    size_t next = at + 1;
    while (next < pathData.size() && !isCommandStart(pathData[next])) ++next;
    // Android reads no numbers after a close, whatever stands there.
    std::vector<double> numbers;
    if (n > 0) {
      std::optional<std::vector<double>> read = numbersOf(pathData.substr(at + 1, next - at - 1));
      // The numbers must be a non-zero multiple of the arity: "L1 2 3 4" is two segments after one
      // letter, which SVG reads the same way, while "L1" or a bare "L" fails.
      if (!read || read->empty() || read->size() % size_t(n) != 0) return std::nullopt;
      numbers = std::move(*read);
    }
    // A path that starts with anything but a move starts at the origin, as Android's does.
    if (first && (command | 0x20) != 'm') out += "M0 0";
    first = false;
    out += command;
    for (size_t k = 0; k < numbers.size(); ++k) {
      if (k > 0) out += ' ';
      // An arc's fourth and fifth numbers are its flags, which SVG takes only as 0 or 1, so any
      // non-zero value is written as 1.
      const bool flag = (command | 0x20) == 'a' && (k % 7 == 3 || k % 7 == 4);
      out += flag ? (numbers[k] != 0 ? "1" : "0") : svgNumber(numbers[k]);
    }
    at = next;
  }
  // Text that is blank gives nothing.
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<Rgba> colorOf(std::string_view value, const ColorLookup& colors) {
  std::string current(trimmed(value));
  // At most 16 references are followed; a longer chain, a loop included, ends in the default Rgba
  // below.
  for (int followed = 0; followed <= 16; ++followed) {
    if (current.starts_with('#')) return literalColor(current);
    if (current.starts_with('?')) return Rgba{};  // a theme's, opaque (above)
    if (current == "@null") return Rgba{0, 0, 0, 0};
    // Checked before referencedType, which refuses another package's references; 15 is the length
    // of "@android:color/".
    if (current.starts_with("@android:color/")) {
      const std::string_view name = std::string_view(current).substr(15);
      if (name == "transparent") return Rgba{0, 0, 0, 0};
      if (name == "white") return Rgba{255, 255, 255, 1};
      return Rgba{};
    }
    const std::optional<std::string_view> type = referencedType(current);
    // Text that is no colour reference gives nothing, which callers turn into an error.
    if (!type || *type != "color") return std::nullopt;
    const std::optional<std::string> found =
        colors ? colors(*referencedName(current)) : std::nullopt;
    if (!found) return Rgba{};  // a colour state list, or none: opaque (above)
    // The found value may itself be a reference, followed on the next round.
    current = std::string(trimmed(*found));
  }
  return Rgba{};
}

namespace {

// What draws a path's fill or stroke: nothing, a colour, or a gradient defined by its id.
struct Paint {
  std::string value = "none";  // SVG's paint: "none", "#rrggbb" or "url(#id)"
  // The alpha attribute times the colour's own alpha, between 0 and 1.
  double opacity = 1;
};

// One vector's conversion: the SVG elements it writes, the ids it has used.
class Converter {
 public:
  // Keeps views of `text` and `ids` and a reference to `colors`, so all three must outlive the
  // Converter.
  Converter(std::string_view text, std::string_view ids, const ColorLookup& colors)
      : text_(text), ids_(ids), colors_(colors) {}

  // The vector's viewport, once run has read it.
  const Box& viewport() const { return viewport_; }

  // The <svg> element, placed over the viewport itself when placement.box is empty.
  Result<std::string> run(const VectorPlacement& placement) {
    // kMaxVectorBytes >> 10 is the limit in KiB for the message.
    if (text_.size() > kMaxVectorBytes)
      return unconverted("it is larger than the " + std::to_string(kMaxVectorBytes >> 10) +
                         " KiB a vector may be");
    // kMaxVectorElements caps how many elements are read.
    Result<std::vector<Element>> read = elementsOf(text_, kMaxVectorElements);
    if (!read.ok()) return unconverted(read.error().description);
    elements_ = std::move(read.value());
    const Element& root = elements_[0];
    if (root.name != "vector") return unconverted("it is a <" + std::string(root.name) + ">");
    prefix_ = androidPrefixOf(root.tag, placement.prefix);
    const Attributes vector{root.tag, prefix_};
    Result<double> width = vector.number("viewportWidth", 0),
                   height = vector.number("viewportHeight", 0);
    if (!width.ok()) return width.error();
    if (!height.ok()) return height.error();
    // The negated test also refuses a NaN dimension.
    if (!(width.value() > 0 && height.value() > 0))
      return unconverted("its viewport is not given a width and a height above 0");
    Result<double> alpha = vector.number("alpha", 1);
    if (!alpha.ok()) return alpha.error();
    if (Result<void> error = readTint(vector); !error.ok()) return error.error();

    // Set before the placement is chosen, so viewport() also serves vectorSvgDocument after run.
    viewport_ = {0, 0, width.value(), height.value()};
    const Box& box = placement.box.width > 0 ? placement.box : viewport_;
    // preserveAspectRatio "none" stretches the viewport onto the box, and overflow "hidden" clips
    // drawing to it.
    out_ = "<svg x=\"" + svgNumber(box.x) + "\" y=\"" + svgNumber(box.y) + "\" width=\"" +
           svgNumber(box.width) + "\" height=\"" + svgNumber(box.height) + "\" viewBox=\"0 0 " +
           svgNumber(width.value()) + " " + svgNumber(height.value()) +
           "\" preserveAspectRatio=\"none\" overflow=\"hidden\">";
    // A tint is drawn over the vector as a whole, so its alpha scales what the paths leave
    // together, not each path.
    const double opacity = std::clamp(alpha.value(), 0.0, 1.0) * (tint_ ? tint_->alpha : 1.0);
    out_ += "<g opacity=\"" + svgNumber(opacity) + "\">";
    if (Result<void> error = walk(); !error.ok()) return error.error();
    out_ += "</g></svg>";
    return std::move(out_);
  }

 private:
  // A group (or the vector) still open in the SVG, with the clip paths opened inside it.
  struct Frame {
    // The depth of the element that opened this frame; elements at that depth or shallower close
    // it.
    int depth;
    int clips = 0;
    // False only for the root frame, which writes no <g> of its own.
    bool group;
  };

  // No tint leaves tint_ empty; otherwise paint and gradient replace every colour's red, green and
  // blue with the tint's and keep their alpha.
  Result<void> readTint(const Attributes& vector) {
    const std::optional<std::string_view> tint = vector("tint");
    if (!tint) return {};
    tint_ = colorOf(*tint, colors_);
    if (!tint_) return unconverted("its tint " + std::string(*tint) + " is no colour");
    const std::string_view mode = vector("tintMode").value_or("src_in");
    // Both keep the vector's own alpha: src_in scales it by the tint's, src_atop does not.
    if (mode == "src_atop")
      tint_->alpha = 1;
    else if (mode != "src_in")
      return unconverted("its tint mode " + std::string(mode) + " draws the tint beyond its paths");
    return {};
  }

  void close(Frame& frame) {
    // Clip groups were opened inside the group's own <g>, so they close first.
    for (; frame.clips > 0; --frame.clips) out_ += "</g>";
    if (frame.group) out_ += "</g>";
  }

  // The elements after the root in document order, as Android's inflater takes them: groups,
  // paths and clip paths wherever they stand, other elements passed through, a group closed
  // where its element ends; an <aapt:attr> holds a path's gradient and is read with the path.
  Result<void> walk() {
    // The root frame stands for the vector and stays until the end.
    std::vector<Frame> open = {{0, 0, false}};
    size_t skipUntil = 0;
    for (size_t i = 1; i < elements_.size(); ++i) {
      const Element& e = elements_[i];
      // Elements inside an <aapt:attr> are skipped here because paint reads them with their path.
      if (e.start < skipUntil) continue;
      // Every frame whose element no longer encloses this one is closed, innermost first.
      while (open.size() > 1 && open.back().depth >= e.depth) {
        close(open.back());
        open.pop_back();
      }
      const Attributes attributes{e.tag, prefix_};
      // Each group and each clip path nests one more element in the SVG.
      int nesting = 0;
      for (const Frame& frame : open) nesting += frame.clips + (frame.group ? 1 : 0);
      if ((e.name == "group" || e.name == "clip-path") && nesting >= kMaxVectorGroupDepth)
        return unconverted("its groups and clip paths are nested more than " +
                           std::to_string(kMaxVectorGroupDepth) + " deep");
      if (e.name == "group") {
        Result<std::string> transform = groupTransform(attributes);
        if (!transform.ok()) return transform.error();
        out_ += transform.value().empty() ? "<g>" : "<g transform=\"" + transform.value() + "\">";
        open.push_back({e.depth, 0, true});
      } else if (e.name == "clip-path") {
        const std::optional<std::string_view> data = attributes("pathData");
        // A missing pathData gives an empty clip; data that is blank parses to nothing but is let
        // through as empty, and only non-blank data that fails is refused.
        std::optional<std::string> d = data ? svgPathData(*data) : std::string();
        if (!d && !trimmed(*data).empty())
          return unconverted("a clip path's data \"" + shortened(*data) + "\" does not parse");
        // Clip and gradient ids share one counter, and the ids_ prefix lets conversions with
        // different prefixes share a document without clashes.
        const std::string id = std::string(ids_) + "c" + std::to_string(nextId_++);
        out_ += "<clipPath id=\"" + id + "\"><path d=\"" + d.value_or("") +
                "\"/></clipPath><g clip-path=\"url(#" + id + ")\">";
        // The clip is counted on the innermost open frame, so it clips everything after it until
        // that group closes.
        ++open.back().clips;
      } else if (e.name == "path") {
        if (Result<void> error = path(i); !error.ok()) return error.error();
      } else if (e.name == "attr") {
        skipUntil = e.end;
      }
    }
    // The remaining frames close innermost first; the root frame's clip groups close last, and run
    // then closes the opacity group.
    while (open.size() > 1) {
      close(open.back());
      open.pop_back();
    }
    close(open.back());
    return {};
  }

  // Android's group matrix: about the pivot, scaled, then rotated, then moved by the translation.
  static Result<std::string> groupTransform(const Attributes& a) {
    double v[7];
    const char* names[] = {"translateX", "translateY", "pivotX", "pivotY",
                           "rotation",   "scaleX",     "scaleY"};
    for (int k = 0; k < 7; ++k) {
      // Scales default to 1, the rest to 0; an identity gives an empty string and a plain <g>.
      Result<double> read = a.number(names[k], k >= 5 ? 1 : 0);
      if (!read.ok()) return read.error();
      v[k] = read.value();
    }
    const auto [tx, ty, px, py, rotation, sx, sy] =
        std::tuple{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    std::string t;
    if (tx + px != 0 || ty + py != 0)
      t += "translate(" + svgNumber(tx + px) + " " + svgNumber(ty + py) + ")";
    if (rotation != 0) t += " rotate(" + svgNumber(rotation) + ")";
    if (sx != 1 || sy != 1) t += " scale(" + svgNumber(sx) + " " + svgNumber(sy) + ")";
    if (px != 0 || py != 0) t += " translate(" + svgNumber(-px) + " " + svgNumber(-py) + ")";
    // Trimming drops the leading space left when the first translate is absent.
    return std::string(trimmed(t));
  }

  static std::string shortened(std::string_view text) {
    // Keeps path data in messages to its first 40 characters plus "...".
    return text.size() > 40 ? std::string(text.substr(0, 40)) + "..." : std::string(text);
  }

  // The paint of a path's fill or stroke: its colour attribute, or a gradient in an
  // <aapt:attr> child of the path element `at`; its alpha attribute scales either.
  Result<Paint> paint(size_t at, std::string_view colorName, std::string_view alphaName) {
    const Attributes attributes{elements_[at].tag, prefix_};
    Result<double> alpha = attributes.number(alphaName, 1);
    if (!alpha.ok()) return alpha.error();
    Paint paint;
    paint.opacity = std::clamp(alpha.value(), 0.0, 1.0);
    // Only direct <aapt:attr> children of the path whose name is the colour attribute under the
    // vector's prefix count, and within one the first direct <gradient> child is used.
    for (size_t k = at + 1; k < elements_.size() && elements_[k].depth > elements_[at].depth; ++k) {
      const Element& attr = elements_[k];
      if (attr.depth != elements_[at].depth + 1 || attr.name != "attr") continue;
      std::optional<std::string_view> name;
      for (const platform::Attribute& a : platform::attributesOf(attr.tag))
        if (a.name == "name") name = a.value;
      if (name != prefix_ + std::string(colorName)) continue;
      for (size_t g = k + 1; g < elements_.size() && elements_[g].depth > attr.depth; ++g)
        if (elements_[g].depth == attr.depth + 1 && elements_[g].name == "gradient") {
          Result<std::string> id = gradient(g);
          if (!id.ok()) return id.error();
          // A gradient wins over the colour attribute; the alpha attribute still applies through
          // the opacity.
          paint.value = "url(#" + id.value() + ")";
          return paint;
        }
    }
    const std::optional<std::string_view> color = attributes(colorName);
    // No colour attribute leaves the paint "none".
    if (!color) return paint;
    std::optional<Rgba> rgba = colorOf(*color, colors_);
    if (!rgba)
      return unconverted("android:" + std::string(colorName) + "=\"" + std::string(*color) +
                         "\" is no colour");
    if (tint_) rgba->r = tint_->r, rgba->g = tint_->g, rgba->b = tint_->b;
    paint.value = hexOf(*rgba);
    // fillAlpha 0.5 with "#80ff0000" gives fill "#ff0000" at an opacity of 0.5 × 128/255, about
    // 0.251.
    paint.opacity *= rgba->alpha;
    return paint;
  }

  // Writes the gradient element `at` as an SVG gradient in the path's user space, as Android
  // places it; its id.
  Result<std::string> gradient(size_t at) {
    const Element& e = elements_[at];
    const Attributes a{e.tag, prefix_};
    const std::string_view type = a("type").value_or("linear");
    // Any other type, such as sweep, is refused.
    if (type != "linear" && type != "radial")
      return unconverted("a " + std::string(type) + " gradient");
    std::vector<std::pair<double, Rgba>> stops;
    for (size_t k = at + 1; k < elements_.size() && elements_[k].depth > e.depth; ++k) {
      // Only direct <item> children give stops, in document order, each offset clamped to 0..1; an
      // item without a colour is refused.
      if (elements_[k].depth != e.depth + 1 || elements_[k].name != "item") continue;
      const Attributes item{elements_[k].tag, prefix_};
      Result<double> offset = item.number("offset", 0);
      if (!offset.ok()) return offset.error();
      const std::optional<Rgba> color = colorOf(item("color").value_or(""), colors_);
      if (!color) return unconverted("a gradient's item has no colour");
      stops.emplace_back(std::clamp(offset.value(), 0.0, 1.0), *color);
    }
    if (stops.empty()) {
      // Without items: the start and end colours, and the centre colour half way when given.
      const char* names[] = {"startColor", "centerColor", "endColor"};
      const double offsets[] = {0, 0.5, 1};
      for (int k = 0; k < 3; ++k) {
        const std::optional<std::string_view> value = a(names[k]);
        if (!value) continue;
        const std::optional<Rgba> color = colorOf(*value, colors_);
        if (!color) return unconverted("a gradient's " + std::string(names[k]) + " is no colour");
        stops.emplace_back(offsets[k], *color);
      }
      // Only a start colour, for example, gives one stop and is refused.
      if (stops.size() < 2) return unconverted("a gradient without a start and an end colour");
    }
    double v[7];
    const char* names[] = {"startX",  "startY",  "endX",          "endY",
                           "centerX", "centerY", "gradientRadius"};
    // Every coordinate defaults to 0; userSpaceOnUse makes them coordinates of the path that uses
    // the gradient, under its groups' transforms.
    for (int k = 0; k < 7; ++k) {
      Result<double> read = a.number(names[k], 0);
      if (!read.ok()) return read.error();
      v[k] = read.value();
    }
    const std::string_view tile = a("tileMode").value_or("clamp");
    // "clamp" and any unknown mode become SVG's "pad", "mirror" becomes "reflect".
    const std::string spread = tile == "repeat" ? "repeat" : tile == "mirror" ? "reflect" : "pad";
    const std::string id = std::string(ids_) + "g" + std::to_string(nextId_++);
    std::string element;
    if (type == "linear") {
      element = "<linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" +
                svgNumber(v[0]) + "\" y1=\"" + svgNumber(v[1]) + "\" x2=\"" + svgNumber(v[2]) +
                "\" y2=\"" + svgNumber(v[3]) + "\" spreadMethod=\"" + spread + "\">";
    } else {
      if (!(v[6] > 0)) return unconverted("a radial gradient without a radius above 0");
      element = "<radialGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" cx=\"" +
                svgNumber(v[4]) + "\" cy=\"" + svgNumber(v[5]) + "\" r=\"" + svgNumber(v[6]) +
                "\" spreadMethod=\"" + spread + "\">";
    }
    for (auto& [offset, color] : stops) {
      // A tint recolours the stops as it does colours, keeping each stop's alpha as its
      // stop-opacity.
      if (tint_) color.r = tint_->r, color.g = tint_->g, color.b = tint_->b;
      element += "<stop offset=\"" + svgNumber(offset) + "\" stop-color=\"" + hexOf(color) +
                 "\" stop-opacity=\"" + svgNumber(color.alpha) + "\"/>";
    }
    element += type == "linear" ? "</linearGradient>" : "</radialGradient>";
    // The <defs> lands in out_ where the path is being written, just before the path that refers
    // to it.
    out_ += "<defs>" + element + "</defs>";
    return id;
  }

  Result<void> path(size_t at) {
    const Attributes a{elements_[at].tag, prefix_};
    const std::optional<std::string_view> data = a("pathData");
    // A path with no or blank data draws nothing and is no error.
    if (!data || trimmed(*data).empty()) return {};
    const std::optional<std::string> d = svgPathData(*data);
    if (!d) return unconverted("a path's data \"" + shortened(*data) + "\" does not parse");
    double trim[3];
    const char* names[] = {"trimPathStart", "trimPathEnd", "trimPathOffset"};
    for (int k = 0; k < 3; ++k) {
      Result<double> read = a.number(names[k], k == 1 ? 1 : 0);
      if (!read.ok()) return read.error();
      trim[k] = read.value();
    }
    // Only the untrimmed defaults, start 0, end 1 and offset 0, are converted.
    if (trim[0] != 0 || trim[1] != 1 || trim[2] != 0)
      return unconverted("a path trimmed by android:trimPathStart, trimPathEnd or trimPathOffset");
    Result<Paint> fill = paint(at, "fillColor", "fillAlpha");
    if (!fill.ok()) return fill.error();
    Result<Paint> stroke = paint(at, "strokeColor", "strokeAlpha");
    if (!stroke.ok()) return stroke.error();
    Result<double> width = a.number("strokeWidth", 0), miter = a.number("strokeMiterLimit", 4);
    if (!width.ok()) return width.error();
    if (!miter.ok()) return miter.error();
    std::string element = "<path d=\"" + *d + "\" fill=\"" + fill.value().value + "\"";
    // Fill opacity and fill rule are written only for a fill that draws.
    if (fill.value().value != "none") {
      if (fill.value().opacity != 1)
        element += " fill-opacity=\"" + svgNumber(fill.value().opacity) + "\"";
      if (a("fillType") == "evenOdd") element += " fill-rule=\"evenodd\"";
    }
    // The width defaults to 0, so a stroke colour without a width draws no stroke.
    if (stroke.value().value != "none" && width.value() > 0) {
      element += " stroke=\"" + stroke.value().value + "\" stroke-width=\"" +
                 svgNumber(width.value()) + "\"";
      if (stroke.value().opacity != 1)
        element += " stroke-opacity=\"" + svgNumber(stroke.value().opacity) + "\"";
      // Butt caps and miter joins are SVG's defaults too, so only other values are written.
      const std::string_view cap = a("strokeLineCap").value_or("butt");
      const std::string_view join = a("strokeLineJoin").value_or("miter");
      if (cap == "round" || cap == "square")
        element += " stroke-linecap=\"" + std::string(cap) + "\"";
      if (join == "round" || join == "bevel")
        element += " stroke-linejoin=\"" + std::string(join) + "\"";
      // A miter limit of 4 is the default in both, and one below 1 is left out.
      if (miter.value() != 4 && miter.value() >= 1)
        element += " stroke-miterlimit=\"" + svgNumber(miter.value()) + "\"";
    }
    out_ += element + "/>";
    return {};
  }

  Box viewport_;
  std::string_view text_, ids_;
  const ColorLookup& colors_;
  std::vector<Element> elements_;
  std::string prefix_, out_;
  std::optional<Rgba> tint_;
  // Counts ids per Converter, starting at 0.
  int nextId_ = 0;
};

}  // namespace

Result<std::string> vectorAsSvg(std::string_view text, const VectorPlacement& placement,
                                const ColorLookup& colors) {
  // Each call starts the id counter at 0, so ids differ between calls only through placement.ids.
  return Converter(text, placement.ids, colors).run(placement);
}

Result<std::string> vectorSvgDocument(std::string_view text, const ColorLookup& colors) {
  Converter converter(text, "v-", colors);
  // An empty placement puts the inner <svg> over the viewport itself, ids prefixed "v-"; it is
  // then wrapped in a standalone root sized to the viewport.
  Result<std::string> svg = converter.run({});
  if (!svg.ok()) return svg.error();
  const std::string width = svgNumber(converter.viewport().width),
                    height = svgNumber(converter.viewport().height);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
         "\" viewBox=\"0 0 " + width + " " + height + "\">" + svg.value() + "</svg>\n";
}

}  // namespace android
