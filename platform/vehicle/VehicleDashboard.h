#pragma once
// The on-screen dashboard of the player's car. Its speed label holds the car's speed in km/h,
// rounded to a whole number, and nothing else: DashboardSpeed() reads the number back from it,
// so what the game measures is what the player sees.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/vehicle/CarController.h"

#include <string>

namespace engine {

class SceneObject;
class Slider;
class Text;

class VehicleDashboard final : public Component {
 public:
  static Ref<VehicleDashboard> instance;  // the dashboard enabled last

  Ref<CarController> car;  // the car shown; empty: the active player car
  Ref<Text> speedLabel;    // whole km/h only; may be empty
  Ref<Text> rpmLabel;      // engine speed in rpm; may be empty
  Ref<Text> gearLabel;     // "R", "N", "1".."9"; may be empty
  Ref<Slider> rpmBar;      // filled with the engine speed, from 0 to the car's maximum rpm; may be empty

  CarController* Car() const;
  // Writes the labels now (every frame does it too).
  void Refresh();

  void ListReferences(ReferenceList& refs) override;
  void OnEnable() override;
  void OnPhysicsStep() override { Refresh(); }
  void OnFrame() override { Refresh(); }
};

// The player car's speed in whole km/h, parsed from the speed label of the live dashboard
// (VehicleDashboard::instance); 0 when there is none or the label holds no number.
int DashboardSpeed();

// A "Dashboard" object under `canvas` with a "SpeedLabel", a "SpeedUnit" ("km/h"), a "RpmLabel"
// and a "GearLabel", laid out at the bottom centre.
VehicleDashboard* BuildDashboard(SceneObject* canvas);

}  // namespace engine
