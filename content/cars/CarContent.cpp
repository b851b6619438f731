/*
 * Turns three JSON texts, for the garage, the wheels and the cars, into one checked GarageContent.
 * The Read functions fill the same object in that order, since each car's saved indices are
 * checked against the tyres and wheels already read. A broken rule is reported through
 * ContentObject::Fail and ends the parse; ParseGarageContent catches ContentError and hands back
 * its text with no content, so callers do not see a half-filled result. LoadedContent parses the
 * shipped texts on first use, and UseGarageContent puts other content in play in front of them.
 */
#include "content/cars/CarContent.h"

#include "content/ContentReader.h"
#include "garage/ColorCode.h"
#include "platform/log/Log.h"
#include "platform/render/Texture.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <list>
#include <set>

namespace backlot::content::cars {

namespace {

using engine::ordered_json;

// The strings in these four tables are the spellings used in the content files. They are handed to
// Kind and Kinds together with the enum type, so a new enum value needs an entry here before a
// file can name it.
constexpr std::array<KindName<DrivenWheels>, 3> kDrivenWheels{{
    {DrivenWheels::Front, "Front"},
    {DrivenWheels::Rear, "Rear"},
    {DrivenWheels::All, "All"},
}};
constexpr std::array<KindName<WheelStyle>, 5> kWheelStyles{{
    {WheelStyle::Spokes, "spokes"},
    {WheelStyle::Disc, "disc"},
    {WheelStyle::Twin, "twin"},
    {WheelStyle::Turbine, "turbine"},
    {WheelStyle::Steel, "steel"},
}};
constexpr std::array<KindName<SpoilerKind>, 4> kSpoilers{{
    {SpoilerKind::Lip, "lip"},
    {SpoilerKind::Wing, "wing"},
    {SpoilerKind::Tall, "tall"},
    {SpoilerKind::Ducktail, "ducktail"},
}};
constexpr std::array<KindName<ScoopKind>, 3> kScoops{{
    {ScoopKind::Flat, "flat"},
    {ScoopKind::Tall, "tall"},
    {ScoopKind::Twin, "twin"},
}};

constexpr Range Metres(double min, double max) { return {min, max, "m"}; }

// Reads a colour code and ties a decoding error to the member it came from, so the message points
// into the file. String is called outside the try, so its own errors pass through unwrapped. The
// function relies on Fail not returning, as there is no colour to give back after it.
engine::Color Colour(const ContentObject& m, std::string_view key) {
  std::string code = m.String(key);
  try {
    return GetColorFromString(code);
  } catch (const std::exception& e) {
    m.Fail(key, e.what());
  }
}

// A name safe as a folder and file name: letters, digits, '_' and '-'.
bool IsPlainName(std::string_view s) {
  if (s.empty()) return false;
  // Compares against explicit ASCII ranges, so the result does not depend on the locale. Dots,
  // slashes and spaces are refused, which rules out names such as "../a" that would lead to
  // another folder.
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  return true;
}

// Shared by a car's default texture and its vinyls. Only the generator is required; the other
// members replace the defaults of GeneratedTexture when given. The generator is looked up during
// the parse, so generators have to be registered before the content is read.
GeneratedTexture ReadTexture(const ContentObject& m) {
  GeneratedTexture t;
  t.generator = m.String("generator");
  if (!engine::TextureGenerators::Has(t.generator)) m.Fail("generator", fmt::format("names no texture generator: '{}'", t.generator));
  if (m.Has("primary")) t.primary = Colour(m, "primary");
  if (m.Has("secondary")) t.secondary = Colour(m, "secondary");
  if (m.Has("count")) t.count = m.Int("count", 1, 64);
  return t;
}

// Names the members ReadTexture reads, so the two must change together. At namespace scope the
// list's backing array lives as long as the program, which makes it fine to pass around.
const std::initializer_list<std::string_view> kTextureMembers{"generator", "primary", "secondary", "count"};

// A list of exactly `count` whole numbers in min..max (`count` 0: any length).
std::vector<int> WholeNumbers(const ContentObject& m, std::string_view member, size_t count, int min, int max) {
  const ordered_json& list = m.List(member);
  if (count && list.size() != count) m.Fail(member, fmt::format("must be a list of {} whole numbers", count));
  std::vector<int> out;
  for (size_t i = 0; i < list.size(); ++i) {
    // Judges the JSON type, not the value: 5.0 is stored as a floating-point number and is
    // refused.
    if (!list[i].is_number_integer()) m.Fail(member, fmt::format("entry {} must be a whole number", i));
    // Read as 64 bits so that the range is tested before narrowing: 5000000000 is reported as out
    // of range instead of turning into some other int.
    const auto v = list[i].get<int64_t>();
    if (v < min || v > max) m.Fail(member, fmt::format("entry {} is {}, outside {}..{}", i, v, min, max));
    out.push_back(static_cast<int>(v));
  }
  return out;
}

void ReadGarage(const ordered_json& j, std::string_view file, GarageContent& out) {
  const ContentObject m(j, std::string(file),
                        {"comment", "PathName", "colors", "tires", "tireColor", "rimColor", "upgradePrices", "rewardedCarsIndex"});
  // Four stages to buy per kind, in diamonds.
  const ContentObject prices = m.Object("upgradePrices", {"speed", "acceleration", "handling"});
  // Four prices match the levels 1 to 5 that ReadRecord accepts, as there are four steps between
  // five levels.
  out.upgradePrices.speed = WholeNumbers(prices, "speed", 4, 1, 100000);
  out.upgradePrices.acceleration = WholeNumbers(prices, "acceleration", 4, 1, 100000);
  out.upgradePrices.handling = WholeNumbers(prices, "handling", 4, 1, 100000);
  // Starts at 1, so car 0, which ReadCars requires to be free, cannot be a reward. The limit of
  // 1000 is only a first bound: the cars are not read yet, so ParseGarageContent compares the
  // entries with the real number of cars at the end.
  out.rewardedCarsIndex = WholeNumbers(m, "rewardedCarsIndex", 0, 1, 1000);
  out.PathName = m.String("PathName");
  if (!IsPlainName(out.PathName)) m.Fail("PathName", "must be a plain folder name (letters, digits, '_' and '-')");
  const ContentObject colors = m.Object("colors", {"Black", "White", "Gray", "Gold", "Green", "Red", "Orange", "Blue", "Yellow"});
  // Walks the enum, not the JSON, so colorCodes is indexed by BodyColorValue whatever order the
  // file uses. The code is kept as text; the decoded colour is thrown away. A new body colour also
  // needs its name in the list above.
  for (int i = 0; i < kBodyColorCount; ++i) {
    std::string_view name = Name(static_cast<BodyColorValue>(i));
    Colour(colors, name);  // checks the code
    out.colorCodes[static_cast<size_t>(i)] = colors.String(name);
  }
  for (const ContentObject& t : m.Entries("tires", "tyre pattern", {"pattern", "normalMap"}, 1)) {
    TirePattern p{t.String("pattern"), t.String("normalMap")};
    if (!engine::TextureGenerators::Has(p.pattern)) t.Fail("pattern", "names no texture generator: '" + p.pattern + "'");
    if (!engine::TextureGenerators::Has(p.normalMap)) t.Fail("normalMap", "names no texture generator: '" + p.normalMap + "'");
    out.tires.push_back(std::move(p));
  }
  out.tireColor = Colour(m, "tireColor");
  out.rimColor = Colour(m, "rimColor");
}

void ReadWheels(const ordered_json& j, std::string_view file, GarageContent& out) {
  const ContentObject m(j, std::string(file), {"comment", "tireWidths", "wheels"});
  // One width per width level.
  const std::vector<float> widths = m.Numbers("tireWidths", out.tireWidths.size(), Metres(0.05, 0.6));
  std::copy(widths.begin(), widths.end(), out.tireWidths.begin());
  std::set<std::string> names;
  for (const ContentObject& w :
       m.Entries("wheels", "wheel", {"template", "price", "radius", "rimRadius", "style", "spokes", "spokeWidth"}, 1)) {
    WheelDefinition d;
    d.templateName = w.String("template");
    if (!IsPlainName(d.templateName)) w.Fail("template", "must be a plain name (letters, digits, '_' and '-')");
    // insert reports false in `second` when the name was already there, which catches duplicates
    // in a single lookup.
    if (!names.insert(d.templateName).second) w.Fail("template", "'" + d.templateName + "' is used twice");
    d.price = w.Int("price", 0, 1000000);
    d.radius = w.Number("radius", Metres(0.2, 0.6));
    d.rimRadius = w.Number("rimRadius", Metres(0.1, 0.55));
    // Needed besides the two ranges, because they overlap: a rim of 0.5 in a tyre of 0.4 passes
    // both and would stick out of the tyre.
    if (d.rimRadius >= d.radius) w.Fail("rimRadius", "must be smaller than the tyre's radius");
    d.style = w.Kind<WheelStyle>("style", kWheelStyles);
    d.spokes = w.Int("spokes", 3, 24);
    d.spokeWidth = w.Number("spokeWidth", Metres(0.01, 0.2));
    // The position in this list is what a record's SavedRim_index refers to, so reordering the
    // wheels in the file changes the rims of cars that name them.
    out.wheels.push_back(std::move(d));
  }
}

// The initial record: any saved field may be given; the rest keep the record's defaults.
VehicleData ReadRecord(const ContentObject& m) {
  VehicleData r;
  r.name = m.String("name");
  if (!IsPlainName(r.name)) m.Fail("name", "must be a plain name (letters, digits, '_' and '-'): it names the save folder");
  r.VehicleName = m.String("VehicleName");
  r.price = m.Int("price", 0, 1000000);
  r.TopSpeed = m.Int("TopSpeed", 40, 500);
  r.Class = m.NamedEnum<VehicleClass>("Class", 3);
  r.Breakes = m.NamedEnum<Breaking>("Breakes", 3);
  r.CompanyName = m.String("CompanyName");
  r.MaxTorque = m.String("MaxTorque");
  r.transmissionType = m.NamedEnum<Transmission>("transmissionType", 2);
  r.Mileage = m.String("Mileage");
  constexpr Range kPercent{0, 100, "%"};
  r.SpeedValue = m.Number("SpeedValue", kPercent);
  r.AccelerationValue = m.Number("AccelerationValue", kPercent);
  r.HandlingValue = m.Number("HandlingValue", kPercent);
  r.BodyColor = m.NamedEnum<BodyColorValue>("BodyColor", kBodyColorCount);
  // The saved index follows the body colour by default. This has to come before the optional
  // SavedColor_index below, which would otherwise be overwritten.
  r.SavedColor_index = static_cast<int32_t>(r.BodyColor);
  if (m.Has("RimColor")) r.RimColor = m.NamedEnum<BodyColorValue>("RimColor", kBodyColorCount);
  // Both helpers leave the field untouched when the key is absent, so the default in VehicleData
  // stands. A key that is present is checked in full.
  auto optBool = [&](std::string_view key, bool& field) { if (m.Has(key)) field = m.Bool(key); };
  auto optInt = [&](std::string_view key, int32_t& field, int lo, int hi) { if (m.Has(key)) field = m.Int(key, lo, hi); };
  optBool("vinylIsApplied", r.vinylIsApplied);
  optBool("SpoilerIsApplied", r.SpoilerIsApplied);
  optBool("SkooperIsApplied", r.SkooperIsApplied);
  optBool("isUnlocked", r.isUnlocked);
  optInt("SavedColor_index", r.SavedColor_index, 0, kBodyColorCount - 1);
  optInt("SavedRimColor_index", r.SavedRimColor_index, 0, kBodyColorCount - 1);
  // For vinyl, spoiler, scoop, rim and tyre, 0 to 63 is a coarse limit; the lists' real lengths
  // are known only in ReadCars, which checks the indices again.
  optInt("SavedVinyl_index", r.SavedVinyl_index, 0, 63);
  optInt("SavedSpoiler_index", r.SavedSpoiler_index, 0, 63);
  optInt("SavedSkooper_index", r.SavedSkooper_index, 0, 63);
  optInt("SavedRim_index", r.SavedRim_index, 0, 63);
  optInt("SavedTire_index", r.SavedTire_index, 0, 63);
  // ReadCars does not check this one again, so the bound of 3 must be kept in step with the number
  // of tyre widths.
  optInt("SavedTireWidth_index", r.SavedTireWidth_index, 0, 3);
  optInt("SpeedLevel", r.SpeedLevel, 1, 5);
  optInt("AccelerationLevel", r.AccelerationLevel, 1, 5);
  optInt("HandlingLevel", r.HandlingLevel, 1, 5);
  return r;
}

// Must list each key that ReadRecord reads. hasVinyls, hasSpoilers and hasSkoopers are not among
// them, because ReadCars derives them from the car's lists.
const std::initializer_list<std::string_view> kRecordMembers{
    "name", "VehicleName", "price", "TopSpeed", "Class", "Breakes", "CompanyName", "MaxTorque",
    "transmissionType", "Mileage", "SpeedValue", "AccelerationValue", "HandlingValue", "BodyColor",
    "RimColor", "vinylIsApplied", "SpoilerIsApplied", "SkooperIsApplied", "isUnlocked", "SavedColor_index",
    "SavedRimColor_index", "SavedVinyl_index", "SavedSpoiler_index", "SavedSkooper_index", "SavedRim_index",
    "SavedTire_index", "SavedTireWidth_index", "SpeedLevel", "AccelerationLevel", "HandlingLevel"};

// Fills all of the tuning that the file states directly. maxSpeed and brakingAid are left for
// ReadCars to copy from the record.
CarTuning ReadTuning(const ContentObject& m) {
  constexpr Range kRpm{300, 20000, "rpm"};
  constexpr Range kSteer{1, 60, "degrees"};
  CarTuning t;
  t.mass = m.Number("mass", {300, 5000, "kg"});
  t.maxEngineTorque = m.Number("maxEngineTorque", {50, 3000, "N·m"});
  t.minEngineRPM = m.Number("minEngineRPM", {300, 3000, "rpm"});
  t.maxEngineRPM = m.Number("maxEngineRPM", {2000, 20000, "rpm"});
  // The ranges overlap between 2000 and 3000 rpm, so a minimum of 2800 with a maximum of 2500 gets
  // this far and has to be refused here.
  if (t.maxEngineRPM <= t.minEngineRPM) m.Fail("maxEngineRPM", "must be above minEngineRPM");
  t.maxEngineTorqueAtRPM = m.Number("maxEngineTorqueAtRPM", kRpm);
  // kRpm is only the outer frame; the torque peak has to lie within this engine's own span. With
  // 900 to 6500 rpm, a peak at 7000 is refused, while 900 and 6500 themselves are allowed.
  if (t.maxEngineTorqueAtRPM < t.minEngineRPM || t.maxEngineTorqueAtRPM > t.maxEngineRPM)
    m.Fail("maxEngineTorqueAtRPM", "must lie between minEngineRPM and maxEngineRPM");
  t.brakeTorque = m.Number("brakeTorque", {100, 20000, "N·m"});
  t.drivenWheels = m.Kind<DrivenWheels>("drivenWheels", kDrivenWheels);
  t.downForce = m.Number("downForce", {0, 500, "N per m/s"});
  t.steerAngle = m.Number("steerAngle", {5, 60, "degrees"});
  t.highSpeedSteerAngle = m.Number("highSpeedSteerAngle", kSteer);
  if (t.highSpeedSteerAngle > t.steerAngle) m.Fail("highSpeedSteerAngle", "must not exceed steerAngle");
  return t;
}

CarLook ReadLook(const ContentObject& m) {
  CarLook l;
  l.style = m.String("style");
  l.length = m.Number("length", Metres(2.5, 7.0));
  l.width = m.Number("width", Metres(1.2, 2.6));
  l.wheelbase = m.Number("wheelbase", Metres(1.5, 4.5));
  // Keeps 0.8 m of the length outside the wheelbase, front and rear together: a car 4.5 m long may
  // have a wheelbase of about 3.7 m at most.
  if (l.wheelbase > l.length - 0.8f) m.Fail("wheelbase", "leaves no room for the wheels inside the length");
  l.track = m.Number("track", Metres(1.0, 2.4));
  if (l.track > l.width) m.Fail("track", "must not exceed the width");
  l.rideHeight = m.Number("rideHeight", Metres(0.05, 0.6));
  l.lowerHeight = m.Number("lowerHeight", Metres(0.1, 1.0));
  l.upperHeight = m.Number("upperHeight", Metres(0.05, 1.0));
  l.cabinLength = m.Number("cabinLength", Metres(0.5, 5.0));
  l.cabinHeight = m.Number("cabinHeight", Metres(0.2, 1.5));
  l.cabinOffset = m.Number("cabinOffset", Metres(-2.0, 2.0));
  // Taking the offset's absolute value covers both ends with one test. For a 4 m body and a 2 m
  // cabin, an offset of 0.9 gives 1.9 and fits, but 1.2 gives 2.2, more than the half length of 2.
  if (std::abs(l.cabinOffset) + l.cabinLength / 2 > l.length / 2) m.Fail("cabinOffset", "puts the cabin past the body's ends");
  l.cabinWidth = m.Number("cabinWidth", {0.4, 1.0, "of the body width"});
  l.hoodLength = m.Number("hoodLength", Metres(0.2, 3.0));
  l.trunkLength = m.Number("trunkLength", Metres(0.1, 3.0));
  l.doors = m.Int("doors", 2, 4);
  // The range 2 to 4 still lets 3 through, so it is excluded here.
  if (l.doors != 2 && l.doors != 4) m.Fail("doors", "must be 2 or 4");
  return l;
}

// Needs out.tires and out.wheels to be filled already. Each car is completed and checked in a
// local CarDefinition and only then moved into the list, so a car's place in out.cars equals its
// index in the file.
void ReadCars(const ordered_json& j, std::string_view file, GarageContent& out) {
  const ContentObject m(j, std::string(file), {"comment", "cars"});
  std::set<std::string> records, templates;
  const std::vector<ContentObject> entries =
      m.Entries("cars", "car", {"template", "record", "tuning", "look", "defaultTexture", "vinyls", "spoilers", "scoops"}, 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    // Messages name the car by its record's name too when it has one.
    const auto& json = entries[i].Json();
    std::string where = entries[i].Where();
    // The record has not been checked at this point and may be missing or of another type. The
    // order of the tests matters: indexing a const JSON object with an absent key is undefined, so
    // each step is proved before the next one uses it.
    if (json.contains("record") && json["record"].is_object() && json["record"].contains("name") && json["record"]["name"].is_string())
      where += " ('" + json["record"]["name"].get<std::string>() + "')";
    const ContentObject car = entries[i].Renamed(where);
    CarDefinition d;
    d.templateName = car.String("template");
    // Ties the name to the position: the third entry, i = 2, must be Car_2. Inserting a car in the
    // middle therefore means renaming the ones after it.
    if (d.templateName != fmt::format("Car_{}", i)) car.Fail("template", fmt::format("must be Car_{}: templates follow the car index", i));
    if (!templates.insert(d.templateName).second) car.Fail("template", "is used twice");
    const ContentObject rec = car.Object("record", kRecordMembers);
    d.record = ReadRecord(rec);
    // The record's name also names the save folder, so two cars with one name would share their
    // saves.
    if (!records.insert(d.record.name).second) car.Fail("record", "name '" + d.record.name + "' is used by an earlier car");
    if (i == 0 && d.record.price != 0) car.Fail("record", "price of car 0 must be 0: the first car is free");
    d.tuning = ReadTuning(car.Object("tuning", {"mass", "maxEngineTorque", "maxEngineTorqueAtRPM", "minEngineRPM", "maxEngineRPM",
                                                "brakeTorque", "drivenWheels", "downForce", "steerAngle", "highSpeedSteerAngle"}));
    // Top speed and braking aid are written once, in the record, and copied here so that the car
    // drives as its record says.
    d.tuning.maxSpeed = static_cast<float>(d.record.TopSpeed);
    d.tuning.brakingAid = d.record.Breakes;
    d.look = ReadLook(car.Object("look", {"style", "length", "width", "wheelbase", "track", "rideHeight", "lowerHeight", "upperHeight",
                                          "cabinLength", "cabinHeight", "cabinOffset", "cabinWidth", "hoodLength", "trunkLength", "doors"}));
    // An explicit null counts the same as a missing member: the car keeps no default texture.
    if (car.Has("defaultTexture") && !car.Get("defaultTexture").is_null())
      d.defaultTexture = ReadTexture(car.Object("defaultTexture", kTextureMembers));
    for (const ContentObject& v : car.Entries("vinyls", "vinyl", kTextureMembers)) d.vinyls.push_back(ReadTexture(v));
    d.spoilers = car.Kinds<SpoilerKind>("spoilers", kSpoilers);
    d.scoops = car.Kinds<ScoopKind>("scoops", kScoops);
    // What a car offers is what it has models and textures for.
    d.record.hasVinyls = !d.vinyls.empty();
    d.record.hasSpoilers = !d.spoilers.empty();
    d.record.hasSkoopers = !d.scoops.empty();

    // Indices of the initial record must point into their lists.
    auto inside = [&](std::string_view key, int32_t value, size_t size, bool offered) {
      // Negative values are tested before the cast, which would turn them into huge sizes. For a
      // list of 2, the indices 0 and 1 pass and 2 fails.
      if (offered && (value < 0 || static_cast<size_t>(value) >= size))
        rec.Fail(key, fmt::format("is {}, outside its list of {}", value, size));
    };
    // Rim and tyre are always checked, since a car cannot do without them. The extras below count
    // only while applied. An applied spoiler or scoop on a car that lists none is let through,
    // whereas an applied vinyl needs a list that holds it.
    inside("SavedRim_index", d.record.SavedRim_index, out.wheels.size(), true);
    inside("SavedTire_index", d.record.SavedTire_index, out.tires.size(), true);
    inside("SavedVinyl_index", d.record.SavedVinyl_index, d.vinyls.size(), d.record.vinylIsApplied);
    inside("SavedSpoiler_index", d.record.SavedSpoiler_index, d.spoilers.size(), d.record.SpoilerIsApplied && d.record.hasSpoilers);
    inside("SavedSkooper_index", d.record.SavedSkooper_index, d.scoops.size(), d.record.SkooperIsApplied && d.record.hasSkoopers);
    if (d.record.vinylIsApplied && !d.record.hasVinyls) rec.Fail("vinylIsApplied", "is true but the car lists no vinyls");
    out.cars.push_back(std::move(d));
  }
}

// The content put in play, the last one current; none until the first use.
std::list<GarageContent>& InPlay() {
  // A std::list keeps its elements in place when another is added, so references handed out by
  // LoadedContent stay valid after UseGarageContent. In a vector, growth would move the contents
  // and leave those references dangling.
  static std::list<GarageContent> kept;
  return kept;
}

}  // namespace

// On failure the partly filled `out` is dropped and the message goes to `error`, which may be
// null; on success `error` is left alone. Only ContentError becomes an empty result, and other
// exceptions pass on to the caller.
std::optional<GarageContent> ParseGarageContent(ContentText garage, ContentText wheels, ContentText cars, std::string* error) {
  GarageContent out;
  try {
    ReadGarage(ParseContentFile(garage.text, garage.name), garage.name, out);
    ReadWheels(ParseContentFile(wheels.text, wheels.name), wheels.name, out);
    ReadCars(ParseContentFile(cars.text, cars.name), cars.name, out);
    // Possible only now that the cars are read. With 12 cars the highest valid entry is 11, so 12
    // is refused. The ContentError is thrown by hand because the ContentObject for the garage file
    // is gone by this point.
    for (size_t i = 0; i < out.rewardedCarsIndex.size(); ++i)
      if (static_cast<size_t>(out.rewardedCarsIndex[i]) >= out.cars.size())
        throw ContentError(fmt::format("{}: member 'rewardedCarsIndex' entry {} names car {}, but there are {} cars", garage.name, i,
                                       out.rewardedCarsIndex[i], out.cars.size()));
  } catch (const ContentError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
  return out;
}

std::optional<GarageContent> ParseGarageContent(std::string_view garageJson, std::string_view wheelsJson,
                                                std::string_view carsJson, std::string* error) {
  // Supplies the file names used in error messages for callers that have only the texts.
  return ParseGarageContent({garageJson, "garage.json"}, {wheelsJson, "wheels.json"}, {carsJson, "cars.json"}, error);
}

// Parses the shipped texts only when nothing is in play, so content given to UseGarageContent
// beforehand keeps them from being read at all. The reference names the content current at the
// time of the call.
const GarageContent& LoadedContent() {
  std::list<GarageContent>& kept = InPlay();
  if (kept.empty()) {
    std::string why;
    auto parsed = ParseGarageContent(ShippedGarageJson(), ShippedWheelsJson(), ShippedCarsJson(), &why);
    if (!parsed) engine::log::Error("The built-in garage content is faulty, the garage stays empty: {}", why);
    // A failed parse stores an empty GarageContent, so the error is logged once and not repeated
    // on later calls. Callers must therefore cope with an empty list of cars.
    kept.push_back(parsed ? std::move(*parsed) : GarageContent{});
  }
  return kept.back();
}

// Adds the content without checking it and makes it current. References obtained earlier still
// show the previous content, so a user of the data has to call LoadedContent again to see the
// change.
void UseGarageContent(GarageContent content) { InPlay().push_back(std::move(content)); }

}  // namespace backlot::content::cars
