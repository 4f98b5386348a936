#include "catalog/icon_json.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

namespace catalog {
namespace {

IconError invalid(const std::string& why) { return IconError{"catalog", 4, why}; }

// Counts the characters the parser has taken, so that its events can be placed in the text.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  CountingIterator(const char* at, size_t* taken) : at_(at), taken_(taken) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*taken_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  size_t* taken_;
};

struct Span {
  size_t begin, end;  // the element's text is [begin, end)
};

// Where the root's "groups" list and its elements lie. The parser reports a bracket or brace
// once it has taken that character and nothing after it, so each lies just before `taken`.
class GroupsLocator : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit GroupsLocator(const size_t* taken) : taken_(taken) {}

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool string(string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }
  bool start_object(std::size_t) override {
    if (nextIsGroups_) return fail("\"groups\" is not a list");
    if (inGroups_ && depth_ == kGroupsDepth) elements.push_back({*taken_ - 1, 0});
    ++depth_;
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ == 1 && name == "groups") {
      if (open) return fail("\"groups\" appears twice");
      nextIsGroups_ = true;
    }
    return true;
  }
  bool end_object() override {
    --depth_;
    if (inGroups_ && depth_ == kGroupsDepth) elements.back().end = *taken_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return fail("not a JSON object");
    if (inGroups_ && depth_ == kGroupsDepth) return fail("a group is not an object");
    if (nextIsGroups_) {
      nextIsGroups_ = false;
      inGroups_ = true;
      open = *taken_ - 1;
    }
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    if (inGroups_ && depth_ == kGroupsDepth - 1) {
      close = *taken_ - 1;
      inGroups_ = false;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return fail("not valid JSON");
  }

  std::optional<size_t> open, close;  // of the "groups" brackets
  std::vector<Span> elements;
  std::string error;

 private:
  // The groups list is a value of the root object, its elements one level further in.
  static constexpr int kGroupsDepth = 2;

  bool fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }
  bool scalar() {
    if (depth_ == 0) return fail("not a JSON object");
    if (nextIsGroups_) return fail("\"groups\" is not a list");
    if (inGroups_ && depth_ == kGroupsDepth) return fail("a group is not an object");
    return true;
  }

  const size_t* taken_;
  int depth_ = 0;
  bool nextIsGroups_ = false, inGroups_ = false;
};

// The member of an object, or nothing when it is no object or has no such key.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

bool isFalse(const nlohmann::json* value) { return value && value->is_boolean() && !*value; }

// The asset of a group of ours: everything badgeGroup writes but the opacities (which count for
// nothing with shadow and translucency off) and the layer's name, in any spacing and key order;
// keys it does not write, which Icon Composer may add on saving, do not matter.
std::optional<std::string> ourAsset(const nlohmann::json& group) {
  const nlohmann::json* name = member(group, "name");
  if (!name || !name->is_string() || name->get_ref<const std::string&>() != kBadgeGroupName)
    return std::nullopt;
  const nlohmann::json* shadow = member(group, "shadow");
  const nlohmann::json* kind = shadow ? member(*shadow, "kind") : nullptr;
  const nlohmann::json* translucency = member(group, "translucency");
  if (!kind || *kind != "none" || !isFalse(member(group, "specular")) || !translucency ||
      !isFalse(member(*translucency, "enabled")))
    return std::nullopt;
  const nlohmann::json* layers = member(group, "layers");
  if (!layers || !layers->is_array() || layers->size() != 1) return std::nullopt;
  const nlohmann::json& layer = layers->front();
  const nlohmann::json* image = member(layer, "image-name");
  if (!image || !image->is_string() || !isBadgeAssetName(image->get_ref<const std::string&>()) ||
      !isFalse(member(layer, "glass")))
    return std::nullopt;
  return image->get<std::string>();
}

std::string badgeGroup(const std::string& assetName) {
  const std::string name = nlohmann::json(std::string(kBadgeGroupName)).dump();
  return "{\n"
         "      \"layers\" : [\n"
         "        {\n"
         "          \"glass\" : false,\n"
         "          \"image-name\" : " +
         nlohmann::json(assetName).dump() +
         ",\n"
         "          \"name\" : " +
         name +
         "\n"
         "        }\n"
         "      ],\n"
         "      \"name\" : " +
         name +
         ",\n"
         "      \"shadow\" : {\n"
         "        \"kind\" : \"none\",\n"
         "        \"opacity\" : 0.5\n"
         "      },\n"
         "      \"specular\" : false,\n"
         "      \"translucency\" : {\n"
         "        \"enabled\" : false,\n"
         "        \"value\" : 0.5\n"
         "      }\n"
         "    }";
}

}  // namespace

