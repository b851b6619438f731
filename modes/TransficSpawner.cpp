/*
 * Tunes the lane drivers found under its owner and moves those in trouble to another place on the
 * roads. OnStart collects the cars and sizes two timer lists that share their index. OnPhysicsStep
 * then watches for cars that stand too long, are too far from the player or lie overturned, and
 * hands them to PutBack. StartPlaces stands apart from this loop: it works only from its arguments
 * and picks spread-out places for a number of cars.
 */
#include "modes/TransficSpawner.h"

#include "platform/core/Engine.h"
#include "platform/core/Randomness.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleSceneManager.h"

#include <algorithm>
#include <cmath>

namespace backlot {

namespace {

// Height is ignored, so a place on a bridge right above another counts as distance 0.
float FlatDistance(engine::Vec3 a, engine::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

// Keeps lane places between clearOfSpawn and within of the spawn point and at least 10 m from
// every point in avoid, then takes them in random order if they lie 25 m or more from those
// already chosen. The result can be shorter than count when places run out, and is empty for a
// count of 0 or less.
std::vector<engine::RoadGraph::LanePlace> TransficSpawner::StartPlaces(const engine::RoadGraph& roads, engine::Vec3 spawn, int count,
                                                                       float clearOfSpawn, float within,
                                                                       const std::vector<engine::Vec3>& avoid) {
  std::vector<engine::RoadGraph::LanePlace> candidates = roads.PlacesAlongLanes(12.0f, 12.0f);
  std::erase_if(candidates, [&](const engine::RoadGraph::LanePlace& p) {
    const float d = FlatDistance(p.position, spawn);
    if (d < clearOfSpawn || d > within) return true;
    for (engine::Vec3 a : avoid)
      if (FlatDistance(p.position, a) < 10.0f) return true;
    return false;
  });
  // A random order, so the cars spread over the whole city.
  for (size_t i = candidates.size(); i > 1; --i)
    std::swap(candidates[i - 1], candidates[static_cast<size_t>(engine::Rng().Range(0, static_cast<int>(i)))]);
  std::vector<engine::RoadGraph::LanePlace> chosen;
  for (const auto& p : candidates) {
    if (static_cast<int>(chosen.size()) >= count) break;
    bool apart = true;
    for (const auto& c : chosen)
      if (FlatDistance(c.position, p.position) < 25.0f) apart = false;
    if (apart) chosen.push_back(p);
  }
  return chosen;
}

void TransficSpawner::OnStart() {
  // Without a settings component the defaults apply, through the same correction.
  tuning_ = settings ? settings->Sane() : TrafficTuning{}.Sane();
  cars_.clear();
  for (engine::LaneDriver* d : Owner()->GetAllInChildren<engine::LaneDriver>(true)) {
    d->roads = roads;
    // Each car draws its own pace: between 30 and 60 km/h, a draw of 0.5 gives 45.
    d->cruiseKmh = engine::Lerp(tuning_.minSpeedKmh, tuning_.maxSpeedKmh, engine::Rng().Value());
    d->minimumKmh = tuning_.minSpeedKmh;
    d->standingGap = tuning_.standingGap;
    d->headway = tuning_.headway;
    cars_.emplace_back(d);
  }
  // Entry i of both lists belongs to cars_[i], so the three must keep the same length and order.
  overturnedFor_.assign(cars_.size(), 0.0f);
  retryIn_.assign(cars_.size(), 0.0f);
  if (!roads) engine::log::Error("TransficSpawner on {}: no roads; the traffic stands still", Owner()->Path());
}

engine::Vec3 TransficSpawner::PlayerPosition() const {
  if (engine::CarController* player = engine::VehicleSceneManager::Get().PlayerCar()) return player->GetTransform().Position();
  // Until there is a player's car, distances are measured from its spawn point.
  return playerSpawn;
}

// Needs roads, which OnPhysicsStep checks before calling. On false the driver has not been
// touched.
bool TransficSpawner::PutBack(engine::LaneDriver& driver) {
  const engine::Vec3 viewer = PlayerPosition();
  engine::CarController* car = driver.Owner()->GetInParents<engine::CarController>(true);
  std::optional<engine::RoadGraph::LanePlace> place = engine::drive::PlaceOutOfSight(
      engine::Eng(), *roads, viewer, tuning_.returnMin, tuning_.returnMax, tuning_.sightDistance, 20.0f, car);
  // The second search drops the preferred ring but not the sight distance. It ends 1 m short of
  // farFromPlayer, so that a car put back there does not count as too far at once.
  if (!place)
    place = engine::drive::PlaceOutOfSight(engine::Eng(), *roads, viewer, 0.0f, tuning_.farFromPlayer - 1.0f,
                                           tuning_.sightDistance, 20.0f, car);
  if (!place) return false;
  driver.Restart(*place);
  ++returns_;
  return true;
}

void TransficSpawner::OnPhysicsStep() {
  if (!roads) return;
  // The watch runs four times a second: nothing it looks for needs more.
  sinceWatch_ += engine::GameClock().Delta();
  if (sinceWatch_ < 0.25f) return;
  // The whole time since the last watch, so the timers below keep game time although they are not
  // updated on every step.
  const float dt = sinceWatch_;
  sinceWatch_ = 0.0f;
  const engine::Vec3 player = PlayerPosition();
  for (size_t i = 0; i < cars_.size(); ++i) {
    engine::LaneDriver* driver = cars_[i].Get();
    if (!driver || !driver->IsLive()) continue;
    engine::CarController* car = driver->Owner()->GetInParents<engine::CarController>(true);
    if (!car) continue;
    // One upright watch clears the time. At 0.25 s a watch, a car must be found overturned five
    // times running to exceed the 1 s limit.
    overturnedFor_[i] = engine::drive::Overturned(*car) ? overturnedFor_[i] + dt : 0.0f;
    retryIn_[i] = std::max(0.0f, retryIn_[i] - dt);
    const bool stuck = driver->StandingFor() >= tuning_.stuckSeconds;
    const bool far = FlatDistance(car->GetTransform().Position(), player) > tuning_.farFromPlayer;
    if (!(stuck || far || overturnedFor_[i] > 1.0f) || retryIn_[i] > 0.0f) continue;
    if (PutBack(*driver))
      overturnedFor_[i] = 0.0f;
    else
      retryIn_[i] = 2.0f;  // no place free now: look again in a while
  }
}

}  // namespace backlot
