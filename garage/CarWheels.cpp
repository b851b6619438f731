#include "garage/CarWheels.h"

namespace backlot {

engine::Component* CarWheels::ComponentOf(engine::SceneObject& car) {
  // The controller sits on the car's root; a search of the tree is the fallback.
  for (auto& c : car.Components())
    if (dynamic_cast<CarWheels*>(c.get())) return c.get();
  for (auto* c : car.GetAllInChildren<engine::Component>(true))
    if (dynamic_cast<CarWheels*>(c)) return c;
  return nullptr;
}

CarWheels* CarWheels::Of(engine::SceneObject& car) { return dynamic_cast<CarWheels*>(ComponentOf(car)); }

}  // namespace backlot
