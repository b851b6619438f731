#pragma once
// On each stunt course template: the start point and the rewards. When the running copy starts it
// shows the rewards, points the course's checkpoints at its finish line and spawns the player's
// car with the cash collector fitted to it.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <vector>

namespace engine {
class SceneObject;
}

namespace backlot {

class ParkourMission : public engine::Component {
 public:
  static engine::Ref<ParkourMission> instance;  // the running course, published when it starts

  engine::Ref<engine::SceneObject> MissionStartPosition;   // where the car is spawned (position and heading)
  int32_t MissionCompleteReward_Cash = 0;                  // cash paid at the finish
  int32_t MissionCompleteReward_Diamond = 0;               // diamonds paid at the finish
  std::vector<engine::Ref<engine::SceneObject>> CheckPoints;  // the course's checkpoints; no rule reads them
  int32_t CurrentCheckpoint = 0;                           // reset when the course starts; unused

  // Spawns car "PlayerVehicleID" at the start point, fits the collector and has the controller set
  // the car up.
  void InstantiatePlayer();

  void ListReferences(engine::ReferenceList& refs) override;
  void OnStart() override;

 private:
  // Every checkpoint of the course measures to the course's finish line, so the one readout they
  // share shows the way left whichever wrote it last.
  void AimCheckpointsAtFinish();
};

}  // namespace backlot
