#include "platform/vehicle/LaneDriver.h"

#include "platform/core/Randomness.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/VehicleSceneManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {

constexpr float kKmh = 3.6f;
// m from its driving line a car's centre may be and still count as on the way (a lane is 3.5 m:
// an oncoming car keeps out of it).
constexpr float kOnWayWidth = 2.0f;

Vec3 Flat(Vec3 v) { return Vec3(v.x, 0.0f, v.z); }
float FlatDistance(Vec3 a, Vec3 b) { return Magnitude(Flat(a - b)); }

// The turn between two lanes, degrees (0 straight on).
float TurnAngle(const RoadGraph& roads, int from, int to) {
  return Angle(roads.LaneDirection(from), roads.LaneDirection(to));
}

}  // namespace

// --- the registry ------------------------------------------------------------------------------

RoadUsers& RoadUsers::Get() { return Eng().GetService<RoadUsers>(); }

void RoadUsers::Join(CarController* car, const LaneDriver* driver) {
  if (!car) return;
  for (const auto& c : joined_)
    if (c.car.Get() == car) return;
  joined_.push_back({Ref<CarController>(car), driver, drive::HalfSize(*car)});
  changed_ = true;
}

void RoadUsers::Leave(CarController* car) {
  std::erase_if(joined_, [car](const Joined& c) { return !c.car || c.car.Get() == car; });
  changed_ = true;
}

int RoadUser::LaneOf(const RoadGraph& roads) const {
  if (nearestLane == kNotLookedUp) nearestLane = roads.NearestLane(car->GetTransform().Position(), car->GetTransform().Forward()).lane;
  return nearestLane;
}

const std::vector<RoadUser>& RoadUsers::Users() {
  const double now = GameClock().GameTime();
  if (!changed_ && now == gatheredAt_) return live_;
  changed_ = false;
  gatheredAt_ = now;
  live_.clear();
  for (const auto& c : joined_)
    if (CarController* car = c.car.Get(); car && car->IsLive()) live_.push_back({car, c.driver, c.half});
  if (CarController* player = VehicleSceneManager::Get().PlayerCar())
    if (std::none_of(live_.begin(), live_.end(), [player](const RoadUser& u) { return u.car == player; })) {
      // The player's car has a deep tree (the rims' spokes...): its size is looked up once.
      if (player_.Get() != player) player_ = player, playerHalf_ = drive::HalfSize(*player);
      live_.push_back({player, nullptr, playerHalf_});
    }
  return live_;
}

// --- driving helpers -------------------------------------------------------------------------------

