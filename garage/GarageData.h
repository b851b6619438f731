#pragma once
// The garage catalogue: the car templates the driving scenes spawn, the rim catalogue and the nine
// paint colour codes. Entry i of every car-indexed list belongs to car i.
#include "garage/VehicleData.h"
#include "shell/PrefKeys.h"

#include <cstddef>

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

// The car index stored under `key` ("PlayerVehicleID", "CurrentVehicleID") when it is one of the
// `count` cars. A stored id outside them (a hand-edited or damaged store) falls back to car 0,
// which is stored, so the one error line says it once. With no cars the stored value is returned.
int StoredCarIndex(keys::IntKey key, size_t count);

}  // namespace backlot
