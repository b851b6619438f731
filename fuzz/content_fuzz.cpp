// The designers' files as a folder given with --content-dir might hold them. The same bytes are
// read as each of the content files (the others built in). Either the reader refuses
// them with a message that starts with the file's name (or with cars.json's, whose cars point into
// the tyre and wheel lists), or what it gives keeps every rule the
// builders rely on: numbers finite and in their ranges, kinds among their enumerators, indices
// inside their lists. Reading the same bytes twice gives the same answer.
#include "content/CityLayout.h"
#include "content/CustomisationScreens.h"
#include "content/DailyRewardsPanel.h"
#include "content/ParkingMissions.h"
#include "content/Scenery.h"
#include "content/StuntCourses.h"
#include "content/cars/CarContent.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace backlot::content;

// Aborts so that the fuzzer records the input as a failure; unlike assert, it still works in
// builds that define NDEBUG.
void Require(bool holds) {
  if (!holds) std::abort();
}

bool Finite(engine::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// NaN fails here as well, since every comparison with it is false.
bool Positive(engine::Vec3 v) { return v.x > 0 && v.y > 0 && v.z > 0; }

// Checks the rules for parking missions: at least one mission, finite places, positive spot sizes
// and rewards from 0 to 1000000.
void CheckMissions(const std::vector<ParkingMissionLayout>& missions) {
  Require(!missions.empty());
  for (const ParkingMissionLayout& m : missions) {
    Require(Finite(m.startPosition) && Finite(m.spotPosition) && Positive(m.spotSize));
    // Besides limiting the angle, this rejects NaN and infinity, so no separate finite test is
    // needed for yaw.
    Require(std::abs(m.startYaw) <= 360 && std::abs(m.spotYaw) <= 360);
    Require(m.cash >= 0 && m.cash <= 1000000 && m.diamond >= 0 && m.diamond <= 1000000);
    for (const ParkingObstacle& o : m.obstacles) {
      Require(Finite(o.position) && std::abs(o.yaw) <= 360);
      // Walls and ramps must bring their own size, while cars and cones must leave it at exactly
      // zero.
      switch (o.kind) {
        case ObstacleKind::Wall:
        case ObstacleKind::Ramp: Require(Positive(o.size)); break;
        case ObstacleKind::Car:
        case ObstacleKind::Cone: Require(o.size.x == 0 && o.size.y == 0 && o.size.z == 0); break;
        default: std::abort();  // a value outside the enumeration
      }
    }
  }
}

// Checks that a course has roads, a route and at least two checkpoints, and that each road and
// drop runs from a smaller to a larger coordinate.
void CheckCourses(const std::vector<StuntCourseLayout>& courses) {
  Require(!courses.empty());
  for (const StuntCourseLayout& c : courses) {
    Require(c.cash >= 0 && c.diamond >= 0 && Finite(c.start) && Finite(c.finish));
    Require(!c.roads.empty() && c.checkpoints.size() >= 2 && !c.route.empty());
    for (const StuntRoad& r : c.roads) Require(r.z0 < r.z1 && r.width > 0 && std::isfinite(r.rise));
    for (const StuntFloor& f : c.floors) {
      Require(f.speed > 0 && f.wait >= 0 && Positive(f.size));
      for (const auto& p : f.points) Require(Finite(p));
    }
    for (const StuntDrop& d : c.drops) Require(d.x0 < d.x1 && d.z0 < d.z1);
    for (const StuntLeg& l : c.route) {
      Require(l.kmh > 0 && Finite(l.to));
      // The point and the remaining rest are checked for floor holds only; with another kind of
      // hold these fields may contain anything.
      if (l.hold.kind == StuntHoldKind::Floor) Require(l.hold.point >= 0 && l.hold.point <= 2 && l.hold.restLeft >= 0);
    }
  }
}

// Tells whether a value is one of count enumerators numbered from 0 without gaps: a count of 3
// takes 0, 1 and 2. Adding an enumerator means raising the count at the calls for that type.
template <typename E>
bool Among(E value, int count) {
  return static_cast<int>(value) >= 0 && static_cast<int>(value) < count;
}

void CheckGarage(const cars::GarageContent& c) {
  Require(!c.cars.empty() && !c.wheels.empty() && !c.tires.empty() && !c.PathName.empty());
  for (float w : c.tireWidths) Require(w > 0 && w <= 0.6f);
  for (const auto& w : c.wheels) {
    // The rim has to be smaller than the whole wheel, which leaves some tyre around it.
    Require(w.rimRadius > 0 && w.rimRadius < w.radius && w.spokes >= 3 && w.spokes <= 24);
    Require(Among(w.style, 5));
  }
  for (size_t i = 0; i < c.cars.size(); ++i) {
    const auto& car = c.cars[i];
    // The template name must carry the car's own position, so the third car is "Car_2"; this ties
    // names to list indices.
    Require(car.templateName == "Car_" + std::to_string(i));
    Require(car.tuning.minEngineRPM < car.tuning.maxEngineRPM && car.tuning.highSpeedSteerAngle <= car.tuning.steerAngle);
    Require(Among(car.tuning.drivenWheels, 3) && (car.look.doors == 2 || car.look.doors == 4));
    for (auto s : car.spoilers) Require(Among(s, 4));
    for (auto s : car.scoops) Require(Among(s, 3));
    // The sign is tested before the cast, because a negative index turned into size_t would become
    // a huge number.
    Require(car.record.SavedRim_index >= 0 && static_cast<size_t>(car.record.SavedRim_index) < c.wheels.size());
    Require(car.record.SavedTire_index >= 0 && static_cast<size_t>(car.record.SavedTire_index) < c.tires.size());
    // The record's flags must agree with the lists: hasSpoilers is true exactly when the car has a
    // spoiler, and likewise for scoops.
    Require(car.record.hasSpoilers == !car.spoilers.empty() && car.record.hasSkoopers == !car.scoops.empty());
  }
}

// Accepts one to seven days, each with a reward kind among three.
void CheckDays(const std::vector<DailyRewardDay>& days) {
  Require(!days.empty() && days.size() <= 7);
  for (const DailyRewardDay& d : days) Require(d.amount >= 0 && d.amount <= 1000000 && Among(d.kind, 3));
}

void CheckScenery(const SceneryNumbers& n) {
  Require(n.billboard.slats >= 1 && n.billboard.slats <= 32 && n.billboard.width > 0 && n.billboard.height > 0);
  // The first wait only has to be finite and may be negative, whereas the wait between parts may
  // not go below zero.
  Require(n.billboard.turnSpeed > 0 && std::isfinite(n.billboard.waitBeforeTurn) && n.billboard.waitBetweenParts >= 0);
  Require(!n.city.craneSpeeds.empty() && n.city.clouds >= 0 && n.city.cloudHeight > 0 && n.miniMapHeight > 0);
  for (float v : n.city.craneSpeeds) Require(std::isfinite(v));
}

void CheckCity(const CityLayout& c) {
  // Both ends are allowed for an avenue: with 6 blocks its number may be anything from 0 to 6.
  Require(c.blocks >= 6 && c.pitch > 0 && c.avenueX >= 0 && c.avenueX <= c.blocks && c.avenueZ >= 0 && c.avenueZ <= c.blocks);
  Require(c.minHeight <= c.maxHeight && c.minFrontage <= c.maxFrontage && c.minDepth <= c.maxDepth);
  Require(c.seabed < c.waterLevel && c.policeStations.size() >= 4 && c.roamPoints.size() >= 8);
  // A half width above zero is taken to mean that the point lies on a road; the stations and the
  // spawn position below must pass the same test.
  for (const auto& p : c.roamPoints) Require(Finite(p) && RoadHalfWidthAt(c, p) > 0);
  for (const auto& p : c.policeStations) Require(Finite(p) && RoadHalfWidthAt(c, p) > 0);
  Require(Finite(c.spawnPosition) && RoadHalfWidthAt(c, c.spawnPosition) > 0);
}

// A string shorter than the prefix simply compares unequal, so an empty error message fails the
// check.
bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

// Feeds the same bytes to every content reader in turn. Each result is either checked against its
// rules or must come with an error that names the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string error;
  auto missions = ParseParkingMissions(text, &error);
  if (missions) CheckMissions(*missions);
  else Require(StartsWith(error, "parking.json: "));
  std::string again;
  // The second reading must agree on success or refusal and on the error text; the missions
  // themselves are not compared.
  Require(ParseParkingMissions(text, &again).has_value() == missions.has_value() && again == error);

  std::string why;
  if (auto days = ParseDailyRewards(text, &why)) CheckDays(*days);
  else Require(StartsWith(why, "daily_rewards.json: "));
  why.clear();
  if (auto numbers = ParseScenery(text, &why)) CheckScenery(*numbers);
  else Require(StartsWith(why, "scenery.json: "));
  why.clear();
  if (auto prices = ParseCustomisationPrices(text, &why)) {
    // There must be exactly four tyre width prices, while vinyls and spoilers need at least one
    // each.
    Require(prices->tireWidths.size() == 4 && !prices->vinyls.empty() && !prices->spoilers.empty());
    for (const auto* list : {&prices->vinyls, &prices->tires, &prices->tireWidths, &prices->spoilers, &prices->scoops})
      for (int p : *list) Require(p >= 0 && p <= 1000000);
  } else {
    Require(StartsWith(why, "customisation.json: "));
  }
  std::string cityError;
  auto city = ParseCityLayout(text, &cityError);
  if (city) CheckCity(*city);
  else Require(StartsWith(cityError, "city.json: "));
  std::string courseError;
  auto courses = ParseStuntCourses(text, &courseError);
  if (courses) CheckCourses(*courses);
  else Require(StartsWith(courseError, "stunts.json: "));

  const cars::ContentText garage{cars::ShippedGarageJson(), "garage.json"};
  const cars::ContentText wheels{cars::ShippedWheelsJson(), "wheels.json"};
  const cars::ContentText carsFile{cars::ShippedCarsJson(), "cars.json"};
  // Row f swaps the fuzzed text in for file f and keeps the shipped text for the other two, so row
  // 1 tests wheels.json between a shipped garage.json and cars.json.
  const cars::ContentText tried[3][3] = {{{text, "garage.json"}, wheels, carsFile},
                                         {garage, {text, "wheels.json"}, carsFile},
                                         {garage, wheels, {text, "cars.json"}}};
  const char* names[3] = {"garage.json: ", "wheels.json: ", "cars.json: "};
  for (int f = 0; f < 3; ++f) {
    // Without clearing, a "cars.json: " message left by one round would satisfy the check in the
    // next, even if that refusal gave no message.
    why.clear();
    auto content = cars::ParseGarageContent(tried[f][0], tried[f][1], tried[f][2], &why);
    if (content) CheckGarage(*content);
    else Require(StartsWith(why, names[f]) || StartsWith(why, "cars.json: "));  // cars point into the other two
  }
  return 0;
}
