#pragma once
// Adaptive quality: for the first seconds of a scene, measures the frame rate and steps the
// engine's quality level down below a target band and up above it, then settles on the level its
// checks found most often. Lowest_Quality_At_Start does only the set-up: the level-of-detail caps
// of the three lowest levels, and the scene at the lowest level.
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

#include <functional>
#include <vector>

namespace engine {
class SceneObject;
}

namespace backlot {

// Level-of-detail caps 0, 1 and 2 on quality levels 2, 1 and 0, each selected in turn (with its
// expensive changes); the engine is left at level 0.
void SetUpLowestQualityLevels();

// How every check reaches the city controller: `apply(highEnd)` gives the city controller, when
// one exists, the high-end (level above 1) or low-end device settings, and does nothing without
// one. Installed with the game's scenes; empty, the step is skipped.
class DeviceTierLink final : public engine::Service {
 public:
  explicit DeviceTierLink(engine::Engine&) {}
  std::function<void(bool highEnd)> apply;
};

class AdaptiveQuality : public engine::Component {
 public:
  static engine::Ref<AdaptiveQuality> instance;  // published when enabled

  engine::Ref<engine::SceneObject> Debugger;  // diagnostic readout, shown when ShowDebugLog
  bool ShowDebugLog = true;
  float TargetFPS_min = 20.0f;
  float TargetFPS_max = 30.0f;
  float DelayBeforeStarting = 3.0f;               // game seconds before measuring
  float AtStart_CheckEvery = 1.0f;                // window length until a check lands in the band
  float Then_WhenItsStable_CheckEvery = 3.0f;     // window length from then on
  float StayOnTheMostUsedQualitySettingsAfter = 15.0f;  // counted seconds; 0 or less: never settle
  bool ApplyExpensiveQualityChanges = true;
  float Current_FPS = 0.0f;  // the last measured rate

  // Measuring resumes DelayBeforeStarting seconds from now. Resets no counter.
  void StartQualityCheck();

  void OnEnable() override;
  void OnStart() override;
  void OnFrame() override;
  void BindHandlers(engine::HandlerTable& table) override;
  void ListReferences(engine::ReferenceList& refs) override;

 private:
  static engine::Sequence LetsCheckFPS(engine::Ref<AdaptiveQuality> self, double delay);
  void Check();
  void SaveCurrentQualitySettings();
  void StayOnTheMostUsedQualitySettings();

  bool StayOnTheMostUsedQualitySettingsAfterTheTimeBelow = false;
  std::vector<int> SaveHowManyTimesTheCurrentQualityWasUsed_Array;
  int Current_Frames = 0;
  float Current_Time = 0.0f;
  float Total_Time = 0.0f;
  bool OK_To_Start_Counting = false;
  float Currently_CheckEvery = 1.0f;
  int Current_Quality = 0;
  bool ItsTimeToSkipFrames_ToLetTheNewQualityApply = false;
  int CurrentFramesSkiped_AfterTheQualityHasChanged = 0;
  int FramesToSkip_AfterTheQualityHasChanged = 5;
};

class Lowest_Quality_At_Start : public engine::Component {
 public:
  void OnEnable() override { SetUpLowestQualityLevels(); }
};

}  // namespace backlot
