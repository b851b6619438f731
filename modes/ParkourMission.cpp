/*
 * Sets up a stunt course when it starts: publishes the mission, writes its rewards into the stunts
 * controller's texts, gives its checkpoints one common finish line and puts the player's car on
 * the start. The controller is the shared state, holding the reward texts and receiving the
 * spawned car. Without it OnStart() logs and stops, with no checkpoint aimed and no car spawned.
 */
#include "modes/ParkourMission.h"

#include "modes/Cashcollectorstunts.h"
#include "modes/CheckPoint_Stunts.h"
#include "modes/FinishPoint_Parkour.h"
#include "modes/ModeController.h"
#include "modes/StuntsMissionManager.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Graphics.h"

#include <string>

namespace backlot {

engine::Ref<ParkourMission> ParkourMission::instance;

void ParkourMission::OnStart() {
  instance = this;
  CurrentCheckpoint = 0;
  StuntsMissionManager* controller = StuntsMissionManager::instance.Get();
  if (!controller) {
    engine::log::Error("{}: no stunts controller in the scene", Owner()->Name());
    return;
  }
  if (auto* t = controller->Cash_Reward_Txt.Get()) t->text = std::to_string(MissionCompleteReward_Cash);
  if (auto* t = controller->Diamond_Reward_Txt.Get()) t->text = std::to_string(MissionCompleteReward_Diamond);
  AimCheckpointsAtFinish();
  InstantiatePlayer();
}

void ParkourMission::AimCheckpointsAtFinish() {
  const std::vector<CheckPoint_Stunts*> checkpoints = Owner()->GetAllInChildren<CheckPoint_Stunts>(true);
  if (checkpoints.empty()) return;
  FinishPoint_Parkour* finish = Owner()->GetInChildren<FinishPoint_Parkour>(true);
  if (!finish) {
    engine::log::Error("{}: the course has no finish line for its checkpoints to measure to", Owner()->Name());
    return;
  }
  // An empty destination is filled silently, one already on the finish is left alone, and one set
  // to another object is logged and then overwritten.
  for (CheckPoint_Stunts* checkpoint : checkpoints) {
    engine::SceneObject* target = checkpoint->DestinationTrigger.Get();
    if (target == finish->Owner()) continue;
    if (target)
      engine::log::Error("{}: {} measured to {}, not to the finish line {}; it measures to the finish line",
                         Owner()->Name(), checkpoint->Owner()->Name(), target->Name(), finish->Owner()->Name());
    checkpoint->DestinationTrigger = finish->Owner();
  }
}

void ParkourMission::InstantiatePlayer() {
  StuntsMissionManager* controller = StuntsMissionManager::instance.Get();
  if (!controller) return;
  engine::SceneObject* start = MissionStartPosition.Get();
  // With no start position set, the car takes the mission object's own position and rotation.
  engine::SceneObject* at = start ? start : Owner();
  engine::SceneObject* car =
      SpawnChosenPlayerCar(Owner()->Name(), at->GetTransform().Position(), at->GetTransform().Rotation());
  // Stored before the null check, so a failed spawn also clears the controller's reference to an
  // earlier car. UpdateVehicle_Physics() comes last, with currentPlayer set and the collector
  // fitted.
  controller->currentPlayer = car;
  if (!car) return;  // said why
  FitCashCollector(*car);
  controller->UpdateVehicle_Physics();
}

void ParkourMission::ListReferences(engine::ReferenceList& refs) {
  refs.Add("MissionStartPosition", MissionStartPosition);
  refs.Add("CheckPoints", CheckPoints);
}

}  // namespace backlot
