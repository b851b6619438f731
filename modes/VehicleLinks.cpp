#include "modes/VehicleLinks.h"

#include "garage/GarageScreens.h"
#include "garage/Vehicle_Elements.h"
#include "modes/Gameplay_Handler.h"
#include "platform/core/Engine.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleSceneManager.h"

namespace backlot {

void InstallVehicleGameLinks(engine::Engine& engine) {
  engine::VehicleGameLinks& links = engine.GetService<engine::VehicleSceneManager>().links;
  links.cityControllerPresent = [] { return static_cast<bool>(Gameplay_Handler::instance); };
  // The police may chase once the city's controller has started the chase (never without one).
  links.chaseAllowed = [] {
    Gameplay_Handler* city = Gameplay_Handler::instance.Get();
    return city && city->CanStartChasing;
  };
  links.menuControllerPresent = [] { return static_cast<bool>(GarageScreens::menuController); };
  links.rearFlares = []() -> engine::SceneObject* {
    Vehicle_Elements* elements = Vehicle_Elements::instance.Get();
    return elements ? elements->Rare_Flares.Get() : nullptr;
  };
  links.interiorLight = []() -> engine::SceneObject* {
    Vehicle_Elements* elements = Vehicle_Elements::instance.Get();
    return elements ? elements->InnerLight.Get() : nullptr;
  };
  // The city's drift score comes with the city's controller; until then there is none.
}

}  // namespace backlot
