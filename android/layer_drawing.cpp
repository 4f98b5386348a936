/*
 * Draws one adaptive icon layer, named by a reference or given as an inline element, into an SVG
 * of a 108 by 108 square. A Drawing pops Work items off a stack. A reference becomes a colour
 * rectangle, an embedded PNG image, or its document pushed back as another item. An element is
 * split by elementsOf and handled by its root's name: vectors are converted by vectorAsSvg, while
 * insets, bitmaps and layer-list items push their child drawables with a narrowed or unchanged
 * box. All output is appended to one string, and the run fails past kMaxLayerDrawables items, on a
 * reference chain of kMaxReferenceChain, or once the SVG grows too large.
 */
#include "android/layer_drawing.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <optional>

#include "android/elements.h"
#include "android/numbers.h"
#include "android/resources.h"
#include "platform/codecs/svg.h"

namespace android {
namespace {

// The side of the layer in dp; the viewBox uses the same number, so every Box here is in dp.
constexpr double kLayerDp = 108;

IconError undrawn(std::string why) { return IconError{"android", 11, std::move(why)}; }

// A dimension in dp ("16dp", "24px" at the density drawn), or with `whole` given a fraction of
// it ("16%", as an <inset> takes one). Nothing for anything else, a reference to the app's
// dimensions among them, which are not read.
std::optional<double> dimension(std::string_view text, double pixelsPerDp,
                                std::optional<double> whole = std::nullopt) {
  struct Unit {
    std::string_view suffix;
    double dp;
  };
  // A dp of -1 marks a fraction of `whole`, and 0 marks pixels, which are divided by the density.
  // Any other value is dp per unit, 160 per inch. For example, "24px" at pixelsPerDp 2 gives 12,
  // "1in" gives 160, and "10%" of a whole of 108 gives 10.8.
  const Unit units[] = {{"%p", -1}, {"%", -1},   {"dip", 1},         {"dp", 1},         {"sp", 1},
                        {"px", 0},  {"in", 160}, {"mm", 160 / 25.4}, {"pt", 160.0 / 72}};
  for (const Unit& unit : units) {
    if (!text.ends_with(unit.suffix)) continue;
    const std::optional<double> v = numberOf(text.substr(0, text.size() - unit.suffix.size()));
    if (!v) return std::nullopt;
    // "%p" and "%" are both read as a percentage of `whole`; without a whole, as in itemBox, a
    // fraction gives nothing.
    if (unit.dp < 0) return whole ? std::optional<double>(*v / 100 * *whole) : std::nullopt;
    return unit.dp == 0 ? *v / pixelsPerDp : *v * unit.dp;
  }
  return std::nullopt;
}

// One drawable still to be drawn: a reference, or an element's text with the Android prefix
// where it stands; the box it is drawn into; the references followed to reach it.
struct Work {
  // These are views. `element` points into Drawing::documents_ or into an enclosing element's
  // text, so that text must outlive the Work.
  std::string_view reference, element;
  std::string prefix;
  Box box;
  // The number of references followed from the first drawable to this one; only a drawable
  // reference that resolves to a document adds one.
  int chain = 0;
};

class Drawing {
 public:
  Drawing(double pixelsPerDp, const LayerResources& resources)
      : pixelsPerDp_(pixelsPerDp), resources_(resources) {}

  // Depth first: the item pushed last is drawn next, so a child's whole subtree is appended before
  // the item pushed beneath it.
  Result<std::string> run(Work first) {
    std::vector<Work> pending = {std::move(first)};
    size_t drawn = 0;
    while (!pending.empty()) {
      Work work = std::move(pending.back());
      pending.pop_back();
      // Every item taken off the stack counts, including colours, references and items that draw
      // nothing.
      if (++drawn > kMaxLayerDrawables)
        return undrawn("it is drawn from more than " + std::to_string(kMaxLayerDrawables) +
                       " drawables");
      Result<void> done =
          work.reference.empty() ? element(work, pending) : reference(work, pending);
      if (!done.ok()) return done.error();
      // The size is checked after each item, so an oversized drawing stops without working through
      // the rest of the stack.
      if (Result<void> size = platform::svgSizeError(out_.size()); !size.ok()) return size.error();
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"108\" height=\"108\" "
           "viewBox=\"0 0 108 108\">" +
           out_ + "</svg>\n";
  }

 private:
  // Each channel is masked to one byte for the six hex digits, and the alpha goes into
  // fill-opacity; the hex buffer holds '#', six digits and the terminator.
  void rect(const Box& box, const Rgba& color) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", color.r & 0xFF, color.g & 0xFF, color.b & 0xFF);
    out_ += "<rect x=\"" + svgNumber(box.x) + "\" y=\"" + svgNumber(box.y) + "\" width=\"" +
            svgNumber(box.width) + "\" height=\"" + svgNumber(box.height) + "\" fill=\"" + hex +
            "\" fill-opacity=\"" + svgNumber(color.alpha) + "\"/>";
  }

