#pragma once
// The car information screen: the car on show's icon, class star, name, maker, class, top speed,
// torque, gearbox and mileage.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <memory>

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace backlot {

struct VehicleData;

class VehicleComplete_info : public engine::Component {
 public:
  static engine::Ref<VehicleComplete_info> instance;  // published when it starts

  engine::Ref<engine::Image> vehicle_icon, stars_icon;
  engine::Ref<engine::Text> name_Txt, maker_Text, classType_Txt, topSpeed_Txt, maxTorque_Txt, transmissionType_Txt, mileage_Txt;
  std::shared_ptr<VehicleData> vehicleData;

  // Fills the screen from the record of the car activated last (the car on show).
  void ShowCompleteVehicleInfo();

  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;
  void ListReferences(engine::ReferenceList& refs) override;
};

}  // namespace backlot
