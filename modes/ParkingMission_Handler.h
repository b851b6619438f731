#pragma once
// On each parking mission object: the start point, the guide arrow over the spot and the rewards.
// When the controller activates the mission it shows the rewards and spawns the player's car.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <cstdint>

namespace engine {
class SceneObject;
}

namespace backlot {

class ParkingMission_Handler : public engine::Component {
 public:
  static engine::Ref<ParkingMission_Handler> instance;  // the running mission, published when it starts

  engine::Ref<engine::SceneObject> MissionStartPosition;  // where the car is spawned (position and heading)
  engine::Ref<engine::SceneObject> Arrow_3D;              // guide arrow over the spot
  int32_t MissionCompleteReward_Cash = 0;
  int32_t MissionCompleteReward_Diamond = 0;
  int32_t CurrentCheckpoint = 0;                          // reset when the mission starts; unused here

  // Spawns car "PlayerVehicleID" at the start point and has the controller set it up.
  void InstantiatePlayer();

  void ListReferences(engine::ReferenceList& refs) override;
  void OnStart() override;
};

}  // namespace backlot
