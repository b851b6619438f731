#pragma once
// On every car: the speed boost, a forward push with a lift that also tips the car, started by
// the boost control of the parking and stunt modes.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class RigidBody;
class SceneObject;
}  // namespace engine

namespace backlot {

class PlayerVehicleSttings : public engine::Component {
 public:
  static engine::Ref<PlayerVehicleSttings> instance;  // the car's component, published when the car starts

  engine::Ref<engine::RigidBody> rb;              // the car's body, looked up at start
  float SpeedBoostThrust = 12.0f;                 // m/s² forward, whatever the car's mass
  float jumpForce = 2500.0f;                      // N·s upward
  engine::Ref<engine::SceneObject> jumpAnchor;    // where the lift acts; empty: the car's origin
  engine::Ref<engine::SceneObject> SpeedParticles;  // on the car; unused

  // One boost: no cooldown, no charge, no limit.
  void StartSpeedBoost();

  void ListReferences(engine::ReferenceList& refs) override;
  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot
