#include "modes/ParkingMission_Handler.h"

#include "modes/ModeController.h"
#include "modes/Parking_Missions_Manager.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Graphics.h"

#include <string>

namespace backlot {

engine::Ref<ParkingMission_Handler> ParkingMission_Handler::instance;

void ParkingMission_Handler::OnStart() {
  instance = this;
  CurrentCheckpoint = 0;
  Parking_Missions_Manager* controller = Parking_Missions_Manager::instance.Get();
  if (!controller) {
    engine::log::Error("{}: no parking controller in the scene", Owner()->Name());
    return;
  }
  if (auto* t = controller->Cash_Reward_Txt.Get()) t->text = std::to_string(MissionCompleteReward_Cash);
  if (auto* t = controller->Diamond_Reward_Txt.Get()) t->text = std::to_string(MissionCompleteReward_Diamond);
  InstantiatePlayer();
}

void ParkingMission_Handler::InstantiatePlayer() {
  Parking_Missions_Manager* controller = Parking_Missions_Manager::instance.Get();
  if (!controller) return;
  engine::SceneObject* start = MissionStartPosition.Get();
  engine::SceneObject* at = start ? start : Owner();
  controller->currentPlayer =
      SpawnChosenPlayerCar(Owner()->Name(), at->GetTransform().Position(), at->GetTransform().Rotation());
  if (!controller->currentPlayer) return;  // said why
  controller->UpdateVehicle_Physics();
}

void ParkingMission_Handler::ListReferences(engine::ReferenceList& refs) {
  refs.Add("MissionStartPosition", MissionStartPosition);
  refs.Add("Arrow_3D", Arrow_3D);
}

}  // namespace backlot
