#pragma once
// The city's traffic, on the scene's "TransficSpawner" group: the traffic cars are its children,
// each driven by a LaneDriver (platform/vehicle/LaneDriver.h) and tuned by the scene's
// TrafficSettings when the spawner starts.
//
// It watches its cars: one that has stood for `stuckSeconds`, lies on its side or roof, or is
// more than `farFromPlayer` from the player's car is put back (the same car) on a lane out of the
// player's sight, clear of every other car. Hidden with its group, it and its cars do nothing.
#include "modes/TrafficSettings.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/vehicle/LaneDriver.h"
#include "platform/vehicle/RoadGraph.h"

#include <vector>

namespace backlot {

class TransficSpawner final : public engine::Component {
 public:
  // The roads: the scene's road graph, which outlives the scene's cars.
  const engine::RoadGraph* roads = nullptr;
  engine::Vec3 playerSpawn{0.0f};        // where the player starts: stands for the player until a car exists
  engine::Ref<TrafficSettings> settings;  // none: the defaults

  // Places for `count` cars at the start: on car lanes, between `clearOfSpawn` and `within` m
  // from `spawn`, 10 m or more from each `avoid` point and 25 m from one another (fewer when the
  // roads hold fewer).
  static std::vector<engine::RoadGraph::LanePlace> StartPlaces(const engine::RoadGraph& roads, engine::Vec3 spawn, int count,
                                                               float clearOfSpawn, float within,
                                                               const std::vector<engine::Vec3>& avoid = {});

  // The traffic cars under it, found when it starts.
  const std::vector<engine::Ref<engine::LaneDriver>>& Cars() const { return cars_; }
  // Cars put back so far.
  int Returns() const { return returns_; }
  // The settings in use (sane copies of the scene's).
  const TrafficTuning& Settings() const { return tuning_; }

  void OnStart() override;
  void OnPhysicsStep() override;

 private:
  engine::Vec3 PlayerPosition() const;
  bool PutBack(engine::LaneDriver& driver);

  TrafficTuning tuning_;
  std::vector<engine::Ref<engine::LaneDriver>> cars_;
  std::vector<float> overturnedFor_;  // s, per car
  std::vector<float> retryIn_;        // s before a car that found no place is tried again
  float sinceWatch_ = 0.0f;
  int returns_ = 0;
};

}  // namespace backlot
