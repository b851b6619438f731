#pragma once
// The one strict reader of the designers' files (content/data/*.json). A file is read through
// ContentObject: every member is declared (a misspelt one is a fault, not a silent default), read
// with its type and its range, and every fault names the file, the entry and the member:
//   "parking.json: mission 3: member 'obstacels' is not a known member".
// Names the files give by string (an obstacle kind, a wheel style) become enumerations here, once.
//
// A new file format is a few calls:
//   ContentObject file(ParseContentFile(text, "stunts.json"), "stunts.json", {"comment", "courses"});
//   for (const ContentObject& c : file.Entries("courses", "course", {"name", "start"}, 1)) {
//     course.name = c.String("name");
//     course.start = c.Object("start", {"position", "yaw"}).Vec3("position", kWorldMetres);
//   }
#include "platform/math/Math.h"
#include "platform/storage/Json.h"

#include <fmt/format.h>

#include <cstddef>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace backlot::content {

// A fault in a content file; the message already says where.
struct ContentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An accepted range of a number, with its unit for messages ("m", "degrees", "kg"; may be empty).
struct Range {
  double min;
  double max;
  std::string_view unit = "";
};

// Ranges several files share.
inline constexpr Range kWorldMetres{-100000.0, 100000.0, "m"};  // a position in the world
inline constexpr Range kDegrees{-360.0, 360.0, "degrees"};     // a yaw about y

// One name of a kind, as the files write it.
template <typename E>
struct KindName {
  E kind;
  std::string_view name;
};

// The text of a file as JSON; throws ContentError "<file>: not valid JSON: ..." for a text that is
// not, and for an object that gives one member twice (the second would silently win).
engine::ordered_json ParseContentFile(std::string_view text, std::string_view file);

// One JSON object of a content file and where it is ("parking.json: mission 3: spot"). The object
// it reads must outlive it.
class ContentObject {
 public:
  // A fault unless `json` is an object; `known` lists every member it may hold.
  ContentObject(const engine::ordered_json& json, std::string where, std::initializer_list<std::string_view> known);

  const std::string& Where() const { return where_; }
  const engine::ordered_json& Json() const { return json_; }
  // The same object named otherwise in messages (e.g. with the entry's own name added).
  ContentObject Renamed(std::string where) const { return ContentObject(json_, std::move(where)); }

  [[noreturn]] void Fail(const std::string& why) const;
  [[noreturn]] void Fail(std::string_view member, const std::string& why) const;

  bool Has(std::string_view member) const;
  const engine::ordered_json& Get(std::string_view member) const;  // a fault when missing

  std::string String(std::string_view member) const;
  bool Bool(std::string_view member) const;
  float Number(std::string_view member, Range range) const;
  float Number(std::string_view member, Range range, float absent) const;  // optional member
  int Int(std::string_view member, int min, int max) const;
  // A list of exactly `count` numbers in `range` (a position, a size, four widths).
  std::vector<float> Numbers(std::string_view member, size_t count, Range range) const;
  engine::Vec3 Vec3(std::string_view member, Range range) const;

  // A kind named by a string of `names`: "member 'kind' must be one of car, wall (it is 'tree')".
  template <typename E>
  E Kind(std::string_view member, std::span<const KindName<E>> names) const {
    return Lookup(member, String(member), names);
  }
  // A list of kinds: "member 'spoilers' entry 1 names no known kind: 'fin' (lip, wing)".
  template <typename E>
  std::vector<E> Kinds(std::string_view member, std::span<const KindName<E>> names) const {
    std::vector<E> out;
    const auto& list = List(member);
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i].is_string()) Fail(member, fmt::format("entry {} must be a string", i));
      std::string name = list[i].template get<std::string>();
      for (const auto& n : names)
        if (n.name == name) {
          out.push_back(n.kind);
          break;
        }
      if (out.size() != i + 1) Fail(member, fmt::format("entry {} names no known kind: '{}' ({})", i, name, Choices(names)));
    }
    return out;
  }
  // An enumeration whose members are named by Name(E) (found by argument lookup), given by name
  // ("TCS") or by number; `count` is the number of members.
  template <typename E>
  E NamedEnum(std::string_view member, int count) const {
    const auto& v = Get(member);
    if (v.is_string()) {
      for (int i = 0; i < count; ++i)
        if (Name(static_cast<E>(i)) == v.template get<std::string>()) return static_cast<E>(i);
      Fail(member, fmt::format("names no member: '{}'", v.template get<std::string>()));
    }
    return static_cast<E>(Int(member, 0, count - 1));
  }

  // The member as a list; a fault for anything else (an object where a list is wanted).
  const engine::ordered_json& List(std::string_view member, size_t minCount = 0) const;
  // The member as an object named "<where>: <member>".
  ContentObject Object(std::string_view member, std::initializer_list<std::string_view> known) const;
  // Each entry of list `member` as an object named "<where>: <entry> <i>" ("mission 3").
  std::vector<ContentObject> Entries(std::string_view member, std::string_view entry,
                                     std::initializer_list<std::string_view> known, size_t minCount = 0) const;

 private:
  ContentObject(const engine::ordered_json& json, std::string where) : json_(json), where_(std::move(where)) {}

  template <typename E>
  static std::string Choices(std::span<const KindName<E>> names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + std::string(n.name);
    return s;
  }
  template <typename E>
  E Lookup(std::string_view member, const std::string& name, std::span<const KindName<E>> names) const {
    for (const auto& n : names)
      if (n.name == name) return n.kind;
    Fail(member, fmt::format("must be one of {} (it is '{}')", Choices(names), name));
  }

  const engine::ordered_json& json_;
  std::string where_;
};

}  // namespace backlot::content
