#pragma once
// On a restart volume of the city (the harbour's water, the drop below every edge of the map):
// the player's car falling in starts the city again, in the same setup, through the loading panel.
// The interstitial is asked for after the load has begun, and the listener pause is lifted last,
// since the advert's request may pause every sound.
#include "platform/core/Component.h"

namespace backlot {

class RestartTrigger : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  bool restarting_ = false;  // the car's parts enter one after the other: the city restarts once
};

}  // namespace backlot
