#pragma once
// One wheel of a drivable car, as the car controller simulates it: a ray cast down from the
// wheel's mount (this object's position) finds the ground; a spring and damper hold the car up;
// the tyre's grip pushes it along.
//
// The mount is the top of the suspension travel: the wheel centre sits between the mount and
// `suspensionDistance` below it, and the ray reaches `suspensionDistance + Radius()` down the
// car's up axis. The wheel's model (any object) is placed at the wheel centre every frame,
// turned by the steering and spun by the rolling.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"

#include <string_view>

namespace engine {

class SceneObject;
class CarController;

enum class WheelPosition { FrontLeft, FrontRight, RearLeft, RearRight, Other };
std::string_view WheelPositionName(WheelPosition p);

class CarWheel final : public Component {
 public:
  CarWheel() = default;
  CarWheel(WheelPosition position, float radius);

  // --- settings -------------------------------------------------------------------------------
  WheelPosition position = WheelPosition::Other;  // which corner; Other wheels neither steer nor drive
  Ref<SceneObject> model;                          // the wheel's model; may be empty
  float suspensionDistance = 0.2f;                 // m of travel below the mount, > 0

  // Radius of the tyre, metres (> 0). A bad value is logged and ignored.
  float Radius() const { return radius_; }
  void SetRadius(float metres);

  bool IsFront() const { return position == WheelPosition::FrontLeft || position == WheelPosition::FrontRight; }
  bool IsRear() const { return position == WheelPosition::RearLeft || position == WheelPosition::RearRight; }
  bool IsLeft() const { return position == WheelPosition::FrontLeft || position == WheelPosition::RearLeft; }

  // --- state, written by the car controller each physics step ----------------------------------
  bool IsGrounded() const { return grounded_; }
  // Ground under the tyre while grounded.
  const RaycastHit& GroundHit() const { return hit_; }
  // 0 with the spring fully extended, 1 fully compressed.
  float Compression() const { return compression_; }
  // Metres from the mount down to the wheel centre.
  float Extension() const { return extension_; }
  // Load on the tyre, newtons (0 in the air).
  float Load() const { return load_; }
  // Steering angle of this wheel, degrees (positive: to the right).
  float SteerAngle() const { return steerAngle_; }
  // Rolling speed in revolutions per minute (negative: rolling backwards).
  float Rpm() const { return rpm_; }
  // Sideways slip angle of the tyre, degrees.
  float SlipAngle() const { return slipAngle_; }
  // Speed of the tyre's contact patch over the ground along the wheel, m/s: 0 rolling freely,
  // the car's speed when locked, positive while spinning up.
  float LongitudinalSlip() const { return longitudinalSlip_; }
  bool IsLocked() const { return locked_; }
  bool IsSpinning() const { return spinning_; }
  // The tyre is sliding: locked, spinning or past its sideways grip.
  bool IsSkidding() const { return skidding_; }
  // Degrees the wheel has turned about its axle since it was created (for the model).
  float SpinAngle() const { return spinAngle_; }

  void ListReferences(ReferenceList& refs) override;
 private:
  friend class CarController;

  float radius_ = 0.34f;
  bool grounded_ = false;
  RaycastHit hit_;
  float compression_ = 0.0f;
  float extension_ = 0.2f;
  float load_ = 0.0f;
  float steerAngle_ = 0.0f;
  float rpm_ = 0.0f;
  float slipAngle_ = 0.0f;
  float longitudinalSlip_ = 0.0f;
  bool locked_ = false;
  bool spinning_ = false;
  bool skidding_ = false;
  float spinAngle_ = 0.0f;
};

}  // namespace engine
