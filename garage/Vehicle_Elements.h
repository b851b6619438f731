#pragma once
// A car's lights: the flares at the front and the rear (brake lights), the front lights and the
// light inside the cabin.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

namespace backlot {

class Vehicle_Elements : public engine::Component {
 public:
  static engine::Ref<Vehicle_Elements> instance;  // the car enabled last

  engine::Ref<engine::SceneObject> Front_Flares;  // glow of the head lamps; shown in the garage
  engine::Ref<engine::SceneObject> Rare_Flares;   // rear flares: the brake lights
  engine::Ref<engine::SceneObject> FrontLights;   // the beams
  engine::Ref<engine::SceneObject> InnerLight;    // cabin light, for the hood view

  void EnableFrontLights();
  void DisableFrontLights();

  void ListReferences(engine::ReferenceList& refs) override;
  void OnEnable() override;
  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot
