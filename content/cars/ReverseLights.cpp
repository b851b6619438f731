/*
 * Each frame the component compares the car's engine and gear with the lamp group's state and
 * switches the group when they differ.
 */
#include "content/cars/ReverseLights.h"

#include "platform/vehicle/CarController.h"

namespace backlot::content::cars {

void ReverseLights::OnFrame() {
  engine::SceneObject* group = Reverse_Lights.Get();
  if (!group) return;
  const auto* car = Owner()->Get<engine::CarController>();
  // Without a controller the lamps count as off.
  const bool on = car && car->EngineRunning() && car->CurrentGear() < 0;
  if (group->ActiveSelf() != on) group->SetActive(on);
}

void ReverseLights::ListReferences(engine::ReferenceList& refs) { refs.Add("Reverse_Lights", Reverse_Lights); }

}  // namespace backlot::content::cars
