/*
 * Carries a button press to a Door. The browser's carindex picks the car, the car's VehicleParts
 * names the part model, and the Door on that model starts its movement. A link missing on the way
 * ends the press quietly.
 */
#include "garage/DoorsHandler.h"

#include "garage/Door.h"
#include "garage/VehicleParts.h"
#include "garage/VehicleSelection.h"
#include "platform/core/SceneObject.h"

namespace backlot {

// `which` is a pointer to a VehicleParts member, so the four handlers share one lookup and differ
// only in the member they pass.
template <typename Pick>
void DoorsHandler::Press(Pick which) {
  const VehicleSelection* browser = vehicleSelection.Get();
  // With three cars, indices 0 to 2 pass; -1 and 3 are turned away.
  if (!browser || browser->carindex < 0 || static_cast<size_t>(browser->carindex) >= browser->Vehicles.size()) return;
  const engine::SceneObject* car = browser->Vehicles[static_cast<size_t>(browser->carindex)].Get();
  const VehicleParts* parts = car ? car->Get<VehicleParts>() : nullptr;
  if (!parts) return;
  const engine::SceneObject* model = (parts->*which).Get();
  if (Door* d = model ? model->Get<Door>() : nullptr) d->OpenDoor();
}

void DoorsHandler::LeftDoorBtn() { Press(&VehicleParts::leftDoorModel); }
void DoorsHandler::RightDoorBtn() { Press(&VehicleParts::rightDoorModel); }
void DoorsHandler::HoodBtn() { Press(&VehicleParts::hoodModel); }
void DoorsHandler::TrunkBtn() { Press(&VehicleParts::trunkModel); }

void DoorsHandler::ListReferences(engine::ReferenceList& refs) { refs.Add("vehicleSelection", vehicleSelection); }

void DoorsHandler::BindHandlers(engine::HandlerTable& table) {
  table.Add("LeftDoorBtn", &DoorsHandler::LeftDoorBtn);
  table.Add("RightDoorBtn", &DoorsHandler::RightDoorBtn);
  table.Add("HoodBtn", &DoorsHandler::HoodBtn);
  table.Add("TrunkBtn", &DoorsHandler::TrunkBtn);
}

}  // namespace backlot
