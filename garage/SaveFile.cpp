#include "garage/VehicleData.h"
#include "platform/storage/Files.h"

namespace backlot {

bool LoadSaveFile(const std::string& path, VehicleData& record, std::string* error) {
  std::optional<std::vector<uint8_t>> bytes = engine::ReadFile(path, error);
  return bytes && DecodeSaveFile(*bytes, record, error);
}

bool StoreSaveFile(const std::string& path, const VehicleData& record, std::string* error) {
  return engine::WriteFileAtomic(path, EncodeSaveFile(record), error);
}

}  // namespace backlot
