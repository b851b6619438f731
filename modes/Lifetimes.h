#pragma once
// Objects that remove themselves: broken furniture and ragdolls.
//
// DestroyAfterTime: 5 s of game time after its object starts, the object is removed.
// AutoDestroy: every frame `time` grows by the frame time; on the first frame it exceeds
// `Time_To_Destroy` the object is removed.
#include "platform/core/Component.h"

namespace backlot {

class DestroyAfterTime : public engine::Component {
 public:
  static constexpr double kSeconds = 5.0;

  void OnStart() override;
};

class AutoDestroy : public engine::Component {
 public:
  float Time_To_Destroy = 0.5f;  // s
  float time = 0.0f;             // s elapsed

  void OnFrame() override;

 private:
  bool removed_ = false;
};

}  // namespace backlot
