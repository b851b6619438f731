/*
 * Publishes the car list when enabled and hands out its entries by checked index.
 */
#include "garage/Vehicles_Data_Container.h"

#include <fmt/format.h>

#include <stdexcept>

namespace backlot {

engine::Ref<Vehicles_Data_Container> Vehicles_Data_Container::instance;

Vehicle& Vehicles_Data_Container::Entry(int index) {
  // The sign is tested before the cast, which would turn -1 into a huge unsigned number.
  if (index < 0 || static_cast<size_t>(index) >= vehicle.size())
    throw std::out_of_range(fmt::format("car index {} is outside the car list ({} cars)", index, vehicle.size()));
  return vehicle[static_cast<size_t>(index)];
}

void Vehicles_Data_Container::OnEnable() { instance = this; }

}  // namespace backlot
