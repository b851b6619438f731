#pragma once
// Every car's record for the whole run, by car index. The garage car and the driving-scene car of
// one index share the record object, so a change made in the garage shows in the driving scenes.
#include "garage/VehicleData.h"
#include "platform/core/Engine.h"

#include <memory>
#include <string_view>
#include <vector>

namespace backlot {

class VehicleRecords : public engine::Service {
 public:
  explicit VehicleRecords(engine::Engine&) {}

  // Adds car `Count()`'s record with its initial values; returns it.
  std::shared_ptr<VehicleData> Add(VehicleData initial);
  // The record of car `index`, or null.
  std::shared_ptr<VehicleData> Record(int index) const;
  // The record with this record name, or null.
  std::shared_ptr<VehicleData> Find(std::string_view recordName) const;
  int Count() const { return static_cast<int>(records_.size()); }
  void Clear() { records_.clear(); }

 private:
  std::vector<std::shared_ptr<VehicleData>> records_;
};

}  // namespace backlot