  Result<void> reference(const Work& work, std::vector<Work>& pending) {
    const std::string_view ref = work.reference;
    // "@null" draws nothing and is no error.
    if (ref == "@null") return {};
    // A literal colour such as "#ff0000" and an @color reference both fill the whole box.
    if (ref.starts_with('#') || referencedType(ref) == "color") {
      const std::optional<Rgba> color = colorOf(ref, resources_.colors);
      if (!color) return undrawn(std::string(ref) + " is no colour");
      rect(work.box, *color);
      return {};
    }
    if (ref.starts_with('?')) return undrawn("the theme's drawable " + std::string(ref));
    const std::optional<std::string_view> type = referencedType(ref);
    // A reference without a type of this package's resources is refused.
    if (!type) return undrawn(std::string(ref) + ", a drawable of Android's or another package's");
    if (*type != "drawable" && *type != "mipmap")
      return undrawn(std::string(ref) + ", which names no drawable");
    // The limit is checked only where a drawable reference is followed; the document it resolves
    // to is pushed with chain + 1.
    if (work.chain >= kMaxReferenceChain)
      return undrawn("its drawables name one another in a chain of more than " +
                     std::to_string(kMaxReferenceChain) + " references");
    FoundDrawable found = resources_.drawable(ref);
    switch (found.kind) {
      case FoundDrawable::Kind::kDocument:
        // A deque keeps earlier strings in place as more are added, which the views held by
        // pending items rely on.
        documents_.push_back(std::move(found.text));
        pending.push_back({{}, documents_.back(), "", work.box, work.chain + 1});
        return {};
      case FoundDrawable::Kind::kPicture:
        out_ += "<image x=\"" + svgNumber(work.box.x) + "\" y=\"" + svgNumber(work.box.y) +
                "\" width=\"" + svgNumber(work.box.width) + "\" height=\"" +
                svgNumber(work.box.height) +
                "\" preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64," +
                platform::base64Of(found.png) + "\"/>";
        return {};
      case FoundDrawable::Kind::kNone:
        break;
    }
    // found.refused, when it is set, says why the drawable was found but cannot be used.
    return undrawn(found.refused.empty() ? std::string(ref) + " is not in this folder"
                                         : std::string(ref) + " is " + found.refused);
  }

  // The element's child drawable: its android:drawable (or `attribute`), else its first child
  // element, drawn into `box`.
  Result<void> child(const Work& work, const std::vector<Element>& elements, size_t at,
                     const std::string& prefix, const Box& box, std::vector<Work>& pending,
                     std::string_view attribute) {
    // An android:drawable (or `attribute`) takes precedence over any child element.
    if (const std::optional<std::string_view> ref =
            androidAttribute(elements[at].tag, prefix, attribute)) {
      pending.push_back({*ref, {}, "", box, work.chain});
      return {};
    }
    // The scan stops at the first element that is no deeper than `at`, which ends its subtree; the
    // first element one level deeper is its first child. Spans index work.element, so textOf reads
    // from it.
    for (size_t k = at + 1; k < elements.size() && elements[k].depth > elements[at].depth; ++k)
      if (elements[k].depth == elements[at].depth + 1) {
        pending.push_back({{}, textOf(work.element, elements[k]), prefix, box, work.chain});
        return {};
      }
    return undrawn("a <" + std::string(elements[at].name) + "> without a drawable");
  }

