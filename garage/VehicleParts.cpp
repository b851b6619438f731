/*
 * Wires the garage's four part buttons to the car being enabled. Button fields the car leaves
 * empty are first filled from the shared `Buttons` refs, so those must be published before the car
 * is enabled. Each button then gets its part as target, and buttons without a part are hidden.
 */
#include "garage/VehicleParts.h"

#include "garage/GarageScreens.h"
#include "platform/core/SceneObject.h"
#include "shell/MenuWidgets.h"

namespace backlot {

engine::Ref<CanvasGarage_3D> VehicleParts::Buttons::left, VehicleParts::Buttons::right, VehicleParts::Buttons::hood,
    VehicleParts::Buttons::trunk;

void VehicleParts::OnEnable() {
  if (!leftDoorButton) leftDoorButton = Buttons::left;
  if (!rightDoorButton) rightDoorButton = Buttons::right;
  if (!hoodButton) hoodButton = Buttons::hood;
  if (!trunkButton) trunkButton = Buttons::trunk;
  if (!GarageScreens::menuController) return;  // the driving scenes: no buttons to point
  // Pointers to the fields, so both loops see the buttons filled in just above.
  const std::pair<engine::Ref<CanvasGarage_3D>*, engine::Ref<engine::SceneObject>*> pairs[] = {
      {&leftDoorButton, &leftDoor}, {&rightDoorButton, &rightDoor}, {&hoodButton, &hood}, {&trunkButton, &trunk}};
  // An empty part is assigned too, so a shared button drops the target an earlier car gave it.
  for (auto [button, part] : pairs)
    if (CanvasGarage_3D* b = button->Get()) b->target = *part;
  for (auto [button, part] : pairs)
    if (CanvasGarage_3D* b = button->Get(); b && !*part) b->Owner()->Hide();
}

void VehicleParts::ListReferences(engine::ReferenceList& refs) {
  refs.Add("leftDoorButton", leftDoorButton);
  refs.Add("rightDoorButton", rightDoorButton);
  refs.Add("hoodButton", hoodButton);
  refs.Add("trunkButton", trunkButton);
  refs.Add("leftDoor", leftDoor);
  refs.Add("rightDoor", rightDoor);
  refs.Add("hood", hood);
  refs.Add("trunk", trunk);
  refs.Add("leftDoorModel", leftDoorModel);
  refs.Add("rightDoorModel", rightDoorModel);
  refs.Add("hoodModel", hoodModel);
  refs.Add("trunkModel", trunkModel);
}

}  // namespace backlot
