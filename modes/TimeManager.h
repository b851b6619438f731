#pragma once
// The stunt course's stopwatch: still until `startTimer`, then counting minutes and seconds of
// scaled game time (a pause holds it) into its two two-digit texts.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <string>

namespace engine {
class SceneObject;
class Text;
}  // namespace engine

namespace backlot {

class starFxController;

class TimeManager : public engine::Component {
 public:
  static engine::Ref<TimeManager> instance;  // the scene's stopwatch, published when it wakes

  engine::Ref<starFxController> starFx;    // the completion panel's star reveal
  engine::Ref<engine::SceneObject> TimerUI;  // the stopwatch display, hidden at the finish
  int32_t minuteCount = 0;                 // elapsed minutes, from 0, no cap
  int32_t secondCount = 0;                 // elapsed seconds within the minute, 0..59
  float milliCount = 0.0f;                 // elapsed tenths within the second; 9 of them make a second
  engine::Ref<engine::Text> minuteTxt;     // minutes, two digits at least
  engine::Ref<engine::Text> secondTxt;     // seconds, two digits
  bool StartTimer = false;                 // the stopwatch runs while set

  void startTimer();

  // A count as the display shows it: one "0" in front below 10 ("07", "42", "123").
  static std::string TwoDigits(int32_t value);

  void ListReferences(engine::ReferenceList& refs) override;
  void OnWake() override;
  void OnFrame() override;
  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot
