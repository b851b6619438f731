/*
 * Colours a material of one car in the loaded container. Both paint handlers refresh vehicleData,
 * find the container entry through a stored car index, check its material and then set the colour,
 * while the string helpers forward to the free functions in ColorCode.h. A missing container or
 * material throws before any material is touched, though vehicleData has been replaced by then.
 */
#include "garage/Data_Info_Handler.h"

#include "garage/ColorCode.h"
#include "garage/VehicleDataManager.h"
#include "garage/Vehicles_Data_Container.h"
#include "platform/core/SceneObject.h"
#include "platform/storage/Prefs.h"
#include "shell/PrefKeys.h"

#include <fmt/format.h>

#include <stdexcept>

namespace backlot {

engine::Ref<Data_Info_Handler> Data_Info_Handler::instance;

int Data_Info_Handler::HexToDec(std::string_view hex) { return backlot::HexToDec(hex); }

float Data_Info_Handler::HexToFloatNormalized(std::string_view hex) { return backlot::HexToFloatNormalized(hex); }

engine::Color Data_Info_Handler::GetColorFromString(std::string_view hexString) {
  return backlot::GetColorFromString(hexString);
}

void Data_Info_Handler::PaintPanel_ApplyPaint(const std::string& value) {
  // Taken afresh on every call; without a manager it becomes null and painting still goes on,
  // because the record is not read here.
  vehicleData = VehicleDataManager::instance ? VehicleDataManager::instance->data : nullptr;
  auto container = Vehicles_Data_Container::instance;
  if (!container) throw std::runtime_error("no car container is loaded; nothing painted");
  Vehicle& entry = container->Entry(StoredCarIndex(keys::CurrentVehicleID, container->vehicle.size()));
  if (!entry.BodyMaterial) throw std::runtime_error(fmt::format("car '{}' has no body material", entry.Name));
  // Paint takes the vinyl off: back to the plain texture, or none.
  entry.BodyMaterial->SetMainTexture(entry.defaultTexture);
  // The code is parsed only now, so a malformed one throws with the plain texture already back and
  // the old colour kept.
  entry.BodyMaterial->SetColor(GetColorFromString(value));
}

void Data_Info_Handler::RimsPanel_ApplyRimPaint(const std::string& value) {
  vehicleData = VehicleDataManager::instance ? VehicleDataManager::instance->data : nullptr;
  auto container = Vehicles_Data_Container::instance;
  if (!container) throw std::runtime_error("no car container is loaded; nothing painted");
  // Rims go by PlayerVehicleID and the body by CurrentVehicleID, so the two handlers reach
  // different cars whenever those stored ids differ.
  Vehicle& entry = container->Entry(StoredCarIndex(keys::PlayerVehicleID, container->vehicle.size()));
  if (!entry.RimMaterial) throw std::runtime_error(fmt::format("car '{}' has no rim material", entry.Name));
  entry.RimMaterial->SetColor(GetColorFromString(value));
}

// The copy enabled last takes over the shared reference.
void Data_Info_Handler::OnEnable() { instance = this; }

void Data_Info_Handler::OnStart() { Owner()->KeepAcrossLoads(); }

void Data_Info_Handler::BindHandlers(engine::HandlerTable& table) {
  table.Add("PaintPanel_ApplyPaint", &Data_Info_Handler::PaintPanel_ApplyPaint);
  table.Add("RimsPanel_ApplyRimPaint", &Data_Info_Handler::RimsPanel_ApplyRimPaint);
}

}  // namespace backlot
