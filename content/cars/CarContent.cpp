#include "content/cars/CarContent.h"

#include "garage/Data_Info_Handler.h"
#include "platform/log/Log.h"
#include "platform/render/Texture.h"
#include "platform/storage/Json.h"

#include <fmt/format.h>

#include <cmath>
#include <initializer_list>
#include <set>
#include <stdexcept>

namespace backlot::content::cars {

namespace {

using engine::ordered_json;

// A fault in a content file; the message already names where.
struct ContentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the members of one JSON object, naming `where` ("cars.json: car 2 ('Marlin')") in faults.
class Members {
 public:
  Members(const ordered_json& object, std::string where) : object_(object), where_(std::move(where)) {
    if (!object_.is_object()) Fail("must be a JSON object");
  }

  [[noreturn]] void Fail(const std::string& why) const { throw ContentError(where_ + ": " + why); }
  [[noreturn]] void Fail(std::string_view key, const std::string& why) const {
    throw ContentError(fmt::format("{}: member '{}' {}", where_, key, why));
  }

  bool Has(std::string_view key) const { return object_.contains(key); }
  const ordered_json& Get(std::string_view key) const {
    auto it = object_.find(key);
    if (it == object_.end()) Fail(key, "is missing");
    return *it;
  }
  // Every member must be one of `known`: a misspelt name is a fault, not a silent default.
  void OnlyKnown(std::initializer_list<std::string_view> known) const {
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      bool found = false;
      for (auto k : known) found = found || k == it.key();
      if (!found) Fail(it.key(), "is not a known member");
    }
  }

  std::string String(std::string_view key) const {
    const auto& v = Get(key);
    if (!v.is_string()) Fail(key, "must be a string");
    return v.get<std::string>();
  }
  float Number(std::string_view key, float min, float max) const {
    const auto& v = Get(key);
    if (!v.is_number()) Fail(key, "must be a number");
    double d = v.get<double>();
    if (!std::isfinite(d) || d < min || d > max) Fail(key, fmt::format("must lie between {} and {} (it is {})", min, max, d));
    return static_cast<float>(d);
  }
  int Int(std::string_view key, int min, int max) const {
    const auto& v = Get(key);
    if (!v.is_number_integer()) Fail(key, "must be a whole number");
    auto i = v.get<int64_t>();
    if (i < min || i > max) Fail(key, fmt::format("must lie between {} and {} (it is {})", min, max, i));
    return static_cast<int>(i);
  }
  bool Bool(std::string_view key) const {
    const auto& v = Get(key);
    if (!v.is_boolean()) Fail(key, "must be true or false");
    return v.get<bool>();
  }
  const ordered_json& Array(std::string_view key) const {
    const auto& v = Get(key);
    if (!v.is_array()) Fail(key, "must be a list");
    return v;
  }
  engine::Color Colour(std::string_view key) const {
    std::string code = String(key);
    try {
      return Data_Info_Handler::GetColorFromString(code);
    } catch (const std::exception& e) {
      Fail(key, e.what());
    }
  }
  // An enumeration given by member name ("TCS") or by number.
  template <typename E>
  E Enum(std::string_view key, int count) const {
    const auto& v = Get(key);
    if (v.is_string()) {
      for (int i = 0; i < count; ++i)
        if (Name(static_cast<E>(i)) == v.get<std::string>()) return static_cast<E>(i);
      Fail(key, fmt::format("names no member: '{}'", v.get<std::string>()));
    }
    return static_cast<E>(Int(key, 0, count - 1));
  }

  const std::string& Where() const { return where_; }

 private:
  const ordered_json& object_;
  std::string where_;
};

ordered_json ParseFile(std::string_view text, std::string_view file) {
  std::string why;
  auto json = engine::ParseJson(text, &why);
  if (!json) throw ContentError(fmt::format("{}: not valid JSON: {}", file, why));
  return std::move(*json);
}

// A name safe as a folder and file name: letters, digits, '_' and '-'.
bool IsPlainName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  return true;
}

