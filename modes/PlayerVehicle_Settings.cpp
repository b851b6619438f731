#include "modes/PlayerVehicle_Settings.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Graphics.h"

#include <glm/geometric.hpp>

#include <string>

namespace backlot {

engine::Ref<engine::Component> CityDistanceReadout::controller;
engine::Ref<engine::Text> CityDistanceReadout::DistanceTravelled_Text;
engine::Ref<PlayerVehicle_Settings> PlayerVehicle_Settings::instance;

void PlayerVehicle_Settings::OnEnable() { instance = this; }

void PlayerVehicle_Settings::OnFrame() {
  if (!CanCalculateDistance || !CityDistanceReadout::controller) return;
  const engine::Vec3 now = Owner()->GetTransform().Position();
  if (!counted_) {
    PreviousPosition = now;
    counted_ = true;
  }
  TotalDistanceTravelled += glm::distance(PreviousPosition, now);
  PreviousPosition = now;
  calculateDistance = static_cast<int32_t>(TotalDistanceTravelled);
  if (auto* text = CityDistanceReadout::DistanceTravelled_Text.Get()) text->text = std::to_string(calculateDistance) + " M";
}

}  // namespace backlot
