/*
 * Finds a paint code by its index, and checks a stored car index against the number of cars,
 * overwriting it when it is out of range.
 */
#include "garage/GarageData.h"

#include "platform/log/Log.h"
#include "platform/storage/Prefs.h"

namespace backlot {

// The pointer leads into this object, so it must not outlive the catalogue.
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

int StoredCarIndex(keys::IntKey key, size_t count) {
  const int id = engine::Prefs().Get(key);
  // With five cars, 4 is returned as it is, while 5 or -1 goes on to the reset.
  if (count == 0 || (id >= 0 && static_cast<size_t>(id) < count)) return id;
  engine::log::Error("the stored car id {} {} is not one of the {} cars; car 0 is used and stored", key.Name(), id, count);
  engine::Prefs().Set(key, 0);
  return 0;
}

}  // namespace backlot
