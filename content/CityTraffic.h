#pragma once
// The city's cars that drive on their own: the traffic (free roam) and the police (the chase).
//
// AddCityTraffic fills the groups the city scene built, during the scene's build:
// - `trafficSettings` gets the TrafficSettings component (16 cars, 30 to 60 km/h, ...);
// - `transficSpawner` gets the TransficSpawner component and the traffic cars TrafficCar_0,
//   TrafficCar_1, ... under it: catalogue cars (four looks or more: body and paint), each with a
//   LaneDriver, on car lanes at least 150 m from `playerSpawn`, 25 m apart, and clear of the
//   police stations;
// - `policeChaseElements` gets one police car per station, PoliceCar_0, PoliceCar_1, ..., each at
//   its station on the nearest car lane facing along it, with a PoliceCarAI, its siren (the
//   AudioSource on the car's own object: looped "siren", placed in the world, not playing) and a
//   light bar ("LightBar" with "Red" and "Blue").
// With `keepClear`, the traffic drives roads of its own (a RoadNetwork on `transficSpawner`): the
// plan's roads without the lanes along or across those stretches. No car carries the "Player" tag
// or any of the player car's own components. A null group leaves its part out; a plan without
// roads (or without car lanes) adds nothing and logs an error.
#include "platform/math/Math.h"
#include "platform/vehicle/RoadGraph.h"

#include <vector>

namespace engine {
class SceneObject;
}  // namespace engine

namespace backlot::content {

// A straight stretch of road no traffic car drives along (both ways) or across: its lanes and the
// crossing streets' lanes are left out from junction to junction round it.
struct RoadStretch {
  engine::Vec3 from{0.0f}, to{0.0f};  // on the road's middle line, m
  float halfWidth = 0.0f;             // m, the middle line to the kerb
};

struct CityTrafficPlan {
  const engine::RoadGraph* roads;
  engine::Vec3 playerSpawn;                  // no car within 150 m of it at start
  std::vector<engine::Vec3> policeStations;  // 4+, on roads; the nearest 150 m or more from the spawn
  engine::SceneObject* transficSpawner;      // traffic cars go under it
  engine::SceneObject* trafficSettings;      // the TrafficSettings component goes on it
  engine::SceneObject* policeChaseElements;  // police cars go under it
  std::vector<RoadStretch> keepClear = {};   // the traffic's own roads leave these out
};

void AddCityTraffic(const CityTrafficPlan& plan);

}  // namespace backlot::content
