/*
 * Builds a corrected copy of the traffic tuning, in an order that lets later limits rest on values
 * already corrected.
 */
#include "modes/TrafficSettings.h"

#include "platform/math/Math.h"

#include <algorithm>

namespace backlot {

TrafficTuning TrafficTuning::Sane() const {
  TrafficTuning s;
  s.carCount = std::max(0, carCount);
  s.minSpeedKmh = engine::Clamp(minSpeedKmh, 5.0f, 130.0f);
  s.maxSpeedKmh = engine::Clamp(maxSpeedKmh, s.minSpeedKmh, 130.0f);
  s.standingGap = std::max(0.5f, standingGap);
  s.headway = std::max(0.0f, headway);
  s.stuckSeconds = std::max(1.0f, stuckSeconds);
  s.farFromPlayer = std::max(50.0f, farFromPlayer);
  s.clearOfSpawn = std::max(0.0f, clearOfSpawn);
  s.sightDistance = std::max(10.0f, sightDistance);
  // With farFromPlayer at its floor of 50, a returnMax of 260 becomes 40, and returnMin can then
  // be 30 at most.
  s.returnMax = engine::Clamp(returnMax, 20.0f, s.farFromPlayer - 10.0f);
  s.returnMin = engine::Clamp(returnMin, 0.0f, s.returnMax - 10.0f);
  return s;
}

}  // namespace backlot
