#pragma once
// The long-lived holder of the garage catalogue and the save-folder name, reached from every
// scene. Turns colour codes into colours and paints a car's body or rims with them.
#include "garage/GarageData.h"
#include "garage/VehicleData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace backlot {

// The tyres' shared material and its patterns, by tyre index. The garage's customisation
// controller publishes its own here when it is enabled; the content's set is there from the start.
struct TireSet {
  std::shared_ptr<engine::Material> tireMaterial;
  std::vector<std::shared_ptr<engine::Texture>> TireTextures;   // "_MainTex" by SavedTire_index
  std::vector<std::shared_ptr<engine::Texture>> TireNormalMap;  // "_BumpMap" by SavedTire_index
};

class Data_Info_Handler : public engine::Component {
 public:
  static engine::Ref<Data_Info_Handler> instance;  // set when enabled (any copy)

  std::shared_ptr<GarageData> garageData;       // the catalogue
  std::string PathName;                         // save-folder name under the data folder
  std::shared_ptr<VehicleData> vehicleData;     // record of the car painted last
  TireSet tires;                                // tyre material and patterns published last

  // Value of a string of hexadecimal digits (0-9, a-f, A-F). Throws on any other character, on an
  // empty string and on a value that does not fit in an int.
  static int HexToDec(std::string_view hex);
  static float HexToFloatNormalized(std::string_view hex);
  // RRGGBB or RRGGBBAA (alpha 1 without it; a seventh digit alone and anything after the eighth
  // are ignored). Throws for a code shorter than six characters or a bad digit.
  static engine::Color GetColorFromString(std::string_view hexString);

  // Paints the body of the car at "CurrentVehicleID" (its default texture back, then the colour).
  // A stored id outside the cars is brought to car 0 (see StoredCarIndex).
  void PaintPanel_ApplyPaint(const std::string& value);
  // Paints the rims of the car at "PlayerVehicleID", brought into range the same way.
  void RimsPanel_ApplyRimPaint(const std::string& value);

  void OnEnable() override;
  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot
