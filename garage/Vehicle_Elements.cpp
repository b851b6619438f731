/*
 * Switches a car's front lights and gives its lights their starting state each time the component
 * is enabled. Enabling also publishes the car as `instance`, replacing any car enabled before it.
 * The two light methods are registered by name as well, so handlers can reach them without C++
 * code.
 */
#include "garage/Vehicle_Elements.h"

#include "garage/GarageScreens.h"

namespace backlot {

engine::Ref<Vehicle_Elements> Vehicle_Elements::instance;

void Vehicle_Elements::EnableFrontLights() {
  if (FrontLights) FrontLights->Show();
}

void Vehicle_Elements::DisableFrontLights() {
  if (FrontLights) FrontLights->Hide();
}

void Vehicle_Elements::OnEnable() {
  instance = this;
  if (FrontLights) FrontLights->Hide();
  if (InnerLight) InnerLight->Hide();
  // The front flares follow the garage's menu controller: set, they show; empty, they are hidden.
  if (Front_Flares) Front_Flares->SetActive(static_cast<bool>(GarageScreens::menuController));
}

void Vehicle_Elements::BindHandlers(engine::HandlerTable& table) {
  table.Add("EnableFrontLights", &Vehicle_Elements::EnableFrontLights);
  table.Add("DisableFrontLights", &Vehicle_Elements::DisableFrontLights);
}

void Vehicle_Elements::ListReferences(engine::ReferenceList& refs) {
  refs.Add("Front_Flares", Front_Flares);
  refs.Add("Rare_Flares", Rare_Flares);
  refs.Add("FrontLights", FrontLights);
  refs.Add("InnerLight", InnerLight);
}

}  // namespace backlot
