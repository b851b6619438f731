#include "garage/CarWheels.h"

#include "platform/vehicle/CarController.h"

namespace backlot {

size_t CarWheels::WheelColliderCount() const { return controller_->WheelCount(); }

engine::SceneObject* CarWheels::WheelModel(size_t i) const {
  engine::CarWheel* w = controller_->WheelAt(i);
  return w ? w->model.Get() : nullptr;
}

void CarWheels::SetWheelRadius(WheelCorner position, float radius) {
  for (const auto& ref : controller_->Wheels())
    if (engine::CarWheel* w = ref.Get(); w && w->position == position) w->SetRadius(radius);
}

float CarWheels::WheelRadius(WheelCorner position) const {
  engine::CarWheel* w = controller_->Wheel(position);
  return w ? w->Radius() : 0.0f;
}

engine::CarController* CarWheels::ControllerOf(engine::SceneObject& car) {
  // The controller sits on the car's root; a search of the tree is the fallback.
  return car.GetInChildren<engine::CarController>(true);
}

}  // namespace backlot
