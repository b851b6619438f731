#pragma once
// The driver of a police car: it chases the player's car over the city's roads once the chase is
// allowed (VehicleSceneManager::ChaseAllowed), and does nothing at all before.
//
// Chasing, it plans the way to the player's car over the road graph once a second and follows
// it along the lanes; close by, with the player's car in sight, it drives straight at it; when the
// player's car stands, it comes alongside and stops there (on the other side, or behind, when a
// fellow police car holds that spot). It keeps clear of the other cars on its way and pushes none.
// Pushing without moving it backs out with the wheels turned the other way. It counts as
// controllable while upright with its wheels down; on its side or roof, or without progress for
// `giveUpSeconds`, it is put back on a road out of the player's sight.
//
// While chasing, the two halves of its light bar ("LightBar": children "Red" and "Blue") flash in
// turn; before, both are dark.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/RoadGraph.h"

#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

enum class PoliceState { Waiting, Route, Pursuit, Alongside, Reversing };
std::string_view PoliceStateName(PoliceState state);

class PoliceCarAI final : public Component {
 public:
  // The roads it plans over: the scene's road graph, which outlives the scene's cars.
  const RoadGraph* roads = nullptr;
  float chaseKmh = 120.0f;       // on the open road
  float cornerKmh = 35.0f;       // through a right-angled turn
  float pursuitRange = 60.0f;    // m: closer than this, and in sight, it drives straight at the car
  float alongsideGap = 1.2f;     // m between its side and the standing car's
  float replanSeconds = 1.0f;
  float giveUpSeconds = 5.0f;    // stuck this long (or on its roof for a moment): put back on a road
  float sightDistance = 120.0f;  // m: farther than this from the player counts as out of sight
  float braking = 5.0f;          // m/s² it plans its stops with
  Ref<SceneObject> LightBar;

  PoliceState State() const { return state_; }
  // Times it was put back on a road.
  int Recoveries() const { return recoveries_; }
  // The points of the way it follows now (the last one at the player's car).
  const std::vector<Vec3>& Way() const { return way_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnPhysicsStep() override;
  void OnFrame() override;
  void ListReferences(ReferenceList& refs) override;

 private:
  CarController* Car();
  void Plan(const CarController& target);
  bool InSight(const CarController& target) const;
  void Recover(const CarController& target);
  float RouteSpeed(const CarController& car, Vec3 pos, float targetSpeed, float remaining) const;
  bool SpotHeld(const CarController& car, Vec3 spot) const;
  float ClearSpeed(const CarController& car, Vec3 aim, float want, const CarController* except) const;

  Ref<CarController> car_;
  Vec2 half_{2.1f, 0.9f};      // of its own car
  PoliceState state_ = PoliceState::Waiting;
  std::vector<Vec3> way_;
  float sincePlan_ = 1e9f;
  float pushingFor_ = 0.0f;    // s of throttle without moving
  float reverseFor_ = 0.0f;    // s left of backing out
  float reverseSteer_ = 0.0f;
  float overturnedFor_ = 0.0f;
  Vec3 anchor_{0.0f};          // where it stood when the progress watch last reset
  float noProgressFor_ = 0.0f;
  float flash_ = 0.0f;
  int recoveries_ = 0;
};

}  // namespace engine
