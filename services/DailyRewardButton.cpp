/*
 * Fills in the labels and icon of one calendar day from its own fields, taking the icon's name
 * from the live calendar.
 */
#include "services/DailyRewardButton.h"

#include "platform/core/Fields.h"
#include "platform/core/Handlers.h"
#include "platform/ui/Graphics.h"
#include "services/DailyRewards.h"

#include <string>

namespace backlot {

void DailyRewardButton::UpdateButtonUI() {
  static constexpr const char* kDays[] = {"Day 1", "Day 2", "Day 3", "Day 4", "Day 5", "Day 6", "Day 7"};
  const int day = static_cast<int>(rewardDay);
  // A day outside 0 to 6 leaves the label's text as it was instead of reading past the table.
  if (engine::Text* t = dayText.Get(); t && day >= 0 && day < 7) t->text = kDays[day];
  const DailyRewards* calendar = DailyRewards::instance.Get();
  std::string label, icon;
  switch (_reward) {
    case _Reward::Cash:
      label = "Cash: ";
      if (calendar) icon = calendar->iconCashSprite;
      break;
    case _Reward::Diamond:
      label = "Diamond: ";
      if (calendar) icon = calendar->iconDiamondSprite;
      break;
    case _Reward::Special:
      label = "Special: ";
      if (calendar) icon = calendar->iconSpecialSprite;
      break;
  }
  // The text needs no calendar: a diamond day worth 5 reads "Diamond: 5" even when none is live.
  if (engine::Text* t = rewardText.Get()) t->text = label + std::to_string(rewardValue);
  // Without a live calendar there is no icon name to use, so the sprite already on the image
  // stays.
  if (engine::Image* i = rewardIcon.Get(); i && calendar) i->sprite = icon;
}

void DailyRewardButton::ListReferences(engine::ReferenceList& refs) {
  refs.Add("rewardIcon", rewardIcon);
  refs.Add("rewardText", rewardText);
  refs.Add("dayText", dayText);
}

void DailyRewardButton::BindHandlers(engine::HandlerTable& table) {
  table.Add("CollectReward", &DailyRewardButton::CollectReward);
}

}  // namespace backlot
