#pragma once
// The stunt courses file (content/data/stunts.json), read by the strict content reader: the
// courses in play order, each with its name and reward.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backlot::content {

struct StuntCourseLayout {
  std::string name;
  int cash = 0;
  int diamond = 0;
};

// Reads a course file; nothing and a line in `error` (naming `file`, the course and the member)
// for a refused one.
std::optional<std::vector<StuntCourseLayout>> ParseStuntCourses(std::string_view json, std::string* error,
                                                                std::string_view file = "stunts.json");

// The courses in play: the list UseStuntCourses gave (the game's start reads the content files,
// content/ContentFiles.h), else the built-in file.
const std::vector<StuntCourseLayout>& LoadedStuntCourses();
// Puts `courses` in play for every later scene build; a reference taken before stays valid.
void UseStuntCourses(std::vector<StuntCourseLayout> courses);
// The built-in text of content/data/stunts.json.
std::string_view ShippedStuntsJson();

}  // namespace backlot::content
