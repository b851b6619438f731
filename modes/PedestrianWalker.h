#pragma once
// Pedestrians on the move. A walker follows its route (pavement corners, park paths) at a walking
// pace; before a leg that crosses a street it waits at the kerb for the crossing's walk phase,
// and at either end of the route it turns round and walks it back. A walker with fewer than two
// points stands.
//
// PedestrianSpawner (on the pedestrians' group) keeps the crowd: a pedestrian removed from the
// street (a ragdoll took its place) is replaced by a fresh one at its route's start 30 s of game
// time later, once that start lies out of the player's sight.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <string>
#include <vector>

namespace engine {
class SceneObject;
}

namespace backlot {

struct PedestrianRoute {
  std::vector<engine::Vec3> points;  // on the ground, in walking order
  std::vector<bool> crossing;        // crossing[i]: the leg between points i and i + 1 crosses a street
};

class PedestrianWalker : public engine::Component {
 public:
  // The walk phase of every crossing: the first kWalkSeconds of each kCycleSeconds of game time.
  static constexpr double kCycleSeconds = 24.0, kWalkSeconds = 9.0;

  PedestrianRoute route;
  float walkSpeed = 1.3f;  // m/s

  // Whether a walker may step off the kerb at game time `time`.
  static bool WalkPhase(double time);

  bool Waiting() const { return waiting_; }
  size_t NextPoint() const { return next_; }
  bool Backwards() const { return step_ < 0; }

  void OnStart() override;
  void OnFrame() override;

 private:
  // The leg from the current point towards next_ crosses a street.
  bool LegCrosses() const;
  size_t next_ = 1;
  int step_ = 1;          // +1 along the route, -1 walking it back
  bool waiting_ = false;  // at a kerb, until the walk phase
};

class PedestrianSpawner : public engine::Component {
 public:
  static constexpr double kReplaceSeconds = 30.0;
  // A start counts as out of sight beyond kHiddenMetres from the player's car, or beyond
  // kNearMetres when it lies outside the main camera's view cone.
  static constexpr float kNearMetres = 40.0f, kHiddenMetres = 220.0f;

  struct Entry {
    std::string name;          // Pedestrian_N
    std::string templateName;  // the pedestrian template it is made from
    PedestrianRoute route;
    float walkSpeed = 1.3f;
    float yaw = 0.0f;          // degrees: where a standing pedestrian faces
    engine::Ref<engine::SceneObject> live;  // the pedestrian now on the street; empty once removed
    double removedAt = -1.0;                // game time it was found gone, -1 while it lives
  };
  std::vector<Entry> entries;

  // Makes the entry's pedestrian under this object at its route's start, walking its route.
  engine::SceneObject* SpawnEntry(Entry& entry);
  // True when `point` is out of the player's sight (no player: true).
  static bool OutOfSight(engine::Vec3 point);

  void OnFrame() override;
};

}  // namespace backlot