namespace drive {

Vec2 HalfSize(const CarController& car) {
  if (const BoxCollider* box = car.Owner()->GetInChildren<BoxCollider>(true); box && !box->IsTrigger())
    return Vec2(box->Size().z * 0.5f, box->Size().x * 0.5f);
  return Vec2(2.1f, 0.9f);
}

float SteerTowards(const CarController& car, Vec3 point, bool reverse) {
  const Transform& t = car.GetTransform();
  Vec3 fwd = Flat(t.Forward());
  if (Magnitude(fwd) < 0.1f) return 0.0f;
  fwd = Normalized(fwd);
  const Vec3 right(fwd.z, 0.0f, -fwd.x);
  const Vec3 to = Flat(point - t.Position());
  const float distance = std::max(Magnitude(to), 1.0f);
  float ahead = glm::dot(to, fwd), side = glm::dot(to, right);
  if (reverse) ahead = -ahead, side = -side;
  const float alpha = std::atan2(side, ahead);
  float wheelbase = 2.6f;
  if (const CarWheel* fl = car.FrontLeftWheel(); fl)
    if (const CarWheel* rl = car.RearLeftWheel(); rl)
      wheelbase = std::max(1.0f, std::fabs(glm::dot(fl->GetTransform().Position() - rl->GetTransform().Position(), t.Forward())));
  const float angle = std::atan2(2.0f * wheelbase * std::sin(alpha), distance) * Rad2Deg;
  const CarSetup& s = car.ActiveSetup();
  const float lock = Lerp(s.steerAngle, s.highSpeedSteerAngle, std::fabs(car.ForwardSpeed()) * kKmh / s.highSpeedSteerKmh);
  // Past the side: full lock.
  if (std::fabs(alpha) > Pi * 0.5f) return (alpha > 0.0f ? 1.0f : -1.0f) * (reverse ? -1.0f : 1.0f);
  return Clamp(angle / lock, -1.0f, 1.0f) * (reverse ? -1.0f : 1.0f);
}

void HoldSpeed(CarInputs& in, const CarController& car, float want) {
  const float speed = car.ForwardSpeed();
  const float error = want - speed;
  in.throttle = 0.0f;
  in.brake = 0.0f;
  if (want < 0.3f) {
    in.brake = 1.0f;  // stand
  } else if (error > 0.0f) {
    in.throttle = Clamp(0.3f + error * 0.3f, 0.0f, 1.0f);
  } else if (error < -0.5f) {
    in.brake = Clamp(-error * 0.25f, 0.0f, 1.0f);
  }
}

bool Controllable(const CarController& car) { return car.GetTransform().Up().y > 0.7f && car.GroundedWheels() >= 3; }

bool Overturned(const CarController& car) { return car.GetTransform().Up().y < 0.35f; }

bool OutOfSight(Engine& engine, Vec3 viewer, Vec3 place, float sightDistance) {
  if (FlatDistance(viewer, place) > sightDistance) return true;
  RaycastHit hit;
  Physics& physics = engine.GetService<Physics>();
  const Vec3 eye = viewer + Vec3(0.0f, 1.5f, 0.0f), spot = place + Vec3(0.0f, 1.0f, 0.0f);
  // Only static scenery hides a place: a car in between may drive off.
  return physics.Linecast(eye, spot, AllLayers, hit) && !hit.body;
}

std::optional<RoadGraph::LanePlace> PlaceOutOfSight(Engine& engine, const RoadGraph& roads, Vec3 viewer, float minDistance,
                                                    float maxDistance, float sightDistance, float clearance,
                                                    const CarController* ignore) {
  const std::vector<RoadGraph::LanePlace>& places = roads.PlacesAlongLanes(12.0f, 12.0f);
  if (places.empty()) return std::nullopt;
  const std::vector<RoadUser>& users = RoadUsers::Get().Users();
  // From a random place on, striding by a large prime: the places tried lie all over the city.
  const size_t first = static_cast<size_t>(Rng().Range(0, static_cast<int>(places.size())));
  constexpr size_t kStride = 7919;
  const size_t stride = places.size() % kStride == 0 ? 1 : kStride;
  for (size_t k = 0; k < places.size(); ++k) {
    const RoadGraph::LanePlace& p = places[(first + k * stride) % places.size()];
    const float d = FlatDistance(p.position, viewer);
    if (d < minDistance || d > maxDistance) continue;
    bool free = true;
    for (const RoadUser& u : users)
      if (u.car != ignore && FlatDistance(u.car->GetTransform().Position(), p.position) < clearance) {
        free = false;
        break;
      }
    if (free && OutOfSight(engine, viewer, p.position, sightDistance)) return p;
  }
  return std::nullopt;
}

void AddTurn(const RoadGraph& roads, int from, int to, std::vector<Vec3>& way) {
  const Vec3 end = roads.LanePoint(from, roads.LaneLength(from)), start = roads.LanePoint(to, 0.0f);
  const Vec3 a = roads.LaneDirection(from), b = roads.LaneDirection(to);
  const float cross = a.x * b.z - a.z * b.x;
  if (std::fabs(cross) > 0.3f) {
    // end + a·s = start + b·u, solved for s on the ground plane.
    const Vec3 gap = start - end;
    const float s = (gap.x * b.z - gap.z * b.x) / cross;
    const Vec3 corner = end + a * s;
    if (std::fabs(s) < 15.0f) {
      way.push_back(Vec3(corner.x, (end.y + start.y) * 0.5f, corner.z));
      return;
    }
  }
  way.push_back(end);
  way.push_back(start);
}

void PutOn(CarController& car, const RoadGraph::LanePlace& place) {
  const float yaw = std::atan2(place.direction.x, place.direction.z) * Rad2Deg;
  car.Teleport(place.position + Vec3(0.0f, 0.05f, 0.0f), FromEuler({0.0f, yaw, 0.0f}));
  car.SetInputs({});
}

}  // namespace drive

