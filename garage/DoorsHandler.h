#pragma once
// The garage's four part buttons: each press swings the matching part of the car on show.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class SceneObject;
}

namespace backlot {

class VehicleSelection;

class DoorsHandler : public engine::Component {
 public:
  engine::Ref<VehicleSelection> vehicleSelection;  // the car browser; nothing happens while empty

  void LeftDoorBtn();
  void RightDoorBtn();
  void HoodBtn();
  void TrunkBtn();

  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  // Swings the car on show's part model picked by `which`, when it has one.
  template <typename Pick>
  void Press(Pick which);
};

}  // namespace backlot
