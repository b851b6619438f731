#pragma once
// On a stunt course fail volume (a mesh trigger under a drop): the player's car falling in loses
// the run. The fail panel shows, the controls go, the car stops; the stopwatch runs on, and
// nothing is paid or stored. It fires once: its volume (every mesh of it) switches itself off.
#include "platform/core/Component.h"

namespace backlot {

class StuntsLevelFailed_Trigger : public engine::Component {
 public:
  // The player's car has fallen in this run.
  bool Fired() const { return fired_; }

  void OnTriggerEnter(engine::Collider& other) override;

 private:
  bool fired_ = false;
};

}  // namespace backlot
