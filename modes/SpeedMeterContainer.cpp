#include "modes/SpeedMeterContainer.h"

#include "platform/core/Engine.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "platform/vehicle/VehicleSceneManager.h"

#include <string>

namespace backlot {

engine::Color SpeedMeterContainer::BandColor(float value) {
  if (value <= 100.0f) return kCalmBand;
  if (value <= 200.0f) return kFastBand;
  return kTooFastBand;
}

void SpeedMeterContainer::OnEnable() { BindPlayerCar(); }

// The player's car, not merely the first car found: in a city full of police and traffic that may
// be another. A meter enabled before the player's car is there stays idle until enabled again.
bool SpeedMeterContainer::BindPlayerCar() {
  engine::CarController* car = engine::VehicleSceneManager::Get().PlayerCar();
  if (!car) return false;
  car_Controller = car;
  if (auto* s = SpeedMeter.Get()) s->SetMaxValue(car->TopSpeed());
  if (auto* s = RpmMeter.Get()) s->SetMaxValue(car->MaxEngineRpm());
  return true;
}

void SpeedMeterContainer::OnFrame() {
  if (!car_Controller) return;
  const int speed = engine::DashboardSpeed();
  engine::Slider* meter = SpeedMeter.Get();
  if (meter) meter->SetValue(static_cast<float>(speed));
  if (auto* t = Speed_text.Get()) t->text = std::to_string(speed);
  if (auto* fill = SpeedFill_img.Get()) fill->color = BandColor(meter ? meter->Value() : static_cast<float>(speed));
}

void SpeedMeterContainer::ListReferences(engine::ReferenceList& refs) {
  refs.Add("SpeedMeter", SpeedMeter);
  refs.Add("RpmMeter", RpmMeter);
  refs.Add("SpeedFill_img", SpeedFill_img);
  refs.Add("RpmFill_img", RpmFill_img);
  refs.Add("Speed_text", Speed_text);
  refs.Add("Rpm_text", Rpm_text);
  refs.Add("car_Controller", car_Controller);
}

}  // namespace backlot
