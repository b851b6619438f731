#include "garage/GarageData.h"

namespace backlot {

const std::string* GarageData::ColorCode(int index) const {
  switch (index) {
    case 0: return &BlackColorValue;
    case 1: return &WhiteColorValue;
    case 2: return &GrayColorValue;
    case 3: return &GoldColorValue;
    case 4: return &GreenColorValue;
    case 5: return &RedColorValue;
    case 6: return &OrangeColorValue;
    case 7: return &BlueColorValue;
    case 8: return &YellowColorValue;
    default: return nullptr;
  }
}

}  // namespace backlot