GeneratedTexture ReadTexture(const ordered_json& j, const std::string& where) {
  Members m(j, where);
  m.OnlyKnown({"generator", "primary", "secondary", "count"});
  GeneratedTexture t;
  t.generator = m.String("generator");
  if (!engine::TextureGenerators::Has(t.generator)) m.Fail("generator", fmt::format("names no texture generator: '{}'", t.generator));
  if (m.Has("primary")) t.primary = m.Colour("primary");
  if (m.Has("secondary")) t.secondary = m.Colour("secondary");
  if (m.Has("count")) t.count = m.Int("count", 1, 64);
  return t;
}

void ReadGarage(const ordered_json& j, GarageContent& out) {
  Members m(j, "garage.json");
  m.OnlyKnown({"PathName", "colors", "tires", "tireColor", "rimColor"});
  out.PathName = m.String("PathName");
  if (!IsPlainName(out.PathName)) m.Fail("PathName", "must be a plain folder name (letters, digits, '_' and '-')");
  Members colors(m.Get("colors"), "garage.json: colors");
  for (int i = 0; i < kBodyColorCount; ++i) {
    std::string_view name = Name(static_cast<BodyColorValue>(i));
    colors.Colour(name);  // checks the code
    out.colorCodes[static_cast<size_t>(i)] = colors.String(name);
  }
  const auto& tires = m.Array("tires");
  if (tires.empty()) m.Fail("tires", "must list at least one tyre pattern");
  for (size_t i = 0; i < tires.size(); ++i) {
    Members t(tires[i], fmt::format("garage.json: tyre pattern {}", i));
    t.OnlyKnown({"pattern", "normalMap"});
    TirePattern p{t.String("pattern"), t.String("normalMap")};
    if (!engine::TextureGenerators::Has(p.pattern)) t.Fail("pattern", "names no texture generator: '" + p.pattern + "'");
    if (!engine::TextureGenerators::Has(p.normalMap)) t.Fail("normalMap", "names no texture generator: '" + p.normalMap + "'");
    out.tires.push_back(std::move(p));
  }
  out.tireColor = m.Colour("tireColor");
  out.rimColor = m.Colour("rimColor");
}

void ReadWheels(const ordered_json& j, GarageContent& out) {
  Members m(j, "wheels.json");
  m.OnlyKnown({"tireWidths", "wheels"});
  const auto& widths = m.Array("tireWidths");
  if (widths.size() != 4) m.Fail("tireWidths", "must hold four widths, one per width level");
  for (size_t i = 0; i < 4; ++i) {
    if (!widths[i].is_number() || widths[i].get<double>() <= 0.0 || widths[i].get<double>() > 0.6)
      m.Fail("tireWidths", fmt::format("entry {} must be a width between 0 and 0.6 m", i));
    out.tireWidths[i] = widths[i].get<float>();
  }
  const auto& wheels = m.Array("wheels");
  if (wheels.empty()) m.Fail("wheels", "must list at least one wheel");
  std::set<std::string> names;
  for (size_t i = 0; i < wheels.size(); ++i) {
    Members w(wheels[i], fmt::format("wheels.json: wheel {}", i));
    w.OnlyKnown({"template", "price", "radius", "rimRadius", "style", "spokes", "spokeWidth"});
    WheelDefinition d;
    d.templateName = w.String("template");
    if (!IsPlainName(d.templateName)) w.Fail("template", "must be a plain name (letters, digits, '_' and '-')");
    if (!names.insert(d.templateName).second) w.Fail("template", "'" + d.templateName + "' is used twice");
    d.price = w.Int("price", 0, 1000000);
    d.radius = w.Number("radius", 0.2f, 0.6f);
    d.rimRadius = w.Number("rimRadius", 0.1f, 0.55f);
    if (d.rimRadius >= d.radius) w.Fail("rimRadius", "must be smaller than the tyre's radius");
    d.style = w.String("style");
    if (d.style != "spokes" && d.style != "disc" && d.style != "twin" && d.style != "turbine" && d.style != "steel")
      w.Fail("style", "must be one of spokes, disc, twin, turbine, steel (it is '" + d.style + "')");
    d.spokes = w.Int("spokes", 3, 24);
    d.spokeWidth = w.Number("spokeWidth", 0.01f, 0.2f);
    out.wheels.push_back(std::move(d));
  }
}

