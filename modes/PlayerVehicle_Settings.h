#pragma once
// On every car: counts the distance driven while the city runs and shows it as "<metres> M".
// Only the counter's fields are kept here; the car's part references live on its garage parts.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <cstdint>

namespace engine {
class Text;
}

namespace backlot {

// Where the city controller publishes its distance readout while it exists. Empty outside the
// city: the counter then does nothing.
struct CityDistanceReadout {
  static engine::Ref<engine::Component> controller;       // the city's mode controller
  static engine::Ref<engine::Text> DistanceTravelled_Text;  // its distance text; may be empty
};

class PlayerVehicle_Settings : public engine::Component {
 public:
  static engine::Ref<PlayerVehicle_Settings> instance;  // published when enabled

  engine::Vec3 PreviousPosition{0.0f};  // the car's position at the last count
  float TotalDistanceTravelled = 0.0f;  // metres counted so far
  int32_t calculateDistance = 0;        // TotalDistanceTravelled cut to whole metres
  bool CanCalculateDistance = true;     // the counter runs while set (car value)

  void OnEnable() override;
  void OnFrame() override;

 private:
  bool counted_ = false;  // the first count takes the current position as the previous one
};

}  // namespace backlot
