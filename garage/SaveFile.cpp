/*
 * Moves a vehicle record between disk and memory: loading decodes the file's bytes into the
 * record, and storing refuses a record whose bar values are not finite.
 */
#include "garage/VehicleData.h"
#include "platform/storage/Files.h"

#include <cmath>

namespace backlot {

// Supplies a temporary buffer; callers with many loads can pass their own to the other overload.
bool LoadSaveFile(const std::string& path, VehicleData& record, std::string* error) {
  std::vector<uint8_t> buffer;
  return LoadSaveFile(path, record, buffer, error);
}

bool LoadSaveFile(const std::string& path, VehicleData& record, std::vector<uint8_t>& buffer, std::string* error) {
  // Decoding is skipped when the read fails.
  return engine::ReadFileInto(path, buffer, error) && DecodeSaveFile(buffer, record, error);
}

bool StoreSaveFile(const std::string& path, const VehicleData& record, std::string* error) {
  for (float v : {record.SpeedValue, record.AccelerationValue, record.HandlingValue}) {
    if (std::isfinite(v)) continue;
    if (error) *error = "the record holds a bar value that is not finite; the file is not written";
    return false;
  }
  return engine::WriteFileAtomic(path, EncodeSaveFile(record), error);
}

}  // namespace backlot
