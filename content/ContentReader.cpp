/*
 * Turns the text of a content file into JSON and hands out its members with type and range
 * checked, throwing ContentError at the first fault. ParseContentFile runs first; a ContentObject
 * then wraps the root, and Object and Entries wrap nested values, each extending the parent's
 * location text so that a message reads as a path. The typed readers go through Get, so a missing
 * member fails alike in them. Both Fail overloads throw, so the code after a check may rely on it.
 * Wrappers refer to the parsed JSON, which must stay alive while they are in use.
 */
#include "content/ContentReader.h"

#include <cmath>
#include <set>

namespace backlot::content {

using engine::ordered_json;

namespace {

// Thrown by the parse callback; turned into the file's message below.
struct TwiceGiven {
  std::string member;
};

}  // namespace

// The duplicate check has to run during the parse: the finished tree holds one value per name and
// no longer shows that a second was given.
ordered_json ParseContentFile(std::string_view text, std::string_view file) {
  // The members seen so far in each object still open: a member given twice is a fault.
  std::vector<std::set<std::string>> open;
  // One set per open object keeps levels apart: {"a": {"a": 1}} puts the two names in different
  // sets, while {"a": 1, "a": 2} fails on the second insert.
  auto watch = [&open](int, ordered_json::parse_event_t event, ordered_json& parsed) {
    switch (event) {
      case ordered_json::parse_event_t::object_start: open.emplace_back(); break;
      case ordered_json::parse_event_t::object_end:
        if (!open.empty()) open.pop_back();
        break;
      case ordered_json::parse_event_t::key:
        if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second) throw TwiceGiven{parsed.get<std::string>()};
        break;
      case ordered_json::parse_event_t::array_start:
      case ordered_json::parse_event_t::array_end:
      case ordered_json::parse_event_t::value: break;
    }
    // True keeps the parsed value; false would drop it from the result.
    return true;
  };
  // TwiceGiven does not derive from std::exception, so it needs its own handler.
  try {
    return ordered_json::parse(text.begin(), text.end(), watch);
  } catch (const TwiceGiven& twice) {
    throw ContentError(fmt::format("{}: not valid JSON: member '{}' is given twice in one object", file, twice.member));
  } catch (const std::exception& e) {
    throw ContentError(fmt::format("{}: not valid JSON: {}", file, e.what()));
  }
}

ContentObject::ContentObject(const ordered_json& json, std::string where, std::initializer_list<std::string_view> known)
    : json_(json), where_(std::move(where)) {
  // Comes before the loop, because it.key() is valid for objects only.
  if (!json_.is_object()) Fail(fmt::format("must be a JSON object, not {}", json_.type_name()));
  for (auto it = json_.begin(); it != json_.end(); ++it) {
    bool found = false;
    for (std::string_view k : known) found = found || k == it.key();
    if (!found) Fail(it.key(), "is not a known member");
  }
}

void ContentObject::Fail(const std::string& why) const { throw ContentError(where_ + ": " + why); }

void ContentObject::Fail(std::string_view member, const std::string& why) const {
  throw ContentError(fmt::format("{}: member '{}' {}", where_, member, why));
}

// A member written as null counts as present, so an optional number given as null is a fault, not
// the absent value.
bool ContentObject::Has(std::string_view member) const { return json_.contains(member); }

const ordered_json& ContentObject::Get(std::string_view member) const {
  auto it = json_.find(member);
  if (it == json_.end()) Fail(member, "is missing");
  return *it;
}

std::string ContentObject::String(std::string_view member) const {
  const auto& v = Get(member);
  if (!v.is_string()) Fail(member, "must be a string");
  return v.get<std::string>();
}

bool ContentObject::Bool(std::string_view member) const {
  const auto& v = Get(member);
  if (!v.is_boolean()) Fail(member, "must be true or false");
  return v.get<bool>();
}

namespace {

std::string Unit(Range range) { return range.unit.empty() ? "" : " " + std::string(range.unit); }

// Empty when `v` is a number inside `range`, else why not.
std::string CheckNumber(const ordered_json& v, Range range) {
  if (!v.is_number()) return "must be a number";
  const double d = v.get<double>();
  // Both bounds are allowed. NaN compares false with either bound, so it needs the isfinite test.
  if (!std::isfinite(d) || d < range.min || d > range.max)
    return fmt::format("must lie between {} and {}{} (it is {})", range.min, range.max, Unit(range), d);
  return {};
}

}  // namespace

float ContentObject::Number(std::string_view member, Range range) const {
  const auto& v = Get(member);
  if (std::string why = CheckNumber(v, range); !why.empty()) Fail(member, why);
  return v.get<float>();
}

float ContentObject::Number(std::string_view member, Range range, float absent) const {
  // `absent` is returned as it is, without a range check.
  return Has(member) ? Number(member, range) : absent;
}

int ContentObject::Int(std::string_view member, int min, int max) const {
  const auto& v = Get(member);
  // 3.0 is refused too: it parses as a floating-point number.
  if (!v.is_number_integer()) Fail(member, "must be a whole number");
  // An unsigned number too large for int64_t reads as negative here: still out of range.
  const bool tooLarge = v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(max);
  const auto i = v.get<int64_t>();
  if (tooLarge || i < min || i > max)
    Fail(member, fmt::format("must lie between {} and {} (it is {})", min, max, v.dump()));
  return static_cast<int>(i);
}

std::vector<float> ContentObject::Numbers(std::string_view member, size_t count, Range range) const {
  const auto& list = Get(member);
  if (!list.is_array() || list.size() != count)
    Fail(member, fmt::format("must be a list of {} numbers{}", count, range.unit.empty() ? "" : fmt::format(" ({})", range.unit)));
  std::vector<float> out;
  for (size_t i = 0; i < count; ++i) {
    if (std::string why = CheckNumber(list[i], range); !why.empty()) Fail(member, fmt::format("entry {} {}", i, why));
    out.push_back(list[i].get<float>());
  }
  return out;
}

engine::Vec3 ContentObject::Vec3(std::string_view member, Range range) const {
  // Numbers returns exactly three entries or throws, so the indexing needs no check.
  const std::vector<float> v = Numbers(member, 3, range);
  return {v[0], v[1], v[2]};
}

const ordered_json& ContentObject::List(std::string_view member, size_t minCount) const {
  const auto& v = Get(member);
  if (!v.is_array()) Fail(member, fmt::format("must be a list, not {}", v.type_name()));
  if (v.size() < minCount) Fail(member, fmt::format("must hold at least {} {}", minCount, minCount == 1 ? "entry" : "entries"));
  return v;
}

ContentObject ContentObject::Object(std::string_view member, std::initializer_list<std::string_view> known) const {
  return ContentObject(Get(member), fmt::format("{}: {}", where_, member), known);
}

std::vector<ContentObject> ContentObject::Entries(std::string_view member, std::string_view entry,
                                                  std::initializer_list<std::string_view> known, size_t minCount) const {
  const auto& list = List(member, minCount);
  std::vector<ContentObject> out;
  out.reserve(list.size());
  // With where_ "stunts.json" and entry "course", the first one is named "stunts.json: course 0".
  for (size_t i = 0; i < list.size(); ++i) out.emplace_back(list[i], fmt::format("{}: {} {}", where_, entry, i), known);
  return out;
}

}  // namespace backlot::content
