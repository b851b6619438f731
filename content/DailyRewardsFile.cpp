/*
 * Turns the reward calendar's JSON into a checked list of days and keeps the list in play. Parsing
 * catches a ContentError and hands its text back through the error pointer, if one was given. The
 * first lookup with nothing installed parses the built-in file, and throws if that one is refused.
 * Installed calendars are appended, and the newest is the one read.
 */
#include "content/ContentReader.h"
#include "content/DailyRewardsPanel.h"

#include <fmt/format.h>

#include <list>

namespace backlot::content {

namespace {

constexpr int kMostReward = 1000000;
constexpr size_t kMostDays = 7;  // the day labels run from "Day 1" to "Day 7"

constexpr KindName<_Reward> kKinds[] = {{_Reward::Cash, "Cash"}, {_Reward::Diamond, "Diamond"}, {_Reward::Special, "Special"}};

// A list never moves its elements when it grows, so a reference from LoadedDailyRewards stays
// valid after a later UseDailyRewards.
std::list<std::vector<DailyRewardDay>>& InPlay() {
  static std::list<std::vector<DailyRewardDay>> kept;
  return kept;
}

}  // namespace

std::optional<std::vector<DailyRewardDay>> ParseDailyRewards(std::string_view json, std::string* error, std::string_view file) {
  try {
    const engine::ordered_json root = ParseContentFile(json, file);
    const ContentObject top(root, std::string(file), {"comment", "days"});
    std::vector<DailyRewardDay> out;
    for (const ContentObject& d : top.Entries("days", "day", {"kind", "amount"}, 1)) {
      DailyRewardDay day;
      day.kind = d.Kind<_Reward>("kind", kKinds);
      day.amount = d.Int("amount", 0, kMostReward);
      out.push_back(day);
    }
    if (out.size() > kMostDays) top.Fail("days", fmt::format("holds {} days; a calendar has at most {}", out.size(), kMostDays));
    return out;
  } catch (const ContentError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

const std::vector<DailyRewardDay>& LoadedDailyRewards() {
  auto& kept = InPlay();
  if (kept.empty()) {
    std::string error;
    auto parsed = ParseDailyRewards(ShippedDailyRewardsJson(), &error);
    if (!parsed) throw ContentError("the built-in " + error);
    kept.push_back(std::move(*parsed));
  }
  return kept.back();
}

void UseDailyRewards(std::vector<DailyRewardDay> days) { InPlay().push_back(std::move(days)); }

}  // namespace backlot::content