  Result<void> element(const Work& work, std::vector<Work>& pending) {
    Result<std::vector<Element>> read = elementsOf(work.element, kMaxVectorElements);
    if (!read.ok()) return undrawn(read.error().description);
    const std::vector<Element>& elements = read.value();
    // elementsOf fails on a document without elements, so index 0 always exists and is the root.
    const Element& root = elements[0];
    // When the root binds no prefix, the prefix of the enclosing document carries over.
    const std::string prefix = androidPrefixOf(root.tag, work.prefix);
    const auto attribute = [&](std::string_view name) {
      return androidAttribute(root.tag, prefix, name);
    };
    if (root.name == "vector") {
      Result<std::string> svg =
          vectorAsSvg(work.element, {work.box, work.prefix, "v" + std::to_string(vectors_++) + "-"},
                      resources_.colors);
      if (!svg.ok()) return undrawn("a vector: " + svg.error().description);
      out_ += svg.value();
      return {};
    }
    if (root.name == "color") {
      const std::optional<Rgba> color = colorOf(attribute("color").value_or(""), resources_.colors);
      if (!color) return undrawn("a <color> without a colour");
      rect(work.box, *color);
      return {};
    }
    if (root.name == "bitmap") {
      // Only an untinted bitmap that fills its box is drawn: its src is stretched over the whole
      // box.
      if (attribute("tint")) return undrawn("a tinted <bitmap>");
      const std::string_view gravity = attribute("gravity").value_or("fill");
      if (gravity != "fill") return undrawn("a <bitmap> placed by android:gravity");
      const std::optional<std::string_view> src = attribute("src");
      if (!src) return undrawn("a <bitmap> without android:src");
      pending.push_back({*src, {}, "", work.box, work.chain});
      return {};
    }
    if (root.name == "inset") {
      const Box& b = work.box;
      double inset[4] = {0, 0, 0, 0};  // left, top, right, bottom
      const char* names[] = {"insetLeft", "insetTop", "insetRight", "insetBottom"};
      // For each side, its own attribute wins over android:inset. Even k (left, right) takes a
      // percentage of the width, and odd k takes it of the height: insetLeft "10%" in a box 108
      // wide is 10.8.
      for (int k = 0; k < 4; ++k) {
        const std::optional<std::string_view> text =
            attribute(names[k]) ? attribute(names[k]) : attribute("inset");
        if (!text) continue;
        const std::optional<double> v = dimension(*text, pixelsPerDp_, k % 2 ? b.height : b.width);
        if (!v) return undrawn("an <inset> of " + std::string(*text));
        inset[k] = *v;
      }
      const Box inner{b.x + inset[0], b.y + inset[1], b.width - inset[0] - inset[2],
                      b.height - inset[1] - inset[3]};
      // An inset that leaves no room draws nothing and is not an error.
      if (inner.width <= 0 || inner.height <= 0) return {};  // drawn nowhere
      return child(work, elements, 0, prefix, inner, pending, "drawable");
    }
    if (root.name == "layer-list") {
      std::vector<Work> items;
      // Only <item> elements that are direct children of the list count; anything else is skipped.
      for (size_t k = 1; k < elements.size(); ++k) {
        if (elements[k].depth != 1 || elements[k].name != "item") continue;
        const std::string itemPrefix = androidPrefixOf(elements[k].tag, prefix);
        Result<Box> box = itemBox(elements[k].tag, itemPrefix, work.box);
        if (!box.ok()) return box.error();
        // An item left with no width or height is skipped rather than refused.
        if (box.value().width <= 0 || box.value().height <= 0) continue;
        std::vector<Work> one;
        // On success, child pushes exactly one Work into `one`, so front() is that item.
        if (Result<void> error = child(work, elements, k, itemPrefix, box.value(), one, "drawable");
            !error.ok())
          return error.error();
        items.push_back(std::move(one.front()));
      }
      // Drawn in order, the first item lowest: the last taken off the stack first.
      for (auto item = items.rbegin(); item != items.rend(); ++item) pending.push_back(*item);
      return {};
    }
    return undrawn("a <" + std::string(root.name) + "> drawable");
  }

