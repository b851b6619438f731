#pragma once
// A built-in driver for playtests, benchmarks and content checks: it drives the car it sits on
// to a target (a volume, or a point), slows down, and stops inside it.
//
// Each physics step it looks ahead with line casts fanned across the car's front, each as wide
// as the car, and steers for the free direction closest to the target; it slows for turns, for
// obstacles ahead and for the target, and backs out with the wheels turned when it is stuck or
// faces a dead end. Surfaces it could drive up (ramps, kerbs with a gentle face) do not count
// as obstacles.
//
// A long volume (a parking bay) is entered along its length from the open end: the autopilot
// first drives to a lead-in point on the bay's axis well out of the bay (`approachRun` plus room to
// turn), then follows the axis in, so that it arrives straight; it skips the lead-in point when it
// is already lined up. A bay closed at both ends (a gap at a kerb) is driven into from the side. When
// it circles a point it cannot reach in one turn, it backs up towards it and tries again; at a
// bay's lead-in point facing the wrong way it turns round in forward and reverse moves.
// Among the cars that drive the roads on their own (RoadUsers: traffic, police), it does not
// steer round one on its way, which would take it over the kerb when the car ahead turns: it
// keeps its line and its distance behind it, as in a queue, until the way clears. Held up so for
// `queueSeconds` without moving, it steers round the car after all.
// While it drives, the player's controls leave the car alone.
//
// A route (FollowRoute) is driven otherwise: leg by leg along the lines between the legs' points,
// holding each leg's speed, with no look for obstacles. A leg without a hold is passed through
// (checkpoints and jumps are taken at the leg's speed); a leg with a hold ends in a stop at its
// point, and the car waits there, brakes on, until the hold's condition is met.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/vehicle/CarController.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class BoxCollider;
class RigidBody;
class SceneObject;

// The footprint of `body` (a car's body box) lies within the volume of `volume` on the ground
// plane, every corner at least `margin` m inside its sides; its height is not looked at.
bool FootprintInside(const BoxCollider& body, const BoxCollider& volume, float margin = 0.0f);

enum class AutopilotState { Idle, Driving, Reversing, Turning, Arrived };

// One leg of a route: drive to `point` (world) holding `kmh`. With `holdUntil`, stop at the point
// and wait until it returns true; `holdName` says what is waited for.
struct RouteLeg {
  Vec3 point{0.0f};
  float kmh = 30.0f;
  std::function<bool()> holdUntil;
  std::string holdName;
};
std::string_view AutopilotStateName(AutopilotState state);

class Autopilot final : public Component {
 public:
  float cruiseKmh = 32.0f;         // speed on open ground
  float cornerKmh = 11.0f;         // speed through the tightest turns
  float planBraking = 3.0f;        // m/s²: the deceleration it plans with (the car brakes harder)
  float arriveMargin = 0.3f;       // m: the car's centre must be this far inside a volume (a car without a body box)
  float bodyMargin = 0.05f;        // m: a car with a body box stops with all of its body this far inside the volume
  float pointRadius = 1.5f;        // m: how close counts as there for a point target
  float lookAhead = 16.0f;         // m of way it looks for
  float eyeHeight = 0.55f;         // m above the car's origin the line casts run
  float approachRun = 9.0f;        // m of straight run-in out of a bay's open end
  LayerMask obstacleMask = AllLayers;
  float queueGap = 2.5f;           // m kept, bumper to bumper, behind a road car on its way
  float queueSeconds = 4.0f;       // s standing behind one before it steers round it

  // Drive to the volume of `target` (its box collider, if it has one) or else to its position.
  void DriveTo(SceneObject* target);
  void DriveTo(Vec3 point);
  // Drive `legs` from where the car stands; after the last leg it stops at its point (Arrived).
  void FollowRoute(std::vector<RouteLeg> legs);
  // Lets go of the car: inputs released, the player's controls take over again.
  void Stop();

  AutopilotState State() const { return state_; }
  bool Arrived() const { return state_ == AutopilotState::Arrived; }
  // The car lies inside the target: a volume holds the whole body box (with `bodyMargin`), or the
  // centre when there is no body box; a point is within `pointRadius`.
  bool Inside() const;
  float DistanceToTarget() const;
  Vec3 AimPoint() const;
  // Times it has backed out since DriveTo.
  int Reversals() const { return reversals_; }
  // The lead-in points it still has to pass before the target (none for a point or a square volume).
  int ApproachPointsLeft() const { return static_cast<int>(approach_.size() - nextApproach_); }
  // On a route: the leg under way (the number of legs once done), and whether the car waits at
  // the end of it.
  bool OnRoute() const { return !route_.empty(); }
  int RouteLegIndex() const { return static_cast<int>(leg_); }
  bool Holding() const { return holding_; }

  void OnPhysicsStep() override;
  void OnDisable() override;

 private:
  CarController* Car();
  // enough: below this the caller has no use for the figure, and the casts stop early (the value
  // returned is then some distance under it).
  float FreeDistance(Vec3 origin, Vec3 direction, Vec3 side, float halfWidth, float reach, float enough = 0.0f) const;
  void BeginReverse(float steer, bool untilFacing = false);
  void TurnStep(CarController& car, float carYaw, Vec3 eye, float halfWidth, float halfLength);
  void PlanApproach();
  void PassApproachPoints();
  void Reset();
  void RouteStep(CarController& car);
  void GatherRoadCars(const CarController& car);
  float QueueSpeed(const CarController& car, Vec3 direction, float halfLength, float halfWidth, float distance, float want);

  Ref<CarController> car_;
  Ref<BoxCollider> bodyBox_;  // the car's body box, for its size
  Ref<SceneObject> target_;
  Vec3 point_{0.0f};
  bool hasTarget_ = false;
  AutopilotState state_ = AutopilotState::Idle;
  float heading_ = 0.0f;        // degrees from the nose it steered for last
  float stuckFor_ = 0.0f;       // s of pushing without moving
  float reverseFor_ = 0.0f;     // s backed out so far
  float reverseSteer_ = 0.0f;
  float stillFor_ = 0.0f;       // s standing inside the target
  int reversals_ = 0;
  bool reverseUntilFacing_ = false;  // backing up to face a point it circled
  float turnYaw_ = 0.0f;             // the heading a turn in moves ends at
  bool turnForward_ = true;          // the move under way
  float turnMoveFor_ = 0.0f;         // s into it
  // The run-in into a bay: its points, the next one, and the bay's axis out of its open end.
  std::vector<Vec3> approach_;
  size_t nextApproach_ = 0;
  Vec3 bayCentre_{0.0f};
  Vec3 bayAxis_{0.0f};
  float bayHalfLength_ = 0.0f;
  float bayHalfWidth_ = 0.0f;
  // Progress watch: the closest it came to the aim point, and how long since it last got closer.
  float closest_ = 1e9f;
  float noProgressFor_ = 0.0f;
  // The route: its legs, the leg under way and the point the route began at.
  std::vector<RouteLeg> route_;
  size_t leg_ = 0;
  Vec3 routeStart_{0.0f};
  bool holding_ = false;
  // The road cars about this step (their bodies, which the fan's casts look through), and how
  // long it has stood held up behind one; past queueSeconds it steers round them for a while.
  std::vector<const RigidBody*> roadCars_;
  bool throughCars_ = false;
  float queuedFor_ = 0.0f;
  float roundCarsFor_ = 0.0f;
};

}  // namespace engine
