#pragma once
// The wheel side of a drivable car, as the look rebuild needs it: the car controller's wheel
// colliders in their fixed order (front-left, front-right, rear-left, rear-right), the model
// each one moves, and the radius of the four corners.
#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/vehicle/CarWheel.h"

#include <cstddef>

namespace engine {
class CarController;
}

namespace backlot {

using WheelCorner = engine::WheelPosition;

class CarWheels {
 public:
  explicit CarWheels(engine::CarController& controller) : controller_(&controller) {}

  engine::CarController& Controller() const { return *controller_; }
  // Number of wheel colliders.
  size_t WheelColliderCount() const;
  // The model of wheel collider i (controller's order); null when it has none.
  engine::SceneObject* WheelModel(size_t i) const;
  // Radius of the physical wheel(s) at a corner, metres; 0 when the car has no wheel there.
  void SetWheelRadius(WheelCorner position, float radius);
  float WheelRadius(WheelCorner position) const;

  // The car controller on `car` (or under it), or null.
  static engine::CarController* ControllerOf(engine::SceneObject& car);

 private:
  engine::CarController* controller_;
};

}  // namespace backlot
