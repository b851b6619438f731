#pragma once
// On a carrying platform's trigger volume (on the deck of a moving floor): the player's car that
// drives in becomes a child of the platform and rides along; when one of its colliders leaves,
// the car goes back to the top level of the scene.
//
// The car keeps its own dynamic body, so the hierarchy alone must not move it: the floor that
// carries the platform moves through MoveCarrier, which keeps the riding car's body where physics
// left it and gives it the deck's change of speed instead. The car then moves with the deck once,
// as if it stood in the deck's own frame, whatever the grip of its tyres.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <vector>

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace backlot {

class MovingPlatform : public engine::Component {
 public:
  // The car riding on this platform (a child of it), or nullptr.
  engine::SceneObject* Carried() const;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
  // Hidden with a car on it, it first puts the car back at the top level where it stands, so the
  // car drives on rather than vanishing with the platform.
  void OnDisable() override;

 private:
  engine::Ref<engine::SceneObject> car_;  // the car parented here on its last enter
};

// Moves `carrier` (an object with a kinematic body) to `position` for the coming physics step. The
// cars riding the given platforms keep their world pose (the move does not drag their bodies) and
// take on `speedChange`, the change of the carrier's velocity in m/s since its last step.
void MoveCarrier(engine::Transform& carrier, engine::Vec3 position, engine::Vec3 speedChange,
                 const std::vector<engine::Ref<MovingPlatform>>& platforms);

}  // namespace backlot
