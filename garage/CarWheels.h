#pragma once
// The wheel side of a drivable car, as the look rebuild needs it: the wheel colliders in the car
// controller's fixed order, the model that shows each, and the radius of the four colliders by
// position. The car controller provides it; until the controller is fitted, the car templates
// carry a WheelRig that keeps the same things.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

#include <array>
#include <cstddef>
#include <vector>

namespace backlot {

enum class WheelCorner { FrontLeft, FrontRight, RearLeft, RearRight };

class CarWheels {
 public:
  virtual ~CarWheels() = default;
  // Number of wheel colliders.
  virtual size_t WheelColliderCount() const = 0;
  // The model of wheel collider i (controller's order); null when it has none.
  virtual engine::SceneObject* WheelModel(size_t i) const = 0;
  // Radius of the physical wheel at a position, metres.
  virtual void SetWheelRadius(WheelCorner position, float radius) = 0;
  virtual float WheelRadius(WheelCorner position) const = 0;

  // The component on `car` (or under it) that provides the wheels, or null.
  static CarWheels* Of(engine::SceneObject& car);
  static engine::Component* ComponentOf(engine::SceneObject& car);
};

// Wheel colliders without physics: the four wheel models in the order front-left, front-right,
// rear-left, rear-right, and their radii.
class WheelRig : public engine::Component, public CarWheels {
 public:
  std::vector<engine::Ref<engine::SceneObject>> wheelModels;  // controller order; FL, FR, RL, RR first
  std::array<float, 4> radius{0.35f, 0.35f, 0.35f, 0.35f};   // metres, by WheelCorner

  size_t WheelColliderCount() const override { return wheelModels.size(); }
  engine::SceneObject* WheelModel(size_t i) const override {
    return i < wheelModels.size() ? wheelModels[i].Get() : nullptr;
  }
  void SetWheelRadius(WheelCorner p, float r) override { radius[static_cast<size_t>(p)] = r; }
  float WheelRadius(WheelCorner p) const override { return radius[static_cast<size_t>(p)]; }
};

}  // namespace backlot