  // The bounds of a <layer-list> item as Android's LayerDrawable gives them: the list's inset by
  // the item's left, top, right and bottom (start and end, left to right, before them), and
  // within that its width and height placed by its gravity, filling what either leaves unsaid.
  Result<Box> itemBox(std::string_view tag, const std::string& prefix, const Box& list) const {
    // A missing attribute gives an empty value and an unreadable one gives an error. No `whole` is
    // passed, so a percentage counts as unreadable.
    const auto dp = [&](std::string_view name) -> Result<std::optional<double>> {
      const std::optional<std::string_view> text = androidAttribute(tag, prefix, name);
      if (!text) return std::optional<double>();
      const std::optional<double> v = dimension(*text, pixelsPerDp_);
      if (!v)
        return undrawn("a <layer-list> item's android:" + std::string(name) + " of " +
                       std::string(*text));
      return v;
    };
    double edges[4];
    const char* names[][2] = {
        {"start", "left"}, {"top", "top"}, {"end", "right"}, {"bottom", "bottom"}};
    for (int k = 0; k < 4; ++k) {
      // start wins over left and end over right, and a side given by neither is 0: start "4dp"
      // with left "8dp" puts the left edge 4 dp in.
      Result<std::optional<double>> first = dp(names[k][0]), second = dp(names[k][1]);
      if (!first.ok()) return first.error();
      if (!second.ok()) return second.error();
      edges[k] = first.value().value_or(second.value().value_or(0));
    }
    Box box{list.x + edges[0], list.y + edges[1], list.width - edges[0] - edges[2],
            list.height - edges[1] - edges[3]};
    Result<std::optional<double>> width = dp("width"), height = dp("height");
    if (!width.ok()) return width.error();
    if (!height.ok()) return height.error();
    const std::string_view gravity = androidAttribute(tag, prefix, "gravity").value_or("");
    bool horizontal = false, vertical = false;
    char h = 'f', v = 'f';  // fill, start (left or top), end (right or bottom), centre
    // The gravity is split on '|'. A bar at the end or a doubled bar yields an empty token, which
    // matches no flag. For example, "center_vertical|left" gives h 's' and v 'c'.
    for (size_t at = 0; at <= gravity.size() && !gravity.empty();) {
      const size_t bar = std::min(gravity.find('|', at), gravity.size());
      const std::string_view token = gravity.substr(at, bar - at);
      at = bar + 1;
      // Each flag sets the placement on one axis or both; 0 leaves an axis as it is.
      static constexpr struct {
        std::string_view name;
        char h, v;
      } kFlags[] = {{"left", 's', 0},
                    {"start", 's', 0},
                    {"right", 'e', 0},
                    {"end", 'e', 0},
                    {"center_horizontal", 'c', 0},
                    {"fill_horizontal", 'f', 0},
                    {"top", 0, 's'},
                    {"bottom", 0, 'e'},
                    {"center_vertical", 0, 'c'},
                    {"fill_vertical", 0, 'f'},
                    {"center", 'c', 'c'},
                    {"fill", 'f', 'f'}};
      for (const auto& flag : kFlags)
        if (token == flag.name) {
          // A later flag on the same axis overrides an earlier one.
          if (flag.h) h = flag.h, horizontal = true;
          if (flag.v) v = flag.v, vertical = true;
        }
    }
    // Unsaid: a given size starts at the left or top, no size fills.
    if (!horizontal) h = width.value() ? 's' : 'f';
    if (!vertical) v = height.value() ? 's' : 'f';
    // With 'c', from 0, room 108 and size 48, the result is at 30 and length 48; with 'e' it is at
    // 60; with 'f' the size is ignored and the whole room is taken.
    const auto place = [](char how, double from, double room, std::optional<double> size,
                          double& at, double& length) -> bool {
      if (how == 'f') {
        at = from, length = room;
        return true;
      }
      if (!size) return false;  // at the drawable's own size, which is not known here
      length = *size;
      at = how == 's' ? from : how == 'e' ? from + room - *size : from + (room - *size) / 2;
      return true;
    };
    Box placed;
    if (!place(h, box.x, box.width, width.value(), placed.x, placed.width) ||
        !place(v, box.y, box.height, height.value(), placed.y, placed.height))
      return undrawn("a <layer-list> item placed by gravity at its drawable's own size");
    return placed;
  }

  double pixelsPerDp_;
  const LayerResources& resources_;
  std::deque<std::string> documents_;
  std::string out_;
  int vectors_ = 0;
};

}  // namespace

Result<std::string> layerSvg(std::string_view reference, double pixelsPerDp,
                             const LayerResources& resources) {
  // A referenced layer starts in the full 108-unit box, with no references followed yet.
  return Drawing(pixelsPerDp, resources).run({reference, {}, "", {0, 0, kLayerDp, kLayerDp}, 0});
}

Result<std::string> inlineLayerSvg(std::string_view element, std::string_view prefix,
                                   double pixelsPerDp, const LayerResources& resources) {
  // `prefix` stands for the Android prefix bound outside the inline element, for an element that
  // binds none of its own.
  return Drawing(pixelsPerDp, resources)
      .run({{}, element, std::string(prefix), {0, 0, kLayerDp, kLayerDp}, 0});
}

}  // namespace android