// --- the traffic driver ---------------------------------------------------------------------------

CarController* LaneDriver::Car() {
  if (!car_) car_ = Owner()->GetInParents<CarController>(true);
  return car_.Get();
}

void LaneDriver::OnEnable() {
  if (CarController* car = Car()) {
    car->externallyDriven = true;
    half_ = drive::HalfSize(*car);
    RoadUsers::Get().Join(car, this);
  }
}

void LaneDriver::OnDisable() {
  if (CarController* car = car_.Get()) {
    car->SetInputs({});
    RoadUsers::Get().Leave(car);
  }
}

void LaneDriver::Start(const RoadGraph::LanePlace& place, std::vector<int> planned) {
  lane_ = place.lane;
  along_ = place.along;
  next_ = std::move(planned);
  standingFor_ = 0.0f;
  blockedBy_.Reset();
  givingWay_ = false;
  PlanAhead();
}

void LaneDriver::Restart(const RoadGraph::LanePlace& place, std::vector<int> planned) {
  if (CarController* car = Car()) drive::PutOn(*car, place);
  Start(place, std::move(planned));
}

int LaneDriver::PickNext(int lane) const {
  const RoadLane& l = roads->Lanes()[static_cast<size_t>(lane)];
  const std::vector<int>& out = roads->LanesFrom(l.to);
  std::vector<int> choices;
  for (int o : out)
    if (roads->Lanes()[static_cast<size_t>(o)].to != l.from) choices.push_back(o);
  if (choices.empty()) choices = out;  // the road ends: turn back
  if (choices.empty()) return RoadGraph::None;
  return choices[static_cast<size_t>(Rng().Range(0, static_cast<int>(choices.size())))];
}

void LaneDriver::PlanAhead() {
  if (!roads || lane_ == RoadGraph::None) return;
  while (next_.size() < 2) {
    const int from = next_.empty() ? lane_ : next_.back();
    const int n = PickNext(from);
    if (n == RoadGraph::None) break;
    next_.push_back(n);
  }
}

void LaneDriver::BuildPath() {
  path_.clear();
  path_.push_back(roads->LanePoint(lane_, along_));
  int from = lane_;
  for (int n : next_) {
    drive::AddTurn(*roads, from, n, path_);
    from = n;
  }
  path_.push_back(roads->LanePoint(from, roads->LaneLength(from)));
}

bool LaneDriver::OnMyWay(const CarController& other, float reach, float* distance) const {
  if (path_.size() < 2) return false;
  const Vec3 p = Flat(other.GetTransform().Position());
  float walked = 0.0f;
  for (size_t i = 0; i + 1 < path_.size() && walked < reach; ++i) {
    const Vec3 a = Flat(path_[i]), b = Flat(path_[i + 1]);
    const Vec3 ab = b - a;
    const float length = Magnitude(ab);
    if (length < 1e-3f) continue;
    const Vec3 d = ab / length;
    const float t = glm::dot(p - a, d);
    // The first piece reaches back a little: a car alongside the nose is on the way too.
    if (t >= (i == 0 ? -1.0f : 0.0f) && t <= length && Magnitude(p - (a + d * t)) < kOnWayWidth) {
      if (walked + t > reach) return false;
      if (distance) *distance = walked + t;
      return true;
    }
    walked += length;
  }
  return false;
}

