#include "platform/vehicle/PoliceCarAI.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/LaneDriver.h"
#include "platform/vehicle/VehicleSceneManager.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kKmh = 3.6f;
constexpr float kStandingSpeed = 1.5f;  // m/s: a target this slow is treated as standing
constexpr float kBackOutSeconds = 1.5f;

Vec3 Flat(Vec3 v) { return Vec3(v.x, 0.0f, v.z); }
float FlatDistance(Vec3 a, Vec3 b) { return Magnitude(Flat(a - b)); }

// The car lane from node a to node b, or None.
int LaneBetween(const RoadGraph& roads, int a, int b) {
  for (int lane : roads.LanesFrom(a))
    if (roads.Lanes()[static_cast<size_t>(lane)].to == b) return lane;
  return RoadGraph::None;
}

// The piece of `way` (from point i to i + 1) nearest `pos`, and how far along it (m) that is.
size_t NearestPiece(const std::vector<Vec3>& way, Vec3 pos, float* along) {
  size_t best = 0;
  float bestD = 1e9f;
  *along = 0.0f;
  for (size_t i = 0; i + 1 < way.size(); ++i) {
    const Vec3 a = Flat(way[i]), ab = Flat(way[i + 1]) - a;
    const float length = Magnitude(ab);
    const Vec3 d = length > 1e-3f ? ab / length : Vec3(0.0f);
    const float t = Clamp(glm::dot(Flat(pos) - a, d), 0.0f, length);
    const float distance = Magnitude(Flat(pos) - (a + d * t));
    if (distance < bestD) bestD = distance, best = i, *along = t;
  }
  return best;
}

// The point `lookAhead` m further along `way` than the point of it nearest `pos`, and the way
// left from there to its end.
Vec3 PointAhead(const std::vector<Vec3>& way, Vec3 pos, float lookAhead, float* remaining) {
  if (way.size() == 1) {
    *remaining = FlatDistance(way[0], pos);
    return way[0];
  }
  float from = 0.0f;
  const size_t best = NearestPiece(way, pos, &from);
  float left = lookAhead, total = 0.0f;
  Vec3 aim = way.back();
  bool found = false;
  for (size_t i = best; i + 1 < way.size(); ++i) {
    const float length = FlatDistance(way[i + 1], way[i]);
    const float start = i == best ? from : 0.0f;
    total += length - start;
    if (!found && length - start >= left) {
      const float t = length > 1e-3f ? (start + left) / length : 1.0f;
      aim = way[i] + (way[i + 1] - way[i]) * t;
      found = true;
    } else if (!found) {
      left -= length - start;
    }
  }
  *remaining = total;
  return aim;
}

}  // namespace

std::string_view PoliceStateName(PoliceState s) {
  switch (s) {
    case PoliceState::Waiting: return "waiting";
    case PoliceState::Route: return "route";
    case PoliceState::Pursuit: return "pursuit";
    case PoliceState::Alongside: return "alongside";
    case PoliceState::Reversing: return "reversing";
  }
  return "waiting";
}

CarController* PoliceCarAI::Car() {
  if (!car_) car_ = Owner()->GetInParents<CarController>(true);
  return car_.Get();
}

void PoliceCarAI::OnEnable() {
  if (CarController* car = Car()) {
    car->externallyDriven = true;
    half_ = drive::HalfSize(*car);
    RoadUsers::Get().Join(car);
  }
}

void PoliceCarAI::OnDisable() {
  if (CarController* car = car_.Get()) {
    car->SetInputs({});
    RoadUsers::Get().Leave(car);
  }
}

void PoliceCarAI::ListReferences(ReferenceList& refs) { refs.Add("LightBar", LightBar); }

bool PoliceCarAI::InSight(const CarController& target) const {
  const Vec3 from = car_->GetTransform().Position() + Vec3(0.0f, 1.2f, 0.0f);
  const Vec3 to = target.GetTransform().Position() + Vec3(0.0f, 1.0f, 0.0f);
  RaycastHit hit;
  // Static scenery in between hides it; cars do not.
  return !(Physics::Of(*this).Linecast(from, to, AllLayers, hit, QueryTriggers::Ignore, car_->Body()) && !hit.body);
}