// The initial record: any saved field may be given; the rest keep the record's defaults.
VehicleData ReadRecord(const Members& m) {
  m.OnlyKnown({"name", "VehicleName", "price", "TopSpeed", "Class", "Breakes", "CompanyName", "MaxTorque",
               "transmissionType", "Mileage", "SpeedValue", "AccelerationValue", "HandlingValue", "BodyColor",
               "RimColor", "vinylIsApplied", "SpoilerIsApplied", "SkooperIsApplied", "isUnlocked", "SavedColor_index",
               "SavedRimColor_index", "SavedVinyl_index", "SavedSpoiler_index", "SavedSkooper_index", "SavedRim_index",
               "SavedTire_index", "SavedTireWidth_index", "SpeedLevel", "AccelerationLevel", "HandlingLevel"});
  VehicleData r;
  r.name = m.String("name");
  if (!IsPlainName(r.name)) m.Fail("name", "must be a plain name (letters, digits, '_' and '-'): it names the save folder");
  r.VehicleName = m.String("VehicleName");
  r.price = m.Int("price", 0, 1000000);
  r.TopSpeed = m.Int("TopSpeed", 40, 500);
  r.Class = m.Enum<VehicleClass>("Class", 3);
  r.Breakes = m.Enum<Breaking>("Breakes", 3);
  r.CompanyName = m.String("CompanyName");
  r.MaxTorque = m.String("MaxTorque");
  r.transmissionType = m.Enum<Transmission>("transmissionType", 2);
  r.Mileage = m.String("Mileage");
  r.SpeedValue = m.Number("SpeedValue", 0, 100);
  r.AccelerationValue = m.Number("AccelerationValue", 0, 100);
  r.HandlingValue = m.Number("HandlingValue", 0, 100);
  r.BodyColor = m.Enum<BodyColorValue>("BodyColor", kBodyColorCount);
  r.SavedColor_index = static_cast<int32_t>(r.BodyColor);
  if (m.Has("RimColor")) r.RimColor = m.Enum<BodyColorValue>("RimColor", kBodyColorCount);
  auto optBool = [&](std::string_view key, bool& field) { if (m.Has(key)) field = m.Bool(key); };
  auto optInt = [&](std::string_view key, int32_t& field, int lo, int hi) { if (m.Has(key)) field = m.Int(key, lo, hi); };
  optBool("vinylIsApplied", r.vinylIsApplied);
  optBool("SpoilerIsApplied", r.SpoilerIsApplied);
  optBool("SkooperIsApplied", r.SkooperIsApplied);
  optBool("isUnlocked", r.isUnlocked);
  optInt("SavedColor_index", r.SavedColor_index, 0, kBodyColorCount - 1);
  optInt("SavedRimColor_index", r.SavedRimColor_index, 0, kBodyColorCount - 1);
  optInt("SavedVinyl_index", r.SavedVinyl_index, 0, 63);
  optInt("SavedSpoiler_index", r.SavedSpoiler_index, 0, 63);
  optInt("SavedSkooper_index", r.SavedSkooper_index, 0, 63);
  optInt("SavedRim_index", r.SavedRim_index, 0, 63);
  optInt("SavedTire_index", r.SavedTire_index, 0, 63);
  optInt("SavedTireWidth_index", r.SavedTireWidth_index, 0, 3);
  optInt("SpeedLevel", r.SpeedLevel, 1, 5);
  optInt("AccelerationLevel", r.AccelerationLevel, 1, 5);
  optInt("HandlingLevel", r.HandlingLevel, 1, 5);
  return r;
}

