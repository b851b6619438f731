#pragma once
// The options of the customisation screens. Each button (the tyre width: a slider) carries one of
// these; pressing it previews the option on the car shown, tells the purchase handler what is
// selected and what it costs, shows the price, shows the buy and video buttons when the option
// differs from what the car has (hides them when it does not) and plays the click. Nothing is
// saved: closing the screen shows the car again, rebuilt from its record.
//
// Every handler throws for an option index outside its list, ending at that step.
#include "garage/VehicleData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Button;
class SceneObject;
class Slider;
}  // namespace engine

namespace backlot {

// The nine paints, in the order of the catalogue's colour codes.
enum class PaintType { Black = 0, White, Gray, Gold, Green, Red, Orange, Blue, Yellow };

// What every option shares: its button, its price and the current car's record.
class CustomizationOption : public engine::Component {
 public:
  int Price = 0;
  engine::Ref<engine::Button> btn;
  std::shared_ptr<VehicleData> vehicleData;  // taken at each press

  void ListReferences(engine::ReferenceList& refs) override;

 protected:
  // The current car's record, kept in vehicleData; throws when no car is shown.
  VehicleData& TakeRecord();
};

class ApplyBodyPaint : public CustomizationOption {
 public:
  PaintType paintType = PaintType::Black;
  int Paint_index = 0;
  std::string Color_Value;  // the paint's name
  ApplyBodyPaint() { Price = 1000; }

  void GetPaintValue();
  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;
};

class ApplyBodyVisuals : public CustomizationOption {
 public:
  int Vinyls_index = 0;

  void ApplyVisuals();
  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;
};

class ApplyRimPaint : public CustomizationOption {
 public:
  PaintType paintType = PaintType::Black;
  int index = 0;  // the last colour chosen

  void GetPaintValue();
  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;
};

class ApplyWheels : public CustomizationOption {
 public:
  int wheel_index = 0;  // into the catalogue's wheels

  void ChangeWheels();
  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;
};

class ApplyTire : public CustomizationOption {
 public:
  int Tire_index = 0;

  void ApplyTires();
  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;
};

class ApplyTireWidth : public engine::Component {
 public:
  static engine::Ref<ApplyTireWidth> instance;  // published when enabled

  engine::Ref<engine::Slider> slider;
  std::vector<int> Prices;  // price of each width level 0..3
  int currentWheelWidthPrice = 0;
  std::shared_ptr<VehicleData> vehicleData;

  // Every change of the slider's value.
  void ChangeWidth();
  // The record's width := the slider's level, with no charge and no save. Bound to no control.
  void SaveWidth();
  void DisableAllTireWidthSelections();

  void OnEnable() override;
  void OnStart() override;
  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;
};

class ApplySpoiler : public CustomizationOption {
 public:
  int spoiler_index = 0;

  void ChangeSpoiler();
  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;
};

class ApplySkoopers : public CustomizationOption {
 public:
  int skooper_index = 0;

  void ChangeSkooper();
  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;
};

// On a screen's list of per-car options (vinyls, spoilers, scoops): each time the screen opens,
// the buttons beyond the shown car's list are hidden and the others shown; the vinyl buttons
// show the car's own vinyls.
class CarOptionButtons : public engine::Component {
 public:
  enum class Kind { Vinyls, Spoilers, Skoopers };
  Kind kind = Kind::Vinyls;
  std::vector<engine::Ref<engine::SceneObject>> buttons;  // by option index
  std::vector<engine::Ref<engine::SceneObject>> pictures;  // vinyls: the picture on each button

  // Number of options the shown car has of this kind.
  int ShownCarCount() const;
  void Refresh();

  void OnEnable() override { Refresh(); }
  void ListReferences(engine::ReferenceList& refs) override;
};

}  // namespace backlot
