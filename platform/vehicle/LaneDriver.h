#pragma once
// Cars that drive the city's roads on their own: the registry they see each other through, the
// shared steering and speed helpers, the places out of the player's sight they are put back at,
// and LaneDriver, the driver of a traffic car.
//
// A LaneDriver keeps its car on the driving line of its lane (LaneOffset to the right of the
// road's middle), picks a lane out of each node it reaches (no turning back unless the road ends),
// cruises at its own speed within the lane's limit, slows for the turn at the lane's end, keeps a
// gap to whatever car lies on its way ahead (other road cars and the player's car, standing or
// moving), and waits short of a junction for the cars that go first: those in it, those coming on
// a road of a higher rank (side streets give way to avenues), and on roads of one rank the one
// that gets there first. Two cars that block each other's way settle it by rank, then by name, so
// they never both wait.
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/RoadGraph.h"

#include <optional>
#include <vector>

namespace engine {

class LaneDriver;

// A car on the roads as the others see it.
struct RoadUser {
  CarController* car = nullptr;
  const LaneDriver* driver = nullptr;  // its lane driver; null for the player's car and the police
  Vec2 half{0.0f};                     // half its length and half its width, m (drive::HalfSize)
  // A car without a lane driver: the car lane it is nearest, looked up once a step by the first
  // driver that asks (LaneOf).
  mutable int nearestLane = kNotLookedUp;
  static constexpr int kNotLookedUp = -2;
  int LaneOf(const RoadGraph& roads) const;
};

// The cars driven on their own in this engine (traffic and police), so each can see the others.
// Cars join while their driver is live.
class RoadUsers final : public Service {
 public:
  explicit RoadUsers(Engine&) {}
  static RoadUsers& Get();

  void Join(CarController* car, const LaneDriver* driver = nullptr);
  void Leave(CarController* car);
  // The live cars that joined, then the player's car (VehicleSceneManager::PlayerCar) when it is
  // not among them. Gathered once per physics step (every driver asks, every step).
  const std::vector<RoadUser>& Users();

 private:
  struct Joined {
    Ref<CarController> car;
    const LaneDriver* driver;
    Vec2 half;
  };
  std::vector<Joined> joined_;
  std::vector<RoadUser> live_;
  Ref<CarController> player_;  // the player's car its size was taken of
  Vec2 playerHalf_{0.0f};
  double gatheredAt_ = -1.0;  // game time of the step live_ was gathered in
  bool changed_ = true;
};

namespace drive {

// Half the length and half the width of a car's body box (a fair guess without one), m.
Vec2 HalfSize(const CarController& car);
// Steer input that turns the car's nose towards `point` (pure pursuit over the wheelbase);
// `reverse` steers for a point behind while backing.
float SteerTowards(const CarController& car, Vec3 point, bool reverse = false);
// Throttle or brake towards a forward speed of `want` m/s (>= 0).
void HoldSpeed(CarInputs& in, const CarController& car, float want);
// Upright with at least three wheels on the ground: the car answers to its controls.
bool Controllable(const CarController& car);
// On its side or roof.
bool Overturned(const CarController& car);

// `place` is out of sight of a viewer at `viewer`: farther than `sightDistance`, or hidden behind
// static scenery (a building).
bool OutOfSight(Engine& engine, Vec3 viewer, Vec3 place, float sightDistance);
// A place on a car lane between `minDistance` and `maxDistance` m from `viewer`, out of its
// sight, at least `clearance` m from every road car and the player's car; the candidates are
// looked at starting from a random one, so cars spread out. Nothing when none fits.
std::optional<RoadGraph::LanePlace> PlaceOutOfSight(Engine& engine, const RoadGraph& roads, Vec3 viewer, float minDistance,
                                                    float maxDistance, float sightDistance, float clearance = 20.0f,
                                                    const CarController* ignore = nullptr);
// The points a car's way passes from lane `from` onto lane `to` (which starts where `from` ends):
// where their driving lines cross when they turn, so that a car turning across the road goes out
// into the junction before it turns; the end of one and the start of the other otherwise.
void AddTurn(const RoadGraph& roads, int from, int to, std::vector<Vec3>& way);
// Puts `car` at `place`, at rest, facing along the lane.
void PutOn(CarController& car, const RoadGraph::LanePlace& place);

}  // namespace drive

class LaneDriver final : public Component {
 public:
  // The roads it drives: the scene's road graph, which outlives the scene's cars.
  const RoadGraph* roads = nullptr;
  float cruiseKmh = 45.0f;     // its own pace on an open road (the lane's limit comes first)
  float cornerKmh = 20.0f;     // through a right-angled turn
  float minimumKmh = 30.0f;    // a lane's limit below this is read as this
  float standingGap = 4.0f;    // m kept to the car ahead, bumper to bumper, when standing
  float headway = 1.0f;        // s of following distance on top of the standing gap
  float braking = 3.5f;        // m/s² it plans its stops with
  float junctionHalfWidth = 7.0f;  // m from a node's centre to where a side street waits

  // Drives from `place` on; the car is already there (or is put there by the caller). `planned`:
  // the lanes it takes after this one (each starting where the one before ends); it picks its own
  // after them.
  void Start(const RoadGraph::LanePlace& place, std::vector<int> planned = {});
  // Puts the car at `place` at rest and drives on from there.
  void Restart(const RoadGraph::LanePlace& place, std::vector<int> planned = {});

  int Lane() const { return lane_; }
  int NextLane() const { return next_.empty() ? RoadGraph::None : next_.front(); }
  float Along() const { return along_; }
  // s the car has stood (under 1 m/s) without a break.
  float StandingFor() const { return standingFor_; }
  // What held it back on the last step: a car on its way, a junction it gives way at.
  bool WaitingForCar() const { return blockedBy_.Get() != nullptr; }
  CarController* BlockedBy() const { return blockedBy_.Get(); }
  bool GivingWay() const { return givingWay_; }
  // km/h it aimed for on the last step.
  float WantedKmh() const { return wantedKmh_; }
  // The car `other` lies on this car's way within `reach` m ahead; `distance` (may be null) gets
  // the way to it along the path, centre to centre.
  bool OnMyWay(const CarController& other, float reach, float* distance = nullptr) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnPhysicsStep() override;

 private:
  CarController* Car();
  void PlanAhead();
  int PickNext(int lane) const;
  void BuildPath();
  float FollowSpeed(CarController& car, float want);
  bool MustGiveWay(const CarController& car) const;

  Ref<CarController> car_;
  Vec2 half_{2.1f, 0.9f};  // of its own car
  int lane_ = RoadGraph::None;
  float along_ = 0.0f;
  std::vector<int> next_;       // the lanes after this one, two planned ahead
  std::vector<Vec3> path_;      // the driving line from the car on, through the planned lanes
  Ref<CarController> blockedBy_;
  bool givingWay_ = false;
  float standingFor_ = 0.0f;
  float wantedKmh_ = 0.0f;
};

}  // namespace engine
