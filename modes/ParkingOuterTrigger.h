#pragma once
// On a parking spot's box trigger volume: the player's car entering starts the fill, leaving
// stops it and puts the guide arrow back.
#include "platform/core/Component.h"

namespace backlot {

class ParkingOuterTrigger : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
};

}  // namespace backlot
