#include "modes/SpeedMeterContainer.h"

#include "platform/core/Engine.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleDashboard.h"

#include <string>

namespace backlot {

engine::Color SpeedMeterContainer::BandColor(float value) {
  if (value <= 100.0f) return kCalmBand;
  if (value <= 200.0f) return kFastBand;
  return kTooFastBand;
}

void SpeedMeterContainer::OnEnable() {
  if (auto* found = engine::Eng().FindComponent<engine::CarController>()) car_Controller = found;
  engine::CarController* car = car_Controller.Get();
  if (!car) return;  // idle until enabled again with a car about
  if (auto* s = SpeedMeter.Get()) s->SetMaxValue(car->TopSpeed());
  if (auto* s = RpmMeter.Get()) s->SetMaxValue(car->MaxEngineRpm());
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
