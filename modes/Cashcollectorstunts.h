#pragma once
// The cash collector: a trigger box on the player's car, the size of the car's body, that pays for
// every "Collect" pickup it enters, hides the pickup it paid for and shows the confetti for 3 s.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

#include <cstdint>

namespace engine {
class SceneObject;
}

namespace backlot {

class Cashcollectorstunts : public engine::Component {
 public:
  static constexpr int kPickupCash = 50;          // paid per pickup entered
  static constexpr double kConfettiSeconds = 3.0;  // game time the confetti shows after a pickup

  engine::Ref<engine::SceneObject> confetti;  // effect shown after a pickup; may be empty

  void ListReferences(engine::ReferenceList& refs) override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  static engine::Sequence HideConfetti(engine::Ref<engine::SceneObject> confetti);
  uint64_t confettiSequence_ = 0;
};

// Fits the scene's collector (the first Cashcollectorstunts, shown or not) to the spawned `car`: its
// object goes onto the car's body collider, tagged as the car is, with one trigger box exactly the
// body's box, so it meets what the body meets and no more; its confetti rides on the car and starts
// hidden. The collector hears only its own box: a car's other colliders touching a pickup pay
// nothing. Null, logged, when the scene has no collector or the car no body box.
Cashcollectorstunts* FitCashCollector(engine::SceneObject& car);

}  // namespace backlot