void PoliceCarAI::Plan(const CarController& target) {
  way_.clear();
  const Transform& t = car_->GetTransform();
  const Vec3 goal = target.GetTransform().Position();
  const RoadGraph::LanePlace mine = roads->NearestLane(t.Position(), t.Forward());
  const RoadGraph::LanePlace theirs = roads->NearestLane(goal, target.GetTransform().Forward());
  if (mine.lane == RoadGraph::None || theirs.lane == RoadGraph::None) {
    way_.push_back(goal);
    return;
  }
  way_.push_back(roads->LanePoint(mine.lane, mine.along));
  if (mine.lane == theirs.lane && theirs.along >= mine.along) {
    way_.push_back(goal);
    return;
  }
  const RoadLane& a = roads->Lanes()[static_cast<size_t>(mine.lane)];
  const RoadLane& b = roads->Lanes()[static_cast<size_t>(theirs.lane)];
  const std::vector<int> nodes = roads->Route(a.to, b.from);
  if (nodes.empty()) {
    way_.push_back(goal);  // no way by the roads: straight for it
    return;
  }
  int from = mine.lane;
  for (size_t i = 0; i + 1 < nodes.size(); ++i) {
    const int lane = LaneBetween(*roads, nodes[i], nodes[i + 1]);
    if (lane == RoadGraph::None) continue;
    drive::AddTurn(*roads, from, lane, way_);
    from = lane;
  }
  drive::AddTurn(*roads, from, theirs.lane, way_);
  way_.push_back(roads->LanePoint(theirs.lane, theirs.along));
  way_.push_back(goal);
}

// The speed for the way: the chase pace, slower into the turns ahead, and down to the target's
// own speed at its end.
float PoliceCarAI::RouteSpeed(const CarController& car, Vec3 pos, float targetSpeed, float remaining) const {
  float want = chaseKmh / kKmh;
  if (way_.size() < 3) return std::min(want, targetSpeed + std::sqrt(2.0f * braking * std::max(0.0f, remaining - 10.0f)));
  // Turns ahead: at each corner within reach, slow enough to take it.
  float along = 0.0f;
  const size_t piece = NearestPiece(way_, pos, &along);
  float walked = FlatDistance(way_[piece + 1], pos);
  for (size_t i = piece + 1; i + 1 < way_.size() && walked < 150.0f; ++i) {
    const Vec3 in = Flat(way_[i] - way_[i - 1]), out = Flat(way_[i + 1] - way_[i]);
    if (Magnitude(in) > 0.5f && Magnitude(out) > 0.5f) {
      const float turn = Angle(in, out);
      if (turn > 20.0f) {
        const float corner = Lerp(chaseKmh, cornerKmh, std::min(1.0f, turn / 90.0f)) / kKmh;
        want = std::min(want, std::sqrt(corner * corner + 2.0f * braking * std::max(0.0f, walked - 6.0f)));
      }
    }
    walked += Magnitude(out);
  }
  (void)car;
  return std::min(want, targetSpeed + std::sqrt(2.0f * braking * std::max(0.0f, remaining - 10.0f)));
}

// Another police car stands at the spot, or is nearer it than this one and on its way there.
bool PoliceCarAI::SpotHeld(const CarController& car, Vec3 spot) const {
  const float mine = FlatDistance(car.GetTransform().Position(), spot);
  for (const RoadUser& u : RoadUsers::Get().Users()) {
    if (u.car == &car || u.driver) continue;
    const PoliceCarAI* other = u.car->Owner()->Get<PoliceCarAI>();
    if (!other || other == this) continue;
    const float theirs = FlatDistance(u.car->GetTransform().Position(), spot);
    if (theirs < 2.5f || (theirs < mine && other->State() == PoliceState::Alongside)) return true;
  }
  return false;
}

