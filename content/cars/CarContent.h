#pragma once
// The garage's content: the save-folder name, the nine paint codes, the tyre patterns, the rim
// catalogue and the cars (record, tuning, look, vinyls, spoilers and scoops), read from
// content/data/garage.json, wheels.json and cars.json by the strict content reader. The files are
// built into the program (a designer's folder can stand in for them at start: content/ContentFiles.h);
// a bad file is reported with the file, the entry and the member at fault.
#include "garage/VehicleData.h"
#include "platform/math/Math.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backlot::content::cars {

enum class DrivenWheels { Front, Rear, All };
// The kinds the files name by string ("spokes", "lip", "flat"), read once into these.
enum class WheelStyle { Spokes, Disc, Twin, Turbine, Steel };
enum class SpoilerKind { Lip, Wing, Tall, Ducktail };
enum class ScoopKind { Flat, Tall, Twin };

// Every number the car controller needs for one car.
struct CarTuning {
  float mass = 1200.0f;                  // kg
  float maxEngineTorque = 300.0f;        // Nm
  float maxEngineTorqueAtRPM = 4000.0f;  // rpm where the torque peaks
  float minEngineRPM = 800.0f;           // idle, rpm
  float maxEngineRPM = 7000.0f;          // limiter, rpm
  float brakeTorque = 2500.0f;           // Nm per wheel
  float maxSpeed = 200.0f;               // km/h: the record's TopSpeed
  DrivenWheels drivenWheels = DrivenWheels::Rear;
  float downForce = 20.0f;               // N per m/s of speed
  float steerAngle = 38.0f;              // degrees, at rest
  float highSpeedSteerAngle = 10.0f;     // degrees, at top speed
  Breaking brakingAid = Breaking::ABS;   // aid the driving modes switch on: the record's Breakes
};

// A procedural texture: a generator and its colours.
struct GeneratedTexture {
  std::string generator;                 // "stripes", "flames", "noise"...
  std::optional<engine::Color> primary;
  std::optional<engine::Color> secondary;
  int count = 0;                         // 0: the generator's default
};

// Body shape, metres. The car's origin is on the ground between the axles; +z is forward.
struct CarLook {
  std::string style;                     // a designer's label: "hatch", "coupe", "gt"...
  float length = 4.2f;
  float width = 1.8f;
  float wheelbase = 2.6f;                // between the axles
  float track = 1.5f;                    // between the left and right wheel centres
  float rideHeight = 0.2f;               // ground to the underside of the body
  float lowerHeight = 0.32f;             // underside to the top of the wheel arches
  float upperHeight = 0.22f;             // arch tops to the waist line
  float cabinLength = 1.9f;
  float cabinHeight = 0.48f;
  float cabinOffset = -0.3f;             // z of the cabin's centre
  float cabinWidth = 0.88f;              // fraction of the body width
  float hoodLength = 1.2f;               // from the front
  float trunkLength = 0.8f;              // from the rear
  int doors = 2;                         // 2 or 4
};

struct CarDefinition {
  std::string templateName;              // "Car_3"
  VehicleData record;                    // initial values of the car's record
  CarTuning tuning;
  CarLook look;
  std::optional<GeneratedTexture> defaultTexture;  // body texture while painted
  std::vector<GeneratedTexture> vinyls;  // the car offers vinyls when there is one
  std::vector<SpoilerKind> spoilers;     // the file's "lip", "wing", "tall", "ducktail"
  std::vector<ScoopKind> scoops;         // the file's "flat", "tall", "twin"
};

struct WheelDefinition {
  std::string templateName;              // "Wheel_Blade5"
  int price = 0;
  float radius = 0.36f;                  // tyre, metres
  float rimRadius = 0.25f;
  WheelStyle style = WheelStyle::Spokes; // the file's "spokes", "disc", "twin", "turbine", "steel"
  int spokes = 5;
  float spokeWidth = 0.05f;
};

struct TirePattern {
  std::string pattern;                   // texture generator of the tread
  std::string normalMap;                 // and of its normal map
};

// The diamonds each upgrade stage costs: entry L-1 takes a car from stage L to L+1.
struct UpgradePrices {
  std::vector<int> speed, acceleration, handling;  // four entries each
};

struct GarageContent {
  std::string PathName;
  UpgradePrices upgradePrices;
  std::vector<int> rewardedCarsIndex;     // cars that also open for videos (as many as the index)
  std::array<std::string, 9> colorCodes;  // by paint index, Black .. Yellow
  std::vector<TirePattern> tires;
  engine::Color tireColor = engine::Color::Black;
  engine::Color rimColor = engine::Color::Gray;
  std::array<float, 4> tireWidths{};      // tyre width of each width level, metres
  std::vector<WheelDefinition> wheels;
  std::vector<CarDefinition> cars;
};

// One content file's text and its name in messages ("cars.json", or the path it was read from).
struct ContentText {
  std::string_view text;
  std::string_view name;
};

// Reads the three files (their texts and the names used in messages). On a fault: nullopt, and
// *error names the file, the entry and the member.
std::optional<GarageContent> ParseGarageContent(ContentText garage, ContentText wheels, ContentText cars, std::string* error);
std::optional<GarageContent> ParseGarageContent(std::string_view garageJson, std::string_view wheelsJson,
                                                std::string_view carsJson, std::string* error);

// The garage content in play: what UseGarageContent gave (the game's start reads the content
// files, content/ContentFiles.h), else the built-in files. A fault in the built-in files is logged
// and leaves it empty.
const GarageContent& LoadedContent();
// Puts `content` in play for every later build. Earlier content stays alive, so a reference taken
// before stays valid.
void UseGarageContent(GarageContent content);
// The built-in texts of garage.json, wheels.json and cars.json.
std::string_view ShippedGarageJson();
std::string_view ShippedWheelsJson();
std::string_view ShippedCarsJson();

}  // namespace backlot::content::cars
