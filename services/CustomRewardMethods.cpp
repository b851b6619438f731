/*
 * Pays out a calendar day by finding the day button at the calendar's current index and adding its
 * amount to a stored balance. It reads the index live, so a caller has to pay before moving the
 * calendar on to the next day.
 */
#include "services/CustomRewardMethods.h"

#include "platform/core/Handlers.h"
#include "platform/log/Log.h"
#include "platform/ui/Controls.h"
#include "services/DailyRewardButton.h"
#include "services/DailyRewards.h"
#include "shell/Wallet.h"

namespace backlot {

void CustomRewardMethods::GiveCashReward() { Pay(cashRewardID); }

void CustomRewardMethods::GiveDiamondReward() { Pay(diamondRewardID); }

void CustomRewardMethods::Pay(const std::string& key) {
  const DailyRewards* calendar = DailyRewards::instance.Get();
  if (!calendar || key.empty()) return;
  const int index = calendar->nextRewardIndex;
  // Rejects an index outside the list before the cast below, so a negative one can't become a huge
  // position.
  if (index < 0 || static_cast<size_t>(index) >= calendar->rewardsButton.size()) return;
  const engine::Button* button = calendar->rewardsButton[static_cast<size_t>(index)].Get();
  const DailyRewardButton* day = button ? button->Owner()->Get<DailyRewardButton>() : nullptr;
  if (!day) return;
  // The store's keys have a fixed maximum length, so a longer name is logged and nothing is paid.
  if (key.size() > keys::IntKey::kMaxName) {
    engine::log::Error("CustomRewardMethods: the key \"{}\" is too long for the store; nothing paid", key);
    return;
  }
  wallet::Add(keys::IntKey{key}, day->rewardValue);
}

void CustomRewardMethods::BindHandlers(engine::HandlerTable& table) {
  table.Add("GiveCashReward", &CustomRewardMethods::GiveCashReward);
  table.Add("GiveDiamondReward", &CustomRewardMethods::GiveDiamondReward);
  table.Add("GiveSpecialReward", &CustomRewardMethods::GiveSpecialReward);
}

}  // namespace backlot
