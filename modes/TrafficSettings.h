#pragma once
// The city traffic's tuning, on the scene's "TrafficSettings" group: how many cars, how fast,
// how close, and when a car is taken off the road and put back out of the player's sight.
#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

namespace backlot {

struct TrafficTuning {
  int carCount = 16;
  float minSpeedKmh = 30.0f;      // each car cruises at its own pace between these two
  float maxSpeedKmh = 60.0f;
  float standingGap = 4.0f;       // m, bumper to bumper, behind a standing car
  float headway = 1.0f;           // s of following distance on top of it
  float stuckSeconds = 8.0f;      // standing this long: put back elsewhere
  float farFromPlayer = 300.0f;   // m: farther than this: put back nearer
  float clearOfSpawn = 150.0f;    // m: no car starts closer than this to the player's spawn point
  float sightDistance = 120.0f;   // m: farther than this from the player counts as out of sight
  float returnMin = 80.0f;        // m from the player a car is put back at, at least
  float returnMax = 260.0f;       // and at most

  // A copy with every value brought into a usable range (counts >= 0, speeds 5..130 km/h with
  // min <= max, distances > 0, returnMin < returnMax < farFromPlayer).
  TrafficTuning Sane() const;
};

// The component the scene tunes: the values above, as set in the scene.
class TrafficSettings final : public engine::Component, public TrafficTuning {};

}  // namespace backlot
