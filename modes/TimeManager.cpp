#include "modes/TimeManager.h"

#include "modes/starFxController.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Engine.h"
#include "platform/ui/Graphics.h"

namespace backlot {

engine::Ref<TimeManager> TimeManager::instance;

namespace {
constexpr float kTenthsPerSecond = 10.0f;
// Nine tenths count a second. Sums of float frame times land a hair off a whole count (54 frames
// of 1/60 s add up to 8.99999), so the count is taken that hair early.
constexpr float kTenthsPerCount = 9.0f;
constexpr float kSumSlack = 1e-4f;
}  // namespace

void TimeManager::OnWake() { instance = this; }

void TimeManager::startTimer() { StartTimer = true; }

std::string TimeManager::TwoDigits(int32_t value) {
  return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

void TimeManager::OnFrame() {
  if (!StartTimer) return;
  milliCount += engine::GameClock().Delta() * kTenthsPerSecond;
  if (milliCount >= kTenthsPerCount - kSumSlack) {
    // The overshoot past nine tenths is dropped: a counted second lasts at least 0.9 s.
    secondCount += 1;
    milliCount = 0.0f;
  }
  if (secondCount > 59) {
    minuteCount += 1;
    secondCount = 0;
  }
  if (auto* t = secondTxt.Get()) t->text = TwoDigits(secondCount);
  if (auto* t = minuteTxt.Get()) t->text = TwoDigits(minuteCount);
}

void TimeManager::BindHandlers(engine::HandlerTable& table) { table.Add("startTimer", &TimeManager::startTimer); }

void TimeManager::ListReferences(engine::ReferenceList& refs) {
  refs.Add("starFx", starFx);
  refs.Add("TimerUI", TimerUI);
  refs.Add("minuteTxt", minuteTxt);
  refs.Add("secondTxt", secondTxt);
}

}  // namespace backlot
