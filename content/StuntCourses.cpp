#include "content/StuntCourses.h"

#include "content/ContentReader.h"

#include <list>

namespace backlot::content {

namespace {

constexpr int kMostReward = 1000000;

StuntCourseLayout ReadCourse(const ContentObject& c) {
  StuntCourseLayout l;
  l.name = c.String("name");
  const ContentObject reward = c.Object("reward", {"cash", "diamond"});
  l.cash = reward.Int("cash", 0, kMostReward);
  l.diamond = reward.Int("diamond", 0, kMostReward);
  return l;
}

std::list<std::vector<StuntCourseLayout>>& InPlay() {
  static std::list<std::vector<StuntCourseLayout>> kept;
  return kept;
}

}  // namespace

std::optional<std::vector<StuntCourseLayout>> ParseStuntCourses(std::string_view json, std::string* error,
                                                                std::string_view file) {
  try {
    const engine::ordered_json root = ParseContentFile(json, file);
    const ContentObject top(root, std::string(file), {"comment", "courses"});
    std::vector<StuntCourseLayout> out;
    for (const ContentObject& c : top.Entries("courses", "course", {"name", "reward"}, 1)) out.push_back(ReadCourse(c));
    return out;
  } catch (const ContentError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

const std::vector<StuntCourseLayout>& LoadedStuntCourses() {
  auto& kept = InPlay();
  if (kept.empty()) {
    std::string error;
    auto parsed = ParseStuntCourses(ShippedStuntsJson(), &error);
    if (!parsed) throw ContentError("the built-in " + error);
    kept.push_back(std::move(*parsed));
  }
  return kept.back();
}

void UseStuntCourses(std::vector<StuntCourseLayout> courses) { InPlay().push_back(std::move(courses)); }

}  // namespace backlot::content