// The speed that still stops `standingGap` short of the nearest car on the way, or follows it.
float LaneDriver::FollowSpeed(CarController& car, float want) {
  blockedBy_.Reset();
  const float speed = std::max(0.0f, car.ForwardSpeed());
  const float reach = 12.0f + speed * headway + speed * speed / (2.0f * braking) + 10.0f;
  const Vec3 here = car.GetTransform().Position();
  Vec3 fwd = Flat(car.GetTransform().Forward());
  fwd = Magnitude(fwd) > 0.1f ? Normalized(fwd) : Vec3(0.0f, 0.0f, 1.0f);
  for (const RoadUser& u : RoadUsers::Get().Users()) {
    CarController* other = u.car;
    if (other == &car) continue;
    const Vec3 rel = Flat(other->GetTransform().Position() - here);
    if (glm::dot(rel, fwd) < 0.0f || glm::dot(rel, rel) > (reach + 5.0f) * (reach + 5.0f)) continue;  // behind, or far
    float at = 0.0f;
    if (!OnMyWay(*other, reach, &at)) continue;
    // Each other's way: the one on the lower road, or else the later name, waits.
    if (const LaneDriver* theirs = u.driver; theirs && theirs->BlockedBy() == &car) {
      const int myRank = RoadRank(roads->Lanes()[static_cast<size_t>(lane_)].kind);
      const int theirRank = theirs->lane_ == RoadGraph::None ? -1 : RoadRank(roads->Lanes()[static_cast<size_t>(theirs->lane_)].kind);
      if (myRank > theirRank || (myRank == theirRank && car.Owner()->Name() < other->Owner()->Name())) continue;
    }
    const float room = at - half_.x - u.half.x - standingGap;
    const Vec3 theirVelocity = other->Body() ? Flat(other->Body()->Velocity()) : Vec3(0.0f);
    const float theirSpeed = std::max(0.0f, glm::dot(theirVelocity, fwd));
    // v·headway + v²/2b <= room + vo²/2b
    const float b = braking, h = headway;
    const float budget = std::max(0.0f, room + theirSpeed * theirSpeed / (2.0f * b));
    const float safe = room <= 0.0f ? 0.0f : -b * h + std::sqrt(b * h * b * h + 2.0f * b * budget);
    if (safe < want) {
      want = safe;
      blockedBy_ = other;
    }
  }
  return want;
}

// Seconds a car needs to the edge of the junction at the end of its lane, `toEnd` m away, at its
// speed towards it (never taken as under 1 m/s).
static float SecondsToJunction(float toEnd, float halfWidth, float speed) { return std::max(0.0f, toEnd - halfWidth) / std::max(speed, 1.0f); }

// Coming up to a junction: the cars that go first are those in it already, then those on a road
// of a higher rank coming, then, on roads of one rank, the one that gets there first (by name when
// both arrive together). Every car ranks the others by the same figures, so there is always one
// that goes.
bool LaneDriver::MustGiveWay(const CarController& car) const {
  const RoadLane& mine = roads->Lanes()[static_cast<size_t>(lane_)];
  if (!roads->Nodes()[static_cast<size_t>(mine.to)].junction) return false;
  const Vec3 node = roads->Nodes()[static_cast<size_t>(mine.to)].position;
  const int myRank = RoadRank(mine.kind);
  const float mySeconds = SecondsToJunction(roads->LaneLength(lane_) - along_, junctionHalfWidth, car.ForwardSpeed());
  for (const RoadUser& u : RoadUsers::Get().Users()) {
    CarController* other = u.car;
    if (other == &car) continue;
    const Vec3 pos = other->GetTransform().Position();
    const float d = FlatDistance(pos, node);
    if (d > 70.0f) continue;
    int theirLane = RoadGraph::None;
    float theirToEnd = d;
    const LaneDriver* theirs = u.driver;
    if (theirs && theirs->IsLive() && theirs->lane_ != RoadGraph::None) {
      theirLane = theirs->lane_;
      theirToEnd = roads->LaneLength(theirLane) - theirs->along_;
    } else {
      theirLane = u.LaneOf(*roads);
    }
    if (theirLane == RoadGraph::None || theirLane == lane_) continue;  // the car ahead: kept to by the gap
    const RoadLane& l = roads->Lanes()[static_cast<size_t>(theirLane)];
    // In the junction (or just out of it): wait until it has cleared.
    if (d < junctionHalfWidth + 1.5f && (l.to == mine.to || l.from == mine.to)) return true;
    if (l.to != mine.to) continue;
    const Vec3 velocity = other->Body() ? Flat(other->Body()->Velocity()) : Vec3(0.0f);
    const float closing = d > 0.1f ? glm::dot(velocity, Flat(node - pos)) / d : 0.0f;  // m/s towards the node
    const float theirSeconds = SecondsToJunction(theirToEnd, junctionHalfWidth, closing);
    if (theirSeconds > 5.0f) continue;
    const int theirRank = RoadRank(l.kind);
    if (theirRank != myRank) {
      if (theirRank > myRank) return true;
      continue;
    }
    if (theirSeconds + 0.3f < mySeconds) return true;
    if (std::fabs(theirSeconds - mySeconds) <= 0.3f && other->Owner()->Name() < car.Owner()->Name()) return true;
  }
  return false;
}