// `want`, or less: what still stops short of the nearest other car (a fellow police car, the
// traffic, the player's car unless it is `except`) on the straight way to `aim`, or follows it.
// The police shove no one out of their way.
float PoliceCarAI::ClearSpeed(const CarController& car, Vec3 aim, float want, const CarController* except) const {
  const Vec3 pos = Flat(car.GetTransform().Position());
  Vec3 dir = Flat(aim) - pos;
  const float toAim = Magnitude(dir);
  if (toAim < 0.1f) return want;
  dir = dir / toAim;
  const float speed = std::max(0.0f, car.ForwardSpeed());
  const float reach = 10.0f + speed * speed / (2.0f * braking) + speed;
  for (const RoadUser& u : RoadUsers::Get().Users()) {
    if (u.car == &car || u.car == except) continue;
    const Vec3 rel = Flat(u.car->GetTransform().Position()) - pos;
    const float ahead = glm::dot(rel, dir);
    if (ahead <= 0.0f || ahead > reach) continue;
    if (Magnitude(rel - dir * ahead) > half_.y + std::max(u.half.y, 0.5f * u.half.x) + 0.4f) continue;  // beside the way
    const float room = ahead - half_.x - u.half.x - 1.5f;
    const float theirs = u.car->Body() ? std::max(0.0f, glm::dot(Flat(u.car->Body()->Velocity()), dir)) : 0.0f;
    want = std::min(want, room <= 0.0f ? 0.0f : theirs + std::sqrt(2.0f * braking * room));
  }
  return want;
}

void PoliceCarAI::Recover(const CarController& target) {
  const Vec3 viewer = target.GetTransform().Position();
  std::optional<RoadGraph::LanePlace> place =
      drive::PlaceOutOfSight(Eng(), *roads, viewer, 40.0f, 220.0f, sightDistance, 20.0f, car_.Get());
  if (!place) place = drive::PlaceOutOfSight(Eng(), *roads, viewer, 40.0f, 1e6f, sightDistance, 20.0f, car_.Get());
  if (!place) return;
  drive::PutOn(*car_, *place);
  ++recoveries_;
  overturnedFor_ = noProgressFor_ = pushingFor_ = reverseFor_ = 0.0f;
  anchor_ = place->position;
  sincePlan_ = 1e9f;
  state_ = PoliceState::Route;
}

