/*
 * Names the wheel positions and guards the tyre radius of a wheel, whose simulated state is
 * written by the car controller.
 */
#include "platform/vehicle/CarWheel.h"

#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"

#include <cmath>

namespace engine {

std::string_view WheelPositionName(WheelPosition p) {
  switch (p) {
    case WheelPosition::FrontLeft: return "front-left";
    case WheelPosition::FrontRight: return "front-right";
    case WheelPosition::RearLeft: return "rear-left";
    case WheelPosition::RearRight: return "rear-right";
    case WheelPosition::Other: break;
  }
  return "other";
}

CarWheel::CarWheel(WheelPosition p, float radius) : position(p) { SetRadius(radius); }

void CarWheel::SetRadius(float metres) {
  // The finite test is needed because NaN is not <= 0. A rejected radius leaves the old one, which
  // is 0.34 m when the constructor passed it.
  if (!std::isfinite(metres) || metres <= 0.0f) {
    log::Error("CarWheel{}: a wheel radius must be above 0 m (got {}); kept {}",
               Owner() ? " on " + Owner()->Path() : std::string(), metres, radius_);
    return;
  }
  radius_ = metres;
}

void CarWheel::ListReferences(ReferenceList& refs) {
  refs.Add("model", model);
}

}  // namespace engine
