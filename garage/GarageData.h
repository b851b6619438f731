#pragma once
// The garage catalogue: the car templates the driving scenes spawn, the rim catalogue and the nine
// paint colour codes. Entry i of every car-indexed list belongs to car i.
#include "garage/VehicleData.h"

#include <string>
#include <vector>

namespace backlot {

// One entry of the rim catalogue.
struct Wheels {
  TemplateRef wheel;  // wheel template; carries a TireWidth component
  int price = 0;      // not used: rim prices come from the rim buttons
};

struct GarageData {
  std::vector<TemplateRef> Cars;  // car i's drivable template (carries car i's VehicleDataManager)
  int SavedWheelIndex = 0;        // not used
  std::vector<Wheels> wheels;     // rim catalogue, indexed by SavedRim_index
  // Colour codes (six or eight hex digits, RRGGBB[AA]) of paint indices 0..8.
  std::string BlackColorValue;
  std::string WhiteColorValue;
  std::string GrayColorValue;
  std::string GoldColorValue;
  std::string GreenColorValue;
  std::string RedColorValue;
  std::string OrangeColorValue;
  std::string BlueColorValue;
  std::string YellowColorValue;

  // The code of paint index 0..8 (Black .. Yellow); null for any other index.
  const std::string* ColorCode(int index) const;
};

}  // namespace backlot