void PoliceCarAI::OnPhysicsStep() {
  CarController* car = Car();
  if (!car || !roads) return;
  // Before the chase: no tracking, no navigation.
  if (!VehicleSceneManager::Get().ChaseAllowed()) {
    state_ = PoliceState::Waiting;
    return;
  }
  car->externallyDriven = true;
  CarController* target = VehicleSceneManager::Get().PlayerCar();
  CarInputs in;
  if (!target || target == car) {
    in.brake = 1.0f;
    car->SetInputs(in);
    return;
  }
  const float dt = GameClock().Delta();
  const Transform& t = car->GetTransform();
  const Vec3 pos = t.Position();
  if (state_ == PoliceState::Waiting) {
    state_ = PoliceState::Route;
    anchor_ = pos;
  }

  // On its side or roof: back on a road before long.
  overturnedFor_ = drive::Overturned(*car) ? overturnedFor_ + dt : 0.0f;
  if (overturnedFor_ > 1.0f) {
    Recover(*target);
    return;
  }
  const Vec3 goal = target->GetTransform().Position();
  const float distance = FlatDistance(goal, pos);
  const float targetSpeed = target->Body() ? Magnitude(Flat(target->Body()->Velocity())) : 0.0f;
  const bool standing = targetSpeed < kStandingSpeed;

  // The progress watch: 3 m from where it last stood, or it is there already (by the standing
  // car, or waiting close behind the police car that is).
  if (FlatDistance(pos, anchor_) > 3.0f || (standing && distance < 20.0f)) {
    anchor_ = pos;
    noProgressFor_ = 0.0f;
  } else {
    noProgressFor_ += dt;
  }
  if (noProgressFor_ > giveUpSeconds) {
    Recover(*target);
    return;
  }
  if (!drive::Controllable(*car)) {
    car->SetInputs(in);  // nothing it can do until it lands on its wheels
    return;
  }

  sincePlan_ += dt;
  if (sincePlan_ >= replanSeconds) {
    Plan(*target);
    sincePlan_ = 0.0f;
  }

  // Backing out of where it got stuck.
  if (reverseFor_ > 0.0f) {
    state_ = PoliceState::Reversing;
    reverseFor_ -= dt;
    in.steer = reverseSteer_;
    if (car->ForwardSpeed() > 0.5f) {
      in.brake = 1.0f;
    } else {
      in.throttle = -0.7f;
    }
    car->SetInputs(in);
    return;
  }

  const Vec2 mine = half_, theirs = drive::HalfSize(*target);
  const float speed = std::max(0.0f, car->ForwardSpeed());
  float want = 0.0f;
  Vec3 aim = goal;
  if (distance < pursuitRange && InSight(*target)) {
    if (standing && distance < 30.0f) {
      // Alongside: a point beside the standing car, on the side it comes from.
      state_ = PoliceState::Alongside;
      const Transform& tt = target->GetTransform();
      Vec3 right = Flat(tt.Right());
      right = Magnitude(right) > 0.1f ? Normalized(right) : Vec3(1.0f, 0.0f, 0.0f);
      Vec3 along = Flat(tt.Forward());
      along = Magnitude(along) > 0.1f ? Normalized(along) : Vec3(0.0f, 0.0f, 1.0f);
      // The side it comes from, unless a fellow police car nearer that spot holds it: then the
      // other side, and with both held, a car's length behind (or ahead of) the standing car on
      // the end it comes from.
      const float side = glm::dot(Flat(pos - goal), right) >= 0.0f ? 1.0f : -1.0f;
      const float end = glm::dot(Flat(pos - goal), along) >= 0.0f ? 1.0f : -1.0f;
      const Vec3 spots[3] = {goal + right * (side * (mine.y + theirs.y + alongsideGap)),
                             goal - right * (side * (mine.y + theirs.y + alongsideGap)),
                             goal + along * (end * (mine.x + theirs.x + alongsideGap + 1.0f))};
      int spot = 0;
      while (spot < 2 && SpotHeld(*car, spots[spot])) ++spot;
      const Vec3 beside = spots[spot];
      const float toBeside = FlatDistance(beside, pos);
      // Aim past the point along the target's length, so it pulls up parallel.
      if (glm::dot(Flat(t.Forward()), along) < 0.0f) along = -along;
      aim = toBeside > 6.0f || spot == 2 ? beside : beside + along * 6.0f;
      want = toBeside < 1.5f ? 0.0f : std::min(chaseKmh / kKmh, std::sqrt(2.0f * braking * std::max(0.0f, toBeside - 1.0f)) + 0.5f);
      want = ClearSpeed(*car, aim, want, nullptr);
    } else {
      // Straight at it, aiming a little ahead of where it is going.
      state_ = PoliceState::Pursuit;
      aim = goal + (target->Body() ? Flat(target->Body()->Velocity()) : Vec3(0.0f)) * 0.5f;
      const float room = distance - mine.x - theirs.x - 2.0f;
      want = std::min(chaseKmh / kKmh, targetSpeed + std::sqrt(2.0f * braking * std::max(0.0f, room)));
      want = ClearSpeed(*car, aim, want, target);
    }
  } else {
    state_ = PoliceState::Route;
    float remaining = 0.0f;
    const float lookAhead = Clamp(6.0f + speed * 0.5f, 7.0f, 22.0f);
    aim = way_.empty() ? goal : PointAhead(way_, pos, lookAhead, &remaining);
    want = RouteSpeed(*car, pos, targetSpeed, remaining);
    want = ClearSpeed(*car, aim, want, nullptr);
  }

  in.steer = drive::SteerTowards(*car, aim);
  // A point behind it: turn towards it slowly.
  if (glm::dot(Flat(aim - pos), Flat(t.Forward())) < 0.0f) want = std::min(want, 6.0f);
  drive::HoldSpeed(in, *car, want);

  // Pushing without moving: stuck against something. Back out, the wheels turned the other way.
  pushingFor_ = (in.throttle > 0.3f && std::fabs(car->ForwardSpeed()) < 0.5f) ? pushingFor_ + dt : 0.0f;
  if (pushingFor_ > 1.0f) {
    pushingFor_ = 0.0f;
    reverseFor_ = kBackOutSeconds;
    reverseSteer_ = in.steer >= 0.0f ? -1.0f : 1.0f;
  }
  car->SetInputs(in);
}

void PoliceCarAI::OnFrame() {
  SceneObject* bar = LightBar.Get();
  if (!bar) return;
  SceneObject* red = bar->FindChild("Red");
  SceneObject* blue = bar->FindChild("Blue");
  const bool on = state_ != PoliceState::Waiting;
  flash_ = on ? std::fmod(flash_ + GameClock().Delta(), 0.5f) : 0.0f;
  if (red) red->SetActive(on && flash_ < 0.25f);
  if (blue) blue->SetActive(on && flash_ >= 0.25f);
}

}  // namespace engine
