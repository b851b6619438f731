/*
 * Measures the frame rate in windows of game time and moves the quality level one step at a time
 * towards a target band. OnFrame fills the window and Check judges it, changes the level if needed
 * and counts the level in use. After a change some frames are left out, so that the next window
 * measures the new level alone. Once enough time has been counted, measuring stops and the level
 * with the highest count is applied.
 */
#include "settings/AdaptiveQuality.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/render/Quality.h"

#include <utility>

namespace backlot {

namespace {
engine::Quality& GameQuality() { return engine::Eng().GetService<engine::Quality>(); }
}  // namespace

void SetUpLowestQualityLevels() {
  engine::Quality& quality = GameQuality();
  // Level 2 keeps only the coarsest detail step, level 0 the finest two.
  for (auto [level, lodCap] : {std::pair{2, 0}, std::pair{1, 1}, std::pair{0, 2}}) {
    // The level is selected before its cap is set, so each cap goes with its own level. Level 0
    // must stay last in the list, because the last one selected is the level the scene starts
    // with.
    quality.SetLevel(level, true);
    quality.SetMaximumLodLevel(lodCap);
  }
}

engine::Ref<AdaptiveQuality> AdaptiveQuality::instance;

void AdaptiveQuality::OnEnable() {
  instance = this;
  SetUpLowestQualityLevels();
}

void AdaptiveQuality::OnStart() {
  OK_To_Start_Counting = false;
  Current_Frames = 0;
  Current_Time = 0.0f;
  ItsTimeToSkipFrames_ToLetTheNewQualityApply = false;
  CurrentFramesSkiped_AfterTheQualityHasChanged = 0;
  // The waiting time counts towards settling. With a delay of 3 and a limit of 15, about 12
  // seconds of windows remain: some twelve checks of 1 second if none lands in the band.
  Total_Time = DelayBeforeStarting;
  Currently_CheckEvery = AtStart_CheckEvery;
  if (ShowDebugLog)
    if (engine::SceneObject* d = Debugger.Get()) d->Show();
  // A limit of 0 or less turns settling off, and the array of counts then stays empty.
  StayOnTheMostUsedQualitySettingsAfterTheTimeBelow = StayOnTheMostUsedQualitySettingsAfter > 0.0f;
  SaveHowManyTimesTheCurrentQualityWasUsed_Array.assign(
      StayOnTheMostUsedQualitySettingsAfterTheTimeBelow ? static_cast<size_t>(GameQuality().LevelCount()) : 0, 0);
  StartSequence(LetsCheckFPS(this, DelayBeforeStarting));
}

void AdaptiveQuality::StartQualityCheck() { StartSequence(LetsCheckFPS(this, DelayBeforeStarting)); }

// Takes a Ref because the component may be gone when the wait ends. Until the flag is set, OnFrame
// measures nothing.
engine::Sequence AdaptiveQuality::LetsCheckFPS(engine::Ref<AdaptiveQuality> self, double delay) {
  co_await engine::Wait(delay);
  if (AdaptiveQuality* q = self.Get()) q->OK_To_Start_Counting = true;
}

void AdaptiveQuality::OnFrame() {
  if (!OK_To_Start_Counting) return;
  if (ItsTimeToSkipFrames_ToLetTheNewQualityApply) {
    // The frames right after a change pay for it (new buffers, shadow maps): not measured.
    if (++CurrentFramesSkiped_AfterTheQualityHasChanged >= FramesToSkip_AfterTheQualityHasChanged) {
      ItsTimeToSkipFrames_ToLetTheNewQualityApply = false;
      CurrentFramesSkiped_AfterTheQualityHasChanged = 0;
    }
    return;
  }
  ++Current_Frames;
  Current_Time += engine::GameClock().Delta();  // game time: a paused game completes no window
  if (Current_Time >= Currently_CheckEvery) Check();
  // Total_Time grows only in Check, so the limit is reached at the end of a window and not in the
  // middle of one.
  if (StayOnTheMostUsedQualitySettingsAfterTheTimeBelow && Total_Time >= StayOnTheMostUsedQualitySettingsAfter) {
    OK_To_Start_Counting = false;
    StayOnTheMostUsedQualitySettings();
  }
}

void AdaptiveQuality::Check() {
  engine::Quality& quality = GameQuality();
  // For example, 18 frames in 1.0 second give 18, below the default minimum of 20, and the level
  // drops by one. 25 frames give 25, and the level stays.
  Current_FPS = static_cast<float>(Current_Frames) / Current_Time;
  Current_Quality = quality.Level();
  if (ShowDebugLog) engine::log::Info("Current FPS = {}", Current_FPS);
  if (Current_FPS < TargetFPS_min) {
    if (Current_Quality > 0) {
      quality.SetLevel(Current_Quality - 1, ApplyExpensiveQualityChanges);
      ItsTimeToSkipFrames_ToLetTheNewQualityApply = true;
      if (ShowDebugLog) engine::log::Info("Decreasing Quality Level from ({}) to ({})", Current_Quality, quality.Level());
    } else if (ShowDebugLog) {
      engine::log::Info("Currently in the lowest quality level ({})", Current_Quality);
    }
  } else if (Current_FPS > TargetFPS_max) {
    // Levels count from 0, so with six levels the highest is 5, and 5 + 1 < 6 stops the climb.
    if (Current_Quality + 1 < quality.LevelCount()) {
      quality.SetLevel(Current_Quality + 1, ApplyExpensiveQualityChanges);
      ItsTimeToSkipFrames_ToLetTheNewQualityApply = true;
      if (ShowDebugLog) engine::log::Info("Increasing Quality Level from ({}) to ({})", Current_Quality, quality.Level());
    } else if (ShowDebugLog) {
      engine::log::Info("Currently in the highest quality level ({})", Current_Quality);
    }
  } else {
    // Both limits count as inside the band. The window stays long from now on.
    if (ShowDebugLog)
      engine::log::Info("Between min and max fps: No changes to the current quality level ({})", Current_Quality);
    Currently_CheckEvery = Then_WhenItsStable_CheckEvery;
  }
  // Comes after the change, so a check that steps from level 3 to 2 adds to the count of level 2.
  SaveCurrentQualitySettings();
  Total_Time += Current_Time;
  Current_Frames = 0;
  Current_Time = 0.0f;
}

void AdaptiveQuality::SaveCurrentQualitySettings() {
  const int level = GameQuality().Level();  // after any change
  if (StayOnTheMostUsedQualitySettingsAfterTheTimeBelow && level >= 0 &&
      static_cast<size_t>(level) < SaveHowManyTimesTheCurrentQualityWasUsed_Array.size())
    ++SaveHowManyTimesTheCurrentQualityWasUsed_Array[static_cast<size_t>(level)];
  // Runs on every check, even when the level did not change. Levels 0 and 1 report low-end, level
  // 2 and above high-end.
  auto& link = engine::Eng().GetService<DeviceTierLink>();
  if (link.apply) link.apply(level > 1);
}

void AdaptiveQuality::StayOnTheMostUsedQualitySettings() {
  const auto& counts = SaveHowManyTimesTheCurrentQualityWasUsed_Array;
  int chosen = 0;
  // The strict comparison keeps the earlier index on a tie: counts of 2, 5 and 5 choose level 1.
  for (size_t i = 1; i < counts.size(); ++i)
    if (counts[i] > counts[static_cast<size_t>(chosen)]) chosen = static_cast<int>(i);  // ties: the lower level
  engine::Quality& quality = GameQuality();
  if (ShowDebugLog) engine::log::Info("The most used quality level is ({}).", chosen);
  // Skips SetLevel when the level is already right, which spares the expensive changes.
  if (quality.Level() != chosen) {
    if (ShowDebugLog) engine::log::Info("Changing quality level from ({}) to ({}).", quality.Level(), chosen);
    quality.SetLevel(chosen, ApplyExpensiveQualityChanges);
  } else if (ShowDebugLog) {
    engine::log::Info("And that's the current quality level.");
  }
}

void AdaptiveQuality::BindHandlers(engine::HandlerTable& table) {
  table.Add("StartQualityCheck", &AdaptiveQuality::StartQualityCheck);
}

void AdaptiveQuality::ListReferences(engine::ReferenceList& refs) { refs.Add("Debugger", Debugger); }

}  // namespace backlot
