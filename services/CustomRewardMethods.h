#pragma once
// The calendar's payout: adds the day being claimed to the wallet balance its kind names.
#include "platform/core/SceneObject.h"
#include "platform/core/Component.h"

#include <string>

namespace backlot {

class CustomRewardMethods : public engine::Component {
 public:
  std::string cashRewardID = "TotalCash";        // store key of the cash balance
  std::string diamondRewardID = "TotalDiamond";  // store key of the diamond balance
  std::string specialRewardID;                   // no balance: a special day pays nothing

  // Add the `rewardValue` of the calendar's current day (DailyRewards::instance) to the balance.
  // Nothing without a live calendar or a day button at its index.
  void GiveCashReward();
  void GiveDiamondReward();
  void GiveSpecialReward() {}

  void BindHandlers(engine::HandlerTable& table) override;

 private:
  void Pay(const std::string& key);
};

}  // namespace backlot