void LaneDriver::OnPhysicsStep() {
  CarController* car = Car();
  if (!car || !roads || lane_ == RoadGraph::None) return;
  car->externallyDriven = true;
  const float dt = GameClock().Delta();
  const Transform& t = car->GetTransform();
  const Vec3 pos = t.Position();

  // Where it is on its lane; on past the end onto the next one.
  auto project = [&](int lane) { return glm::dot(Flat(pos - roads->LanePoint(lane, 0.0f)), roads->LaneDirection(lane)); };
  along_ = project(lane_);
  PlanAhead();
  while (!next_.empty() && along_ >= roads->LaneLength(lane_) - 2.0f) {
    lane_ = next_.front();
    next_.erase(next_.begin());
    PlanAhead();
    along_ = project(lane_);
  }
  along_ = Clamp(along_, 0.0f, roads->LaneLength(lane_));
  BuildPath();

  const float speed = std::max(0.0f, car->ForwardSpeed());
  const RoadLane& lane = roads->Lanes()[static_cast<size_t>(lane_)];
  const float toEnd = roads->LaneLength(lane_) - along_;

  // Pace: its own within the lane's limit, slower into the turn at the lane's end.
  float want = std::min(cruiseKmh, std::max(lane.speedLimitKmh, minimumKmh)) / kKmh;
  if (!next_.empty()) {
    const float turn = TurnAngle(*roads, lane_, next_.front());
    const float corner = Lerp(want * kKmh, cornerKmh, turn / 90.0f) / kKmh;
    want = std::min(want, std::sqrt(corner * corner + 2.0f * braking * std::max(0.0f, toEnd - junctionHalfWidth)));
  }
  // Give way: wait short of the junction while a car that goes first is in it or coming.
  givingWay_ = false;
  const float toStop = toEnd - junctionHalfWidth - half_.x;
  if (toStop > -1.0f && toEnd < 45.0f && MustGiveWay(*car)) {
    givingWay_ = true;
    want = std::min(want, std::sqrt(2.0f * braking * std::max(0.0f, toStop - 0.5f)));
    if (toStop < 1.0f) want = 0.0f;
  }
  want = FollowSpeed(*car, want);
  wantedKmh_ = want * kKmh;

  // Steering: pure pursuit along the driving line, looking further ahead the faster it goes.
  const float lookAhead = Clamp(5.0f + speed * 0.6f, 6.0f, 20.0f);
  Vec3 aim = path_.back();
  float left = lookAhead;
  for (size_t i = 0; i + 1 < path_.size(); ++i) {
    const float length = FlatDistance(path_[i + 1], path_[i]);
    if (length >= left) {
      aim = path_[i] + (path_[i + 1] - path_[i]) * (left / std::max(length, 1e-3f));
      break;
    }
    left -= length;
  }
  CarInputs in;
  in.steer = drive::SteerTowards(*car, aim);
  // Off its line (pushed aside, spun round): slow down to find it again.
  const Vec3 fwd = Flat(t.Forward());
  const Vec3 toAim = Flat(aim - pos);
  if (Magnitude(fwd) > 0.1f && Magnitude(toAim) > 0.1f) {
    const float off = Angle(fwd, toAim);
    if (off > 30.0f) want = std::min(want, Lerp(cornerKmh, 8.0f, (off - 30.0f) / 60.0f) / kKmh);
  }
  drive::HoldSpeed(in, *car, want);
  car->SetInputs(in);

  standingFor_ = speed < 1.0f ? standingFor_ + dt : 0.0f;
}

}  // namespace engine
