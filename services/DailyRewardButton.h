#pragma once
// One day of the reward calendar, on its day button: what the day pays and the three graphics that
// show it (the day label, the kind and amount, the kind's icon).
#include "platform/core/SceneObject.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Graphics.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace backlot {

enum class _Reward { Cash = 0, Diamond = 1, Special = 2 };
enum class RewardDay { Day1 = 0, Day2, Day3, Day4, Day5, Day6, Day7 };

class DailyRewardButton : public engine::Component {
 public:
  _Reward _reward = _Reward::Cash;     // the kind paid on this day
  RewardDay rewardDay = RewardDay::Day1;  // the day label
  int rewardValue = 0;                 // the amount paid (cash or diamonds)
  engine::Ref<engine::Image> rewardIcon;  // shows the kind's icon; may be empty
  engine::Ref<engine::Text> rewardText;   // "Cash: 250"; may be empty
  engine::Ref<engine::Text> dayText;      // "Day 1"; may be empty

  // Bound to the button in the scene; the claim goes through DailyRewards.ClaimReward.
  void CollectReward() {}
  // Writes the day label, the kind and amount, and the kind's icon of the live calendar.
  void UpdateButtonUI();

  void OnStart() override { UpdateButtonUI(); }
  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot
