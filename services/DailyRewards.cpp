/*
 * Runs the daily reward calendar from two stored dates and a stored day index. Initialize repairs
 * the stored values, then starts a repeating check that compares the time since the last claim
 * with the delay and switches the controls between ready and waiting. A claim stores the new
 * dates, pays through the reward methods and moves the index on. The stored claim date decides
 * readiness, while the next-reward date drives just the countdown text.
 */
#include "services/DailyRewards.h"

#include "platform/core/Fields.h"
#include "platform/core/Handlers.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "services/CustomRewardMethods.h"
#include "services/DailyRewardButton.h"
#include "shell/PrefKeys.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

namespace backlot {

engine::Ref<DailyRewards> DailyRewards::instance;

// Drops fractions and the sign, and wraps the hours at 24: 3661.9 gives "01:01:01", -5 gives
// "00:00:05" and 90000 (25 hours) gives "01:00:00". A value that isn't finite counts as zero,
// because casting it to an integer would be undefined.
std::string FormatCountdown(double seconds) {
  if (!std::isfinite(seconds)) seconds = 0;
  const int64_t total = std::llabs(static_cast<int64_t>(std::trunc(seconds)));
  return fmt::format("{:02}:{:02}:{:02}", total / 3600 % 24, total / 60 % 60, total % 60);
}

void DailyRewards::OnEnable() { instance = this; }

void DailyRewards::OpenDailyRewards() {
  if (engine::SceneObject* panel = rewardsCanvas.Get()) panel->Show();
}

void DailyRewards::CloseDailyRewards() {
  if (engine::SceneObject* panel = rewardsCanvas.Get()) panel->Hide();
}

// The claim is read first because that may rewrite both stored dates, and the next-reward date is
// then checked against it.
void DailyRewards::Initialize() {
  const std::optional<engine::LocalTime> claim = ReadClaim();
  ReadNextReward(claim);
  auto& prefs = engine::Prefs();
  nextRewardIndex = prefs.Get(keys::Next_Reward_Index);
  const int days = static_cast<int>(rewardsButton.size());
  // With no day buttons there is no range to check against, so the stored index is kept as it is.
  if (days > 0 && (nextRewardIndex < 0 || nextRewardIndex >= days)) {
    engine::log::Error("\"Next_Reward_Index\" {} is not a day (0 to {}); back to day 1", nextRewardIndex, days - 1);
    nextRewardIndex = 0;
    prefs.Set(keys::Next_Reward_Index, 0);
  }
  if (!claim) isRewardReady = true;
  // Ends a check loop left from an earlier call, so that repeated calls don't leave several
  // running side by side.
  StopAllSequences();
  StartSequence(CheckForRewards(this));
  UpdateRewardUI();
}

// Holds the calendar through a Ref and looks it up again after each wait, so the loop ends by
// itself once the component is gone.
engine::Sequence DailyRewards::CheckForRewards(engine::Ref<DailyRewards> self) {
  while (DailyRewards* d = self.Get()) {
    d->CheckOnce();
    co_await engine::Wait(d->checkForRewardDelay);
  }
}

// Reads the claim from the store on each pass, so a new claim counts from the next check without
// any message to the loop.
void DailyRewards::CheckOnce() {
  if (const std::optional<engine::LocalTime> claim = ReadClaim()) {
    // Times differ in seconds, so 90000 becomes 25 hours. The delay is in hours too, but the
    // countdown's date is fixed at one day in StoreClaim; the two agree when the delay is 24.
    elapsedHours = (engine::Wall().Now() - *claim) / 3600.0;
    if (elapsedHours >= nextRewardDelay) ActivateReward();
    else DeactivateReward();
  } else {
    ActivateReward();
  }
}

// Runs on each check that finds a reward waiting, not just on the change to ready, so anything
// added here must bear being repeated.
void DailyRewards::ActivateReward() {
  isRewardReady = true;
  UpdateRewardUI();
  if (engine::SceneObject* o = remainingTimeObject.Get()) o->Hide();
  if (engine::SceneObject* o = claimButton.Get()) o->Show();
  OpenDailyRewards();
}

void DailyRewards::DeactivateReward() {
  isRewardReady = false;
  UpdateRewardUI();
  if (engine::SceneObject* o = remainingTimeObject.Get()) o->Show();
  if (engine::SceneObject* o = claimButton.Get()) o->Hide();
}

void DailyRewards::TintDay(size_t index, bool ready) {
  engine::Button* button = rewardsButton[index].Get();
  if (!button) return;
  button->interactable = ready;
  const engine::Color tint = ready ? button->normalColor : button->disabledColor;
  if (const DailyRewardButton* day = button->Owner()->Get<DailyRewardButton>()) {
    if (auto* g = day->rewardIcon.Get()) g->color = tint;
    if (auto* g = day->rewardText.Get()) g->color = tint;
    if (auto* g = day->dayText.Get()) g->color = tint;
  }
}

// At most one day is lit: the one at the current index, and just while its reward is ready.
void DailyRewards::UpdateRewardUI() {
  for (size_t i = 0; i < rewardsButton.size(); ++i)
    TintDay(i, static_cast<int>(i) == nextRewardIndex && isRewardReady);
}

// Uses the date held in memory, so Initialize or a claim must have set it before this runs. The
// stored text only tells whether there is a date to count towards.
void DailyRewards::ScheduleTime() {
  if (engine::Prefs().Get(keys::NextReward_Datetime).empty()) return;
  timecounter = FormatCountdown(NextRewardTime - engine::Wall().Now());
  if (engine::Text* t = Timer.Get()) t->text = "Next Reward: " + timecounter;
}

void DailyRewards::ClaimReward() {
  // The flag is cleared at the end of a claim, so a second press before the next reward pays
  // nothing.
  if (!isRewardReady) return;
  const size_t days = rewardsButton.size();
  if (nextRewardIndex < 0 || static_cast<size_t>(nextRewardIndex) >= days) return;  // no day to pay
  StoreClaim(engine::Wall().Now());
  const size_t today = static_cast<size_t>(nextRewardIndex);
  TintDay(today, false);
  const engine::Button* button = rewardsButton[today].Get();
  const DailyRewardButton* day = button ? button->Owner()->Get<DailyRewardButton>() : nullptr;
  // Payment must come before the index moves, because the reward methods look up the amount at
  // nextRewardIndex. A special day matches neither branch, yet still counts as claimed.
  if (CustomRewardMethods* pay = rewardMethods.Get(); pay && day) {
    if (day->_reward == _Reward::Cash) pay->GiveCashReward();
    else if (day->_reward == _Reward::Diamond) pay->GiveDiamondReward();
  }
  // Wraps after the last day: with seven buttons, index 6 goes to 0. The range check above also
  // rules out an empty list, which would make this a division by zero.
  nextRewardIndex = static_cast<int>((today + 1) % days);
  engine::Prefs().Set(keys::Next_Reward_Index, nextRewardIndex);
  // Repaints with the new index and hides the claim button at once, without waiting for the next
  // check.
  DeactivateReward();
}

// Returns nothing only when no claim is stored. An unreadable date, or one later than the clock,
// is replaced by the current time, so reading can write to the store and start the wait over.
std::optional<engine::LocalTime> DailyRewards::ReadClaim() {
  auto& prefs = engine::Prefs();
  const std::string text = prefs.Get(keys::Reward_Claim_Datetime);
  if (text.empty()) return std::nullopt;
  const engine::LocalTime now = engine::Wall().Now();
  const std::optional<engine::LocalTime> claim = engine::ParseDateTime(text);
  if (!claim) {
    engine::log::Error("\"Reward_Claim_Datetime\" holds \"{}\", not a date; counting from now", text);
    return StoreClaim(now);
  }
  if (*claim > now) {
    engine::log::Error("\"Reward_Claim_Datetime\" \"{}\" is later than now ({}); counting from now", text,
                       engine::FormatDateTime(now));
    return StoreClaim(now);
  }
  return claim;
}

// Stores the claim and the date one day after it. Both values are read back from their own text,
// so those in memory match what a later run will parse, including any precision the format drops.
engine::LocalTime DailyRewards::StoreClaim(engine::LocalTime now) {
  auto& prefs = engine::Prefs();
  const std::string claimText = engine::FormatDateTime(now);
  prefs.Set(keys::Reward_Claim_Datetime, claimText);
  const engine::LocalTime claim = *engine::ParseDateTime(claimText);
  const std::string nextText = engine::FormatDateTime(claim + engine::kSecondsPerDay);
  prefs.Set(keys::NextReward_Datetime, nextText);
  NextRewardTime = *engine::ParseDateTime(nextText);
  return claim;
}

// Brings the next-reward date into line with the claim. The claim wins: a missing, unreadable or
// differing date is rewritten as claim plus one day.
void DailyRewards::ReadNextReward(std::optional<engine::LocalTime> claim) {
  auto& prefs = engine::Prefs();
  const std::string text = prefs.Get(keys::NextReward_Datetime);
  const std::optional<engine::LocalTime> next = engine::ParseDateTime(text);
  if (!claim) {
    // Nothing was claimed: a readable date still drives the countdown, an unreadable one goes.
    if (next) NextRewardTime = *next;
    else if (!text.empty()) {
      engine::log::Error("\"NextReward_Datetime\" holds \"{}\", not a date, and nothing was claimed; cleared", text);
      prefs.Set(keys::NextReward_Datetime, "");
    }
    return;
  }
  const engine::LocalTime due = *claim + engine::kSecondsPerDay;
  // An exact comparison works because StoreClaim derived this date from the claim as parsed back
  // from its text.
  if (next && *next == due) {
    NextRewardTime = *next;
    return;
  }
  const std::string rewritten = engine::FormatDateTime(due);
  engine::log::Error("\"NextReward_Datetime\" holds \"{}\", not the claim plus one day; rewritten from the claim as \"{}\"",
                     text, rewritten);
  prefs.Set(keys::NextReward_Datetime, rewritten);
  NextRewardTime = due;
}

void DailyRewards::ListReferences(engine::ReferenceList& refs) {
  refs.Add("rewardsCanvas", rewardsCanvas);
  refs.Add("remainingTimeObject", remainingTimeObject);
  refs.Add("claimButton", claimButton);
  refs.Add("rewardMethods", rewardMethods);
  refs.Add("rewardsButton", rewardsButton);
  refs.Add("Timer", Timer);
}

void DailyRewards::BindHandlers(engine::HandlerTable& table) {
  table.Add("OpenDailyRewards", &DailyRewards::OpenDailyRewards);
  table.Add("CloseDailyRewards", &DailyRewards::CloseDailyRewards);
  table.Add("ClaimReward", &DailyRewards::ClaimReward);
}

}  // namespace backlot
