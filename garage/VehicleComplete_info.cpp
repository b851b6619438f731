#include "garage/VehicleComplete_info.h"

#include "garage/GarageData.h"
#include "garage/Garage_Customization.h"
#include "garage/VehicleData.h"
#include "garage/VehicleDataManager.h"
#include "garage/Vehicles_Data_Container.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Graphics.h"
#include "shell/PrefKeys.h"

#include <string>

namespace backlot {

engine::Ref<VehicleComplete_info> VehicleComplete_info::instance;

namespace {

void SetText(const engine::Ref<engine::Text>& t, std::string text) {
  if (engine::Text* p = t.Get()) p->text = std::move(text);
}

}  // namespace

void VehicleComplete_info::OnStart() { instance = this; }

void VehicleComplete_info::ShowCompleteVehicleInfo() {
  VehicleDataManager* manager = VehicleDataManager::instance.Get();
  vehicleData = manager ? manager->data : nullptr;
  if (!vehicleData) return;
  const VehicleData& r = *vehicleData;
  // The icon of the car on show, which is the car the figures below describe (it may be a
  // locked car, which "PlayerVehicleID" never names).
  if (Vehicles_Data_Container* container = Vehicles_Data_Container::instance.Get()) {
    const int shown = StoredCarIndex(keys::CurrentVehicleID, container->vehicle.size());
    if (engine::Image* icon = vehicle_icon.Get(); icon && shown >= 0 && static_cast<size_t>(shown) < container->vehicle.size())
      icon->sprite = container->Entry(shown).icon_PNG;
  }
  SetText(name_Txt, r.VehicleName);
  SetText(maker_Text, "Maker: " + r.CompanyName);
  SetText(topSpeed_Txt, "Top Speed: " + std::to_string(r.TopSpeed) + "Km/h");
  SetText(maxTorque_Txt, "Max Torque: " + r.MaxTorque + "Nm");
  SetText(transmissionType_Txt, "Transmission: " + std::string(Name(r.transmissionType)));
  SetText(mileage_Txt, "Mileage: " + r.Mileage + "Kmpl");
  // A class outside A, B and C leaves the class text and the star as they were.
  const std::string_view cls = Name(r.Class);
  if (!cls.empty()) SetText(classType_Txt, "Type: Class-" + std::string(cls));
  // The class's star: the third for A, the second for B, the first for C.
  if (Garage_Customization* g = Garage_Customization::instance.Get(); g && !cls.empty())
    if (engine::Image* star = stars_icon.Get(); star && 2 - static_cast<size_t>(r.Class) < g->Stars.size())
      star->sprite = g->Stars[2 - static_cast<size_t>(r.Class)];
}

void VehicleComplete_info::BindHandlers(engine::HandlerTable& table) {
  table.Add("ShowCompleteVehicleInfo", &VehicleComplete_info::ShowCompleteVehicleInfo);
}

void VehicleComplete_info::ListReferences(engine::ReferenceList& refs) {
  refs.Add("vehicle_icon", vehicle_icon);
  refs.Add("stars_icon", stars_icon);
  refs.Add("name_Txt", name_Txt);
  refs.Add("maker_Text", maker_Text);
  refs.Add("classType_Txt", classType_Txt);
  refs.Add("topSpeed_Txt", topSpeed_Txt);
  refs.Add("maxTorque_Txt", maxTorque_Txt);
  refs.Add("transmissionType_Txt", transmissionType_Txt);
  refs.Add("mileage_Txt", mileage_Txt);
}

}  // namespace backlot