CarTuning ReadTuning(const Members& m) {
  m.OnlyKnown({"mass", "maxEngineTorque", "maxEngineTorqueAtRPM", "minEngineRPM", "maxEngineRPM", "brakeTorque",
               "drivenWheels", "downForce", "steerAngle", "highSpeedSteerAngle"});
  CarTuning t;
  t.mass = m.Number("mass", 300, 5000);
  t.maxEngineTorque = m.Number("maxEngineTorque", 50, 3000);
  t.minEngineRPM = m.Number("minEngineRPM", 300, 3000);
  t.maxEngineRPM = m.Number("maxEngineRPM", 2000, 20000);
  if (t.maxEngineRPM <= t.minEngineRPM) m.Fail("maxEngineRPM", "must be above minEngineRPM");
  t.maxEngineTorqueAtRPM = m.Number("maxEngineTorqueAtRPM", 300, 20000);
  if (t.maxEngineTorqueAtRPM < t.minEngineRPM || t.maxEngineTorqueAtRPM > t.maxEngineRPM)
    m.Fail("maxEngineTorqueAtRPM", "must lie between minEngineRPM and maxEngineRPM");
  t.brakeTorque = m.Number("brakeTorque", 100, 20000);
  std::string driven = m.String("drivenWheels");
  if (driven == "Front") t.drivenWheels = DrivenWheels::Front;
  else if (driven == "Rear") t.drivenWheels = DrivenWheels::Rear;
  else if (driven == "All") t.drivenWheels = DrivenWheels::All;
  else m.Fail("drivenWheels", "must be Front, Rear or All (it is '" + driven + "')");
  t.downForce = m.Number("downForce", 0, 500);
  t.steerAngle = m.Number("steerAngle", 5, 60);
  t.highSpeedSteerAngle = m.Number("highSpeedSteerAngle", 1, 60);
  if (t.highSpeedSteerAngle > t.steerAngle) m.Fail("highSpeedSteerAngle", "must not exceed steerAngle");
  return t;
}

CarLook ReadLook(const Members& m) {
  m.OnlyKnown({"style", "length", "width", "wheelbase", "track", "rideHeight", "lowerHeight", "upperHeight",
               "cabinLength", "cabinHeight", "cabinOffset", "cabinWidth", "hoodLength", "trunkLength", "doors"});
  CarLook l;
  l.style = m.String("style");
  l.length = m.Number("length", 2.5f, 7.0f);
  l.width = m.Number("width", 1.2f, 2.6f);
  l.wheelbase = m.Number("wheelbase", 1.5f, 4.5f);
  if (l.wheelbase > l.length - 0.8f) m.Fail("wheelbase", "leaves no room for the wheels inside the length");
  l.track = m.Number("track", 1.0f, 2.4f);
  if (l.track > l.width) m.Fail("track", "must not exceed the width");
  l.rideHeight = m.Number("rideHeight", 0.05f, 0.6f);
  l.lowerHeight = m.Number("lowerHeight", 0.1f, 1.0f);
  l.upperHeight = m.Number("upperHeight", 0.05f, 1.0f);
  l.cabinLength = m.Number("cabinLength", 0.5f, 5.0f);
  l.cabinHeight = m.Number("cabinHeight", 0.2f, 1.5f);
  l.cabinOffset = m.Number("cabinOffset", -2.0f, 2.0f);
  if (std::abs(l.cabinOffset) + l.cabinLength / 2 > l.length / 2) m.Fail("cabinOffset", "puts the cabin past the body's ends");
  l.cabinWidth = m.Number("cabinWidth", 0.4f, 1.0f);
  l.hoodLength = m.Number("hoodLength", 0.2f, 3.0f);
  l.trunkLength = m.Number("trunkLength", 0.1f, 3.0f);
  l.doors = m.Int("doors", 2, 4);
  if (l.doors != 2 && l.doors != 4) m.Fail("doors", "must be 2 or 4");
  return l;
}

std::vector<std::string> ReadKinds(const Members& m, std::string_view key, std::initializer_list<std::string_view> kinds) {
  std::vector<std::string> out;
  const auto& list = m.Array(key);
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) m.Fail(key, fmt::format("entry {} must be a string", i));
    std::string kind = list[i].get<std::string>();
    bool known = false;
    for (auto k : kinds) known = known || k == kind;
    if (!known) m.Fail(key, fmt::format("entry {} names no known kind: '{}'", i, kind));
    out.push_back(std::move(kind));
  }
  return out;
}

