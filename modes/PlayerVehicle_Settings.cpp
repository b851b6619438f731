/*
 * Adds up the car's movement frame by frame and shows it in the city's distance text.
 * CityDistanceReadout is the link: counting needs its controller, while a missing text only skips
 * the display. PlayerVehicle_Settings::instance is the car enabled last.
 */
#include "modes/PlayerVehicle_Settings.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/RigidBody.h"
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
  // The first count has no earlier position; taking the current one makes it add 0 instead of the
  // distance from the world's origin.
  if (!counted_) {
    PreviousPosition = now;
    counted_ = true;
  }
  TotalDistanceTravelled += glm::distance(PreviousPosition, now);
  PreviousPosition = now;
  // The float keeps the fraction and only the shown value is cut: five steps of 0.3 m make 1.5 and
  // show "1 M", where summing whole metres would stay at 0.
  calculateDistance = static_cast<int32_t>(TotalDistanceTravelled);
  if (auto* text = CityDistanceReadout::DistanceTravelled_Text.Get()) text->text = std::to_string(calculateDistance) + " M";
}

void PlayerVehicle_Settings::ListReferences(engine::ReferenceList& refs) {
  refs.Add("MirrorCam", MirrorCam);
  refs.Add("Body", Body);
  refs.Add("Driver", Driver);
  refs.Add("SteeringWheel", SteeringWheel);
  refs.Add("RL_Wheel", RL_Wheel);
  refs.Add("RR_Wheel", RR_Wheel);
  refs.Add("SmokeParticle", SmokeParticle);
  refs.Add("WheelSmokes", WheelSmokes);
  refs.Add("Spoilers", Spoilers);
  refs.Add("Skoopers", Skoopers);
  refs.Add("Rims_FL", Rims_FL);
  refs.Add("Rims_FR", Rims_FR);
  refs.Add("Rims_RL", Rims_RL);
  refs.Add("Rims_RR", Rims_RR);
  refs.Add("Tire_FL", Tire_FL);
  refs.Add("Tire_FR", Tire_FR);
  refs.Add("Tire_RL", Tire_RL);
  refs.Add("Tire_RR", Tire_RR);
  refs.Add("audioFx", audioFx);
  refs.Add("carRB", carRB);
}

}  // namespace backlot
