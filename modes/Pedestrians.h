#pragma once
// The city's pedestrians react to the player's car on their trigger, through the city controller
// (Gameplay_Handler::instance; without one they do nothing). Each reads the dashboard speed when
// the car's collider enters; at 20 km/h or more:
//   FemalePadestrian / MalePadestrian: the controller's StreetFx moves to the pedestrian and a
//     voice plays (none while one is still playing);
//   RagdollConverter: the controller is handed this ragdoll, the walking pedestrian and this
//     trigger's collider, and PlayDeath() swaps the pedestrian for the ragdoll where it stood.
// A car's several colliders entering in one step convert the pedestrian once.
#include "garage/VehicleData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <cstdint>

namespace engine {
class Collider;
class SceneObject;
}  // namespace engine

namespace backlot {

inline constexpr int kPedestrianReactKmh = 20;  // slower touches go unnoticed

class FemalePadestrian : public engine::Component {
 public:
  int32_t speed = 0;  // km/h at the last contact

  void OnTriggerEnter(engine::Collider& other) override;
};

class MalePadestrian : public engine::Component {
 public:
  int32_t speed = 0;  // km/h at the last contact

  void OnTriggerEnter(engine::Collider& other) override;
};

class RagdollConverter : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> Pedestrian;  // the walking pedestrian
  TemplateRef Ragdoll;                          // its ragdoll
  engine::Ref<engine::Collider> col;            // present in the scene; no rule uses it
  int32_t speed = 0;                            // km/h at the last contact

  void OnTriggerEnter(engine::Collider& other) override;
  void ListReferences(engine::ReferenceList& refs) override;

 private:
  bool converted_ = false;
};

}  // namespace backlot