void ReadCars(const ordered_json& j, GarageContent& out) {
  Members m(j, "cars.json");
  m.OnlyKnown({"cars"});
  const auto& cars = m.Array("cars");
  if (cars.empty()) m.Fail("cars", "must list at least one car");
  std::set<std::string> records, templates;
  for (size_t i = 0; i < cars.size(); ++i) {
    std::string where = fmt::format("cars.json: car {}", i);
    Members c(cars[i], where);
    if (c.Has("record") && cars[i]["record"].is_object() && cars[i]["record"].contains("name") &&
        cars[i]["record"]["name"].is_string())
      where += " ('" + cars[i]["record"]["name"].get<std::string>() + "')";
    Members car(cars[i], where);
    car.OnlyKnown({"template", "record", "tuning", "look", "defaultTexture", "vinyls", "spoilers", "scoops"});
    CarDefinition d;
    d.templateName = car.String("template");
    if (d.templateName != fmt::format("Car_{}", i)) car.Fail("template", fmt::format("must be Car_{}: templates follow the car index", i));
    if (!templates.insert(d.templateName).second) car.Fail("template", "is used twice");
    d.record = ReadRecord(Members(car.Get("record"), where + ": record"));
    if (!records.insert(d.record.name).second) car.Fail("record", "name '" + d.record.name + "' is used by an earlier car");
    if (i == 0 && d.record.price != 0) car.Fail("record", "price of car 0 must be 0: the first car is free");
    d.tuning = ReadTuning(Members(car.Get("tuning"), where + ": tuning"));
    d.tuning.maxSpeed = static_cast<float>(d.record.TopSpeed);
    d.tuning.brakingAid = d.record.Breakes;
    d.look = ReadLook(Members(car.Get("look"), where + ": look"));
    if (car.Has("defaultTexture") && !car.Get("defaultTexture").is_null())
      d.defaultTexture = ReadTexture(car.Get("defaultTexture"), where + ": defaultTexture");
    const auto& vinyls = car.Array("vinyls");
    for (size_t k = 0; k < vinyls.size(); ++k) d.vinyls.push_back(ReadTexture(vinyls[k], fmt::format("{}: vinyl {}", where, k)));
    d.spoilers = ReadKinds(car, "spoilers", {"lip", "wing", "tall", "ducktail"});
    d.scoops = ReadKinds(car, "scoops", {"flat", "tall", "twin"});
    // What a car offers is what it has models and textures for.
    d.record.hasVinyls = !d.vinyls.empty();
    d.record.hasSpoilers = !d.spoilers.empty();
    d.record.hasSkoopers = !d.scoops.empty();

    // Indices of the initial record must point into their lists.
    Members rec(car.Get("record"), where + ": record");
    auto inside = [&](std::string_view key, int32_t value, size_t size, bool offered) {
      if (offered && (value < 0 || static_cast<size_t>(value) >= size))
        rec.Fail(key, fmt::format("is {}, outside its list of {}", value, size));
    };
    inside("SavedRim_index", d.record.SavedRim_index, out.wheels.size(), true);
    inside("SavedTire_index", d.record.SavedTire_index, out.tires.size(), true);
    inside("SavedVinyl_index", d.record.SavedVinyl_index, d.vinyls.size(), d.record.vinylIsApplied);
    inside("SavedSpoiler_index", d.record.SavedSpoiler_index, d.spoilers.size(), d.record.SpoilerIsApplied && d.record.hasSpoilers);
    inside("SavedSkooper_index", d.record.SavedSkooper_index, d.scoops.size(), d.record.SkooperIsApplied && d.record.hasSkoopers);
    if (d.record.vinylIsApplied && !d.record.hasVinyls) rec.Fail("vinylIsApplied", "is true but the car lists no vinyls");
    out.cars.push_back(std::move(d));
  }
}

}  // namespace

std::optional<GarageContent> ParseGarageContent(std::string_view garageJson, std::string_view wheelsJson,
                                                std::string_view carsJson, std::string* error) {
  GarageContent out;
  try {
    ReadGarage(ParseFile(garageJson, "garage.json"), out);
    ReadWheels(ParseFile(wheelsJson, "wheels.json"), out);
    ReadCars(ParseFile(carsJson, "cars.json"), out);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
  return out;
}

const GarageContent& ShippedContent() {
  static const GarageContent content = [] {
    std::string why;
    auto parsed = ParseGarageContent(ShippedGarageJson(), ShippedWheelsJson(), ShippedCarsJson(), &why);
    if (!parsed) {
      engine::log::Error("The garage content is faulty, the garage stays empty: {}", why);
      return GarageContent{};
    }
    return std::move(*parsed);
  }();
  return content;
}

}  // namespace backlot::content::cars
