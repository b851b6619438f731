#pragma once
// The seven-day reward calendar: one reward per claim, the next one claimable 23 hours after the
// last claim. While a reward waits the panel opens by itself (again within a check after the
// player closes it); while none waits a countdown shows the time to the next one.
//
// The calendar's stored dates are written and read in the wall clock's one form
// (platform/core/WallClock.h). What the store holds is checked before use, and each fault is
// logged once and mended, paying nothing: a claim date that does not read back, or that lies
// after now (the clock was set back), counts as a claim made now; a next-reward date that is not
// the claim plus one day is rewritten from the claim; a day index outside the calendar goes back
// to the first day.
#include "platform/core/SceneObject.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Controls.h"
#include "platform/core/Sequence.h"
#include "platform/core/WallClock.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Button;
class SceneObject;
class Text;
}  // namespace engine

namespace backlot {

class CustomRewardMethods;

class DailyRewards : public engine::Component {
 public:
  static engine::Ref<DailyRewards> instance;  // the live calendar, published when it is enabled

  engine::Ref<engine::SceneObject> rewardsCanvas;        // the reward panel
  engine::Ref<engine::SceneObject> remainingTimeObject;  // the countdown group, shown while no reward waits
  engine::Ref<engine::SceneObject> claimButton;          // shown while a reward waits
  std::string iconCashSprite;                            // picture names of the three kinds' icons
  std::string iconDiamondSprite;
  std::string iconSpecialSprite;
  engine::Ref<CustomRewardMethods> rewardMethods;        // the payout; may be empty (nothing paid)
  std::vector<engine::Ref<engine::Button>> rewardsButton;  // the day buttons in calendar order
  engine::Ref<engine::Text> Timer;                       // the countdown label; may be empty
  std::string timecounter;                               // the countdown text "hh:mm:ss"
  double nextRewardDelay = 23;                           // hours from a claim to the next reward
  float checkForRewardDelay = 2;                         // seconds of game time between two checks
  int nextRewardIndex = 0;                               // the day paid next, an index into rewardsButton
  bool isRewardReady = false;                            // a reward waits
  double elapsedHours = 0;                               // hours since the last claim, at the last check
  engine::LocalTime NextRewardTime = 0;                  // the moment the countdown runs to

  void OpenDailyRewards();
  void CloseDailyRewards();
  // Pays the waiting reward, greys its day, moves on a day and starts the countdown. Nothing when
  // no reward waits (a second tap in the same frame).
  void ClaimReward();

  void OnEnable() override;
  void OnStart() override { Initialize(); }
  void OnFrame() override { ScheduleTime(); }
  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  void Initialize();
  static engine::Sequence CheckForRewards(engine::Ref<DailyRewards> self);
  void CheckOnce();
  void ActivateReward();
  void DeactivateReward();
  void UpdateRewardUI();
  void ScheduleTime();
  void TintDay(size_t index, bool ready);

  // The last claim as stored, mended when it is no date or lies after now; nothing when no claim
  // was ever made (missing or empty).
  std::optional<engine::LocalTime> ReadClaim();
  // Stores `now` as the claim and the claim plus one day as the next reward; the claim's moment.
  engine::LocalTime StoreClaim(engine::LocalTime now);
  // Reads the next reward's date, rewriting it from `claim` when it is not the claim plus one day.
  void ReadNextReward(std::optional<engine::LocalTime> claim);
};

// The countdown's text of a span of seconds: hours (of the day part), minutes and seconds, two
// digits each, no sign and no days ("01:00:00"); the span is cut to whole seconds toward zero.
std::string FormatCountdown(double seconds);

}  // namespace backlot
