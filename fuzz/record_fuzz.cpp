// Save files and record texts from disk. The same bytes are read twice: as a whole save file
// (stream, then JSON) and as a record text on its own. Either the reader refuses them and the
// record is left exactly as it was, or what it took survives a write and a read back. For the
// text, a general JSON reader is the referee: the record reader accepts only valid JSON, and it
// accepts every valid JSON object whose members have the types of their fields.
#include "garage/VehicleData.h"
#include "platform/storage/Json.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>

namespace {

using backlot::VehicleData;

VehicleData Start() {
  VehicleData r;
  r.name = "Fuzz";
  r.VehicleName = "Start";
  r.price = 77;
  r.SpeedValue = 12.5f;
  r.SelectedWheel = {"Wheel_Start"};
  return r;
}

bool SameRecord(const VehicleData& a, const VehicleData& b) {
  // NaN never equals itself: compare the written texts instead.
  return backlot::RecordToJson(a) == backlot::RecordToJson(b) && a.name == b.name && a.SelectedWheel == b.SelectedWheel;
}

// Whether a parsed object's members all have the types of their fields.
bool TypesFit(const engine::ordered_json& j) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    auto field = backlot::ReadRecordField(VehicleData{}, it.key());
    if (!field || it.key() == "SelectedWheel") continue;
    const auto& v = *it;
    using Kind = backlot::RecordFieldValue::Kind;
    switch (field->kind) {
      case Kind::Bool:
        if (!v.is_boolean()) return false;
        break;
      case Kind::Float:
        // No game writes a float that is not finite: null and numbers beyond a float are refused.
        if (!v.is_number() || !std::isfinite(static_cast<float>(v.get<double>()))) return false;
        break;
      case Kind::Int:
      case Kind::Enum: {
        if (!v.is_number()) return false;
        double d = v.get<double>();
        if (v.is_number_unsigned() && v.get<uint64_t>() > INT32_MAX) return false;
        if (v.is_number_integer() && !v.is_number_unsigned() && (v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)) return false;
        if (v.is_number_float() && !(std::isfinite(d) && std::floor(d) == d && d >= INT32_MIN && d <= INT32_MAX)) return false;
        break;
      }
      case Kind::Text:
        if (!v.is_string()) return false;
        break;
      case Kind::Reference: break;
    }
  }
  return true;
}

void CheckText(std::string_view text) {
  VehicleData r = Start();
  std::string error;
  bool ok = backlot::RecordFromJson(text, r, &error);
  if (!ok) {
    if (error.empty() || !SameRecord(r, Start())) std::abort();  // refused: explained, nothing changed
  } else {
    if (r.SelectedWheel != Start().SelectedWheel || r.name != "Fuzz") std::abort();  // never taken from a text
    VehicleData again = Start();
    if (!backlot::RecordFromJson(backlot::RecordToJson(r), again) || backlot::RecordToJson(again) != backlot::RecordToJson(r))
      std::abort();
    // Whatever was read, bringing it into range is done in one go, and what it gives survives a
    // write and a read back.
    const backlot::RecordLists lists{.rims = 6, .tires = 4, .vinyls = 3, .spoilers = 2, .scoops = 1};
    backlot::BringIntoRange(r, lists);
    if (!backlot::BringIntoRange(r, lists).empty()) std::abort();
    VehicleData ranged = Start();
    if (!backlot::RecordFromJson(backlot::RecordToJson(r), ranged) || !backlot::BringIntoRange(ranged, lists).empty())
      std::abort();
  }

  // The referee. Left out: texts with a zero byte (the general reader takes one as the end of the
  // text; no JSON may hold one raw) and duplicate top-level names (it keeps the last one only).
  if (text.find('\0') != std::string_view::npos) {
    if (ok) std::abort();
    return;
  }
  std::set<std::string> keys;
  bool duplicates = false;
  auto json = [&]() -> std::optional<engine::ordered_json> {
    try {
      return engine::ordered_json::parse(text.begin(), text.end(),
                                         [&](int depth, engine::ordered_json::parse_event_t event, engine::ordered_json& value) {
                                           if (depth == 1 && event == engine::ordered_json::parse_event_t::key)
                                             duplicates |= !keys.insert(value.get<std::string>()).second;
                                           return true;
                                         });
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }();
  if (!json) {
    if (ok) std::abort();  // took a text that is not JSON
    return;
  }
  if (!json->is_object()) {
    if (ok) std::abort();
    return;
  }
  if (duplicates) return;
  if (ok != TypesFit(*json)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);

  VehicleData r = Start();
  std::string error;
  if (!backlot::DecodeSaveFile(bytes, r, &error)) {
    if (error.empty() || !SameRecord(r, Start())) std::abort();
  } else {
    VehicleData again = Start();
    if (!backlot::DecodeSaveFile(backlot::EncodeSaveFile(r), again) || !SameRecord(again, r)) std::abort();
  }

  CheckText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
