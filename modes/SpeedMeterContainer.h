#pragma once
// The driving screen's speed gauge: the dashboard speed as a slider, a number and a colour band
// (green up to 100 km/h, yellow up to 200, red above). The bands keep their traffic-light colours
// whatever the interface palette: players read them at a glance.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

namespace engine {
class CarController;
class Image;
class Slider;
class Text;
}  // namespace engine

namespace backlot {

class SpeedMeterContainer : public engine::Component {
 public:
  engine::Ref<engine::Slider> SpeedMeter;
  engine::Ref<engine::Slider> RpmMeter;          // gets its maximum only
  engine::Ref<engine::Image> SpeedFill_img;      // the speed slider's fill
  engine::Ref<engine::Image> RpmFill_img;        // unused
  engine::Ref<engine::Text> Speed_text;
  engine::Ref<engine::Text> Rpm_text;            // unused
  engine::Ref<engine::CarController> car_Controller;  // the player's car when enabled (none: idle until enabled again)

  // The bands: green, yellow, red.
  static constexpr engine::Color kCalmBand{0.0f, 1.0f, 0.0f, 1.0f};
  static constexpr engine::Color kFastBand{1.0f, 0.92f, 0.016f, 1.0f};
  static constexpr engine::Color kTooFastBand{1.0f, 0.0f, 0.0f, 1.0f};
  // The band colour for a gauge value.
  static engine::Color BandColor(float value);

  void ListReferences(engine::ReferenceList& refs) override;
  void OnEnable() override;
  void OnFrame() override;

 private:
  bool BindPlayerCar();
};

}  // namespace backlot