bool isBadgeAssetName(std::string_view name) {
  constexpr std::string_view stem = "badgewright-badge", extension = ".png";
  if (!name.starts_with(stem) || !name.ends_with(extension)) return false;
  name = name.substr(stem.size(), name.size() - stem.size() - extension.size());
  if (name.empty()) return true;
  if (name.size() < 2 || name[0] != '-' || name[1] == '0' || name == "-1") return false;
  return std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Result<RebadgedJson> rebadgeIconJson(std::string_view text, const std::string& assetName) {
  if (!assetName.empty() && !isBadgeAssetName(assetName))
    return invalid("not a name for the badge's picture: " + assetName);
  size_t taken = 0;
  GroupsLocator locator(&taken);
  const bool parsed =
      nlohmann::json::sax_parse(CountingIterator(text.data(), &taken),
                                CountingIterator(text.data() + text.size(), &taken), &locator);
  if (!parsed) return invalid(locator.error.empty() ? "not valid JSON" : locator.error);
  // The parser passes over a byte order mark; it stays in the text.
  const size_t root = text.find_first_not_of(" \t\r\n", text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
  if (root == std::string_view::npos || text[root] != '{') return invalid("not a JSON object");
  if (!locator.open || !locator.close) return invalid("no \"groups\" list");
  const size_t open = *locator.open, close = *locator.close;
  const std::vector<Span>& elements = locator.elements;
  // The parser's places must be the brackets and braces themselves.
  bool placed = text[open] == '[' && text[close] == ']';
  for (const Span& e : elements)
    placed = placed && e.end > e.begin && text[e.begin] == '{' && text[e.end - 1] == '}';
  if (!placed) return invalid("could not place the groups in the text");

  RebadgedJson out;
  std::vector<bool> ours(elements.size(), false);
  for (size_t i = 0; i < elements.size(); ++i) {
    const nlohmann::json group = nlohmann::json::parse(
        text.substr(elements[i].begin, elements[i].end - elements[i].begin), nullptr, false);
    const std::optional<std::string> asset = ourAsset(group);
    ours[i] = asset.has_value();
    if (asset && std::find(out.removedAssets.begin(), out.removedAssets.end(), *asset) ==
                     out.removedAssets.end())
      out.removedAssets.push_back(*asset);
  }
  // Nothing to remove or insert: the text as it was, however the list is spaced.
  if (assetName.empty() && std::find(ours.begin(), ours.end(), true) == ours.end()) {
    out.text = text;
    return out;
  }
  // Each removed element takes the separator after it, or, after the last kept one, the one
  // before it; with none kept, the space before the closing bracket stays. So removing what an
  // insertion added gives the text as it was.
  std::optional<size_t> lastKept;
  for (size_t i = 0; i < elements.size(); ++i)
    if (!ours[i]) lastKept = i;
  std::string interior;
  if (!lastKept) {
    const size_t from = elements.empty() ? open + 1 : elements.back().end;
    interior = text.substr(from, close - from);
  } else {
    size_t at = open + 1;
    for (size_t i = 0; i < *lastKept; ++i) {
      if (!ours[i]) continue;
      interior.append(text.substr(at, elements[i].begin - at));
      at = elements[i + 1].begin;
    }
    interior.append(text.substr(at, elements[*lastKept].end - at));
    interior.append(text.substr(elements.back().end, close - elements.back().end));
  }
  // The new group goes before the first kept one with the same space before it, or into a list
  // of none before the space that stays, so that the removal above takes it out again exactly.
  if (!assetName.empty()) {
    const std::string lead = lastKept ? interior.substr(0, interior.find('{')) : "\n    ";
    interior.insert(0, lead + badgeGroup(assetName) + (lastKept ? "," : ""));
  }
  out.text.append(text.substr(0, open + 1));
  out.text.append(interior);
  out.text.append(text.substr(close));
  return out;
}

}  // namespace catalog
