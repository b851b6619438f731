/*
 * Finds the current engine's vehicle registry and works out the player's car afresh on each
 * request.
 */
#include "platform/vehicle/VehicleSceneManager.h"

#include "platform/core/SceneObject.h"
#include "platform/vehicle/CarController.h"

namespace engine {

VehicleSceneManager& VehicleSceneManager::Get() { return Eng().GetService<VehicleSceneManager>(); }

CarController* VehicleSceneManager::PlayerCar() const {
  if (CarController* car = activePlayerCar.Get(); car && car->IsLive()) return car;
  // Several objects may bear the name; those without a live controller are passed over.
  for (SceneObject* o : Eng().FindAll("PlayerCar"))
    if (auto* car = o->Get<CarController>(); car && car->IsLive()) return car;
  return nullptr;
}

}  // namespace engine
