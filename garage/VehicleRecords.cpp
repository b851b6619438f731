/*
 * Appends car records and finds them by index or name, handing out shared pointers so that every
 * holder edits the same object.
 */
#include "garage/VehicleRecords.h"

namespace backlot {

std::shared_ptr<VehicleData> VehicleRecords::Add(VehicleData initial) {
  records_.push_back(std::make_shared<VehicleData>(std::move(initial)));
  return records_.back();
}

std::shared_ptr<VehicleData> VehicleRecords::Record(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return records_[static_cast<size_t>(index)];
}

std::shared_ptr<VehicleData> VehicleRecords::Find(std::string_view recordName) const {
  // With duplicate names the record added first wins.
  for (const auto& r : records_)
    if (r->name == recordName) return r;
  return nullptr;
}

}  // namespace backlot
