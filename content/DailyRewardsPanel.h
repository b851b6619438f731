#pragma once
// The daily reward calendar's panel for a menu scene, and its designers' file
// (content/data/daily_rewards.json): the days in calendar order, each with its kind and amount.
#include "services/DailyRewardButton.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Scene;
class SceneObject;
}

namespace backlot::content {

struct DailyRewardDay {
  _Reward kind = _Reward::Cash;
  int amount = 0;
};

// Reads a calendar file (1 to 7 days); nothing and a line in `error` naming `file`, the day and
// the member for a refused one.
std::optional<std::vector<DailyRewardDay>> ParseDailyRewards(std::string_view json, std::string* error,
                                                             std::string_view file = "daily_rewards.json");
// The calendar in play: what UseDailyRewards gave, else the built-in file.
const std::vector<DailyRewardDay>& LoadedDailyRewards();
void UseDailyRewards(std::vector<DailyRewardDay> days);
std::string_view ShippedDailyRewardsJson();

// The icon pictures of the three kinds, registered (once per run) as "icon_cash", "icon_diamond"
// and "icon_gift".
void RegisterRewardIcons();

// Adds the reward calendar to a menu scene being built. Call it once, after the menu's own panels
// are under `canvas`, so the calendar's panel draws over them (the loading panel's canvas still
// draws over it).
//   canvas: the menu's root canvas (1920x1080 reference). It gets `rewardsCanvas` as its last
//     child: a full-screen dimmer and card holding `DailyRewardsTitle`, the day buttons
//     `rewardsButton_0`..`rewardsButton_<n-1>` (each with `dayText`, `rewardText`, `rewardIcon`),
//     `claimButton` (its caption `Caption`), `remainingTimeObject` with the countdown text `Timer`
//     (empty until a claim), and `CloseDailyRewards`.
//   topBar: the menu's top bar (any rectangle; a row lays the button out itself). It gets the
//     button `OpenDailyRewards` (260 x 120, at the bar's right end unless the bar lays it out).
// The scene gets the root object `DailyRewards` (the calendar with its `CustomRewardMethods` and
// the `ColorLerp_WithTime` fading the title and the claim caption): a root, so no screen change
// ever hides it and its checks and fades never stop. The days come from LoadedDailyRewards().
// Returns the calendar's object.
engine::SceneObject* AddDailyRewards(engine::SceneObject* canvas, engine::SceneObject* topBar);

// The developer scene "DailyRewardsTest": a stand-in menu (a canvas with a top bar and one
// panel, and the loading panel) with the calendar added, for playtests of the calendar alone.
void BuildDailyRewardsTest(engine::Scene& scene);
inline constexpr const char* kDailyRewardsTestScene = "DailyRewardsTest";

}  // namespace backlot::content
