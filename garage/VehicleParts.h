#pragma once
// On every car: its four opening parts (left and right front door, hood, trunk) and the garage's
// on-screen buttons that follow them. Enabled in the garage, it points each button at its part and
// hides the buttons of parts the car lacks.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class SceneObject;
}

namespace backlot {

class CanvasGarage_3D;

class VehicleParts : public engine::Component {
 public:
  // The garage's four part buttons, published by the showroom; a car whose own button fields are
  // empty takes these when it is enabled (the cars are templates and know no scene).
  struct Buttons {
    static engine::Ref<CanvasGarage_3D> left, right, hood, trunk;
  };

  engine::Ref<CanvasGarage_3D> leftDoorButton, rightDoorButton, hoodButton, trunkButton;  // may be empty
  // The points the buttons follow; empty when the car lacks the part.
  engine::Ref<engine::SceneObject> leftDoor, rightDoor, hood, trunk;
  // The parts that swing, each with a Door.
  engine::Ref<engine::SceneObject> leftDoorModel, rightDoorModel, hoodModel, trunkModel;

  void ListReferences(engine::ReferenceList& refs) override;
  void OnEnable() override;
};

}  // namespace backlot
