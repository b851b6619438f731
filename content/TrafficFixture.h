#pragma once
// "TrafficFixture", a developer scene for the city's traffic and police: a 5 x 5 grid of roads
// 150 m apart (600 m square) on flat asphalt, no buildings. The middle row and column are
// avenues, the outer square a ring road, the rest side streets. The player's car stands on the
// middle avenue near its west end, facing east along 560 m of straight road; four police
// stations lie on the ring. "PoliceChaseGameplay" picks the setup as in the city: 1 shows
// `PoliceChaseElements` and hides `TransficSpawner` and `TrafficSettings`, 0 the reverse.
#include "content/CityTraffic.h"
#include "platform/math/Math.h"

#include <string_view>

namespace engine {
class Scene;
}  // namespace engine

namespace backlot::content {

inline constexpr std::string_view kTrafficFixtureScene = "TrafficFixture";

inline constexpr float kFixtureBlock = 150.0f;  // m between junctions
inline constexpr int kFixtureNodes = 5;         // junctions along each side

// Where the player's car starts, and its heading (degrees; 90: east, +x).
engine::Vec3 FixtureSpawn();
inline constexpr float kFixtureSpawnYaw = 90.0f;

void BuildTrafficFixture(engine::Scene& scene);

}  // namespace backlot::content
