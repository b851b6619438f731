#include "platform/vehicle/Autopilot.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/LaneDriver.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kKmh = 3.6f;
constexpr float kLeadIn = 8.0f;  // m more to turn onto a bay's axis before its straight run-in

// Box of a target volume in the world: centre, rotation and half extents.
struct Volume {
  Vec3 centre{0.0f};
  Quat rotation = Identity();
  Vec3 half{0.0f};
};

bool VolumeOf(const SceneObject* target, Volume& v) {
  const BoxCollider* box = target->Get<BoxCollider>();
  if (!box) return false;
  const Transform& t = target->GetTransform();
  v.centre = t.TransformPoint(box->Center());
  v.rotation = t.Rotation();
  const Vec3 scale = t.LossyScale();
  v.half = Vec3(std::fabs(box->Size().x * scale.x), std::fabs(box->Size().y * scale.y), std::fabs(box->Size().z * scale.z)) * 0.5f;
  return true;
}

// Heading of a direction on the ground, degrees (0 along +z, positive to the right).
float YawOf(Vec3 d) { return std::atan2(d.x, d.z) * Rad2Deg; }
Vec3 FlatDirection(float yawDeg) { return Vec3(std::sin(yawDeg * Deg2Rad), 0.0f, std::cos(yawDeg * Deg2Rad)); }

}  // namespace

bool FootprintInside(const BoxCollider& body, const BoxCollider& volume, float margin) {
  Volume v;
  if (!VolumeOf(volume.Owner(), v)) return false;
  const Transform& bt = body.Owner()->GetTransform();
  const Vec3 scale = bt.LossyScale();
  const Vec3 half = Vec3(std::fabs(body.Size().x * scale.x), 0.0f, std::fabs(body.Size().z * scale.z)) * 0.5f;
  const Vec3 centre = bt.TransformPoint(body.Center());
  const Quat toVolume = Inverse(v.rotation);
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) {
      const Vec3 corner = centre + engine::Rotate(bt.Rotation(), Vec3(sx * half.x, 0.0f, sz * half.z));
      const Vec3 local = engine::Rotate(toVolume, corner - v.centre);
      if (std::fabs(local.x) > v.half.x - margin || std::fabs(local.z) > v.half.z - margin) return false;
    }
  return true;
}

std::string_view AutopilotStateName(AutopilotState s) {
  switch (s) {
    case AutopilotState::Idle: return "idle";
    case AutopilotState::Driving: return "driving";
    case AutopilotState::Reversing: return "reversing";
    case AutopilotState::Turning: return "turning";
    case AutopilotState::Arrived: return "arrived";
  }
  return "idle";
}

CarController* Autopilot::Car() {
  if (!car_) {
    car_ = Owner()->GetInParents<CarController>(true);
    bodyBox_.Reset();
  }
  return car_.Get();
}

void Autopilot::Reset() {
  stuckFor_ = reverseFor_ = stillFor_ = 0.0f;
  heading_ = 0.0f;
  reversals_ = 0;
  reverseUntilFacing_ = false;
  approach_.clear();
  nextApproach_ = 0;
  bayHalfLength_ = bayHalfWidth_ = 0.0f;
  closest_ = 1e9f;
  noProgressFor_ = 0.0f;
  route_.clear();
  leg_ = 0;
  holding_ = false;
}

void Autopilot::DriveTo(SceneObject* target) {
  Reset();
  target_ = target;
  hasTarget_ = target != nullptr;
  if (target) point_ = target->GetTransform().Position();
  state_ = hasTarget_ ? AutopilotState::Driving : AutopilotState::Idle;
  if (CarController* car = Car()) car->externallyDriven = hasTarget_;
  if (hasTarget_) PlanApproach();
}

void Autopilot::DriveTo(Vec3 point) {
  Reset();
  target_.Reset();
  point_ = point;
  hasTarget_ = true;
  state_ = AutopilotState::Driving;
  if (CarController* car = Car()) car->externallyDriven = true;
}

void Autopilot::FollowRoute(std::vector<RouteLeg> legs) {
  Reset();
  target_.Reset();
  route_ = std::move(legs);
  hasTarget_ = !route_.empty();
  state_ = hasTarget_ ? AutopilotState::Driving : AutopilotState::Idle;
  CarController* car = Car();
  if (car) {
    car->externallyDriven = hasTarget_;
    routeStart_ = car->GetTransform().Position();
  }
  if (hasTarget_) point_ = route_.front().point;
}

void Autopilot::RouteStep(CarController& car) {
  const float dt = GameClock().Delta();
  const Transform& t = car.GetTransform();
  const Vec3 pos = t.Position();
  const float speed = car.ForwardSpeed();
  CarInputs in;
  if (leg_ >= route_.size()) {
    in.brake = 1.0f;
    car.SetInputs(in);
    stillFor_ = std::fabs(speed) < 0.1f ? stillFor_ + dt : 0.0f;
    if (stillFor_ >= 0.2f) state_ = AutopilotState::Arrived;
    return;
  }
  auto nextLeg = [&] {
    holding_ = false;
    ++leg_;
    if (leg_ < route_.size()) point_ = route_[leg_].point;
  };
  const RouteLeg& leg = route_[leg_];
  if (holding_) {
    in.brake = 1.0f;
    car.SetInputs(in);
    if (!leg.holdUntil || leg.holdUntil()) nextLeg();
    return;
  }

  // The leg's line on the ground, and how far along it the car is.
  auto lineOf = [&](size_t i, Vec3& from, Vec3& dir) {
    from = i == 0 ? routeStart_ : route_[i - 1].point;
    dir = route_[i].point - from;
    dir.y = 0.0f;
    const float len = Magnitude(dir);
    dir = len > 1e-3f ? dir / len : FlatDirection(YawOf(t.Forward()));
    return len;
  };
  Vec3 from, dir;
  const float len = lineOf(leg_, from, dir);
  Vec3 offset = pos - from;
  offset.y = 0.0f;
  const float along = glm::dot(offset, dir);
  const float left = len - along;
  const bool stops = leg.holdUntil || leg_ + 1 == route_.size();
  if (stops) {
    if (left < 0.6f || (left < 2.5f && std::fabs(speed) < 0.3f)) {
      if (leg.holdUntil) {
        holding_ = true;
      } else {
        nextLeg();  // the end of the route
      }
      in.brake = 1.0f;
      car.SetInputs(in);
      return;
    }
  } else if (left <= 0.0f) {
    nextLeg();
    RouteStep(car);
    return;
  }

  // Steering: aim at a point down the route, a little further the faster the car goes.
  float ahead = along + Clamp(4.0f + std::fabs(speed) * 0.6f, 5.0f, 20.0f);
  Vec3 aim = from + dir * ahead;
  if (ahead > len && !stops) {
    Vec3 nextFrom, nextDir;
    const float nextLen = lineOf(leg_ + 1, nextFrom, nextDir);
    aim = nextFrom + nextDir * std::min(ahead - len, std::max(nextLen, ahead - len));
  }
  Vec3 toAim = aim - pos;
  toAim.y = 0.0f;
  const float angle = Clamp(DeltaAngle(YawOf(t.Forward()), YawOf(toAim)), -90.0f, 90.0f);
  const CarSetup& s = car.ActiveSetup();
  const float lock = Lerp(s.steerAngle, s.highSpeedSteerAngle, std::fabs(speed) * kKmh / s.highSpeedSteerKmh);
  // In the air the wheels stay straight, so the car lands the way it flies.
  in.steer = car.GroundedWheels() > 0 ? Clamp(angle / std::max(lock, 1.0f), -1.0f, 1.0f) : 0.0f;

  // Speed: the leg's, slowing in time for a stop at its end or for a slower leg after it.
  float want = leg.kmh / kKmh;
  if (stops) {
    want = std::min(want, std::sqrt(2.0f * planBraking * std::max(0.0f, left - 0.5f)) + 0.3f);
  } else {
    const float nextKmh = route_[leg_ + 1].kmh / kKmh;
    want = std::min(want, std::sqrt(nextKmh * nextKmh + 2.0f * planBraking * std::max(0.0f, left)));
  }
  const float error = want - speed;
  if (error > 0.0f)
    in.throttle = Clamp(0.15f + error * 0.5f, 0.0f, 1.0f);
  else if (error < -0.5f)
    in.brake = Clamp(-error * 0.25f, 0.0f, 1.0f);
  car.SetInputs(in);
}

void Autopilot::PlanApproach() {
  SceneObject* target = target_.Get();
  CarController* car = Car();
  Volume v;
  if (!target || !car || !VolumeOf(target, v)) return;
  // Only a long volume has ends to come in by.
  const bool alongZ = v.half.z >= v.half.x;
  const float halfLength = alongZ ? v.half.z : v.half.x, halfWidth = alongZ ? v.half.x : v.half.z;
  if (halfLength < halfWidth * 1.3f) return;
  Vec3 axis = engine::Rotate(v.rotation, alongZ ? Vec3(0, 0, 1) : Vec3(1, 0, 0));
  axis.y = 0.0f;
  if (Magnitude(axis) < 0.5f) return;  // a volume standing on end
  axis = Normalized(axis);

  // The open end: the one with the longer free run out of the bay (a bay against a wall has one);
  // with both open, the end on the car's side.
  Physics& physics = Physics::Of(*this);
  const RigidBody* self = car->Body();
  const Vec3 side(axis.z, 0.0f, -axis.x);
  const float reach = halfLength + approachRun + kLeadIn;
  const Vec3 eye = v.centre - Vec3(0.0f, v.half.y, 0.0f) + Vec3(0.0f, eyeHeight, 0.0f);
  float free[2];
  for (int i = 0; i < 2; ++i) {
    const Vec3 dir = axis * (i == 0 ? 1.0f : -1.0f);
    free[i] = reach;
    for (float offset : {0.0f, -halfWidth * 0.7f, halfWidth * 0.7f}) {
      RaycastHit hit;
      if (physics.Raycast(eye + side * offset, dir, reach, obstacleMask, hit, QueryTriggers::Ignore, self) && hit.normal.y < 0.75f)
        free[i] = std::min(free[i], hit.distance);
    }
  }
  const Vec3 toCar = car->GetTransform().Position() - v.centre;
  int open = free[0] > free[1] + 0.5f ? 0 : free[1] > free[0] + 0.5f ? 1 : (glm::dot(toCar, axis) >= 0.0f ? 0 : 1);
  // Both ends closed (a gap at a kerb): it goes in from the side, straight for the middle.
  if (free[open] < halfLength + 4.5f) return;
  bayAxis_ = axis * (open == 0 ? 1.0f : -1.0f);
  bayCentre_ = v.centre;
  bayHalfLength_ = halfLength;
  bayHalfWidth_ = halfWidth;
  // The lead-in point on the axis, far enough out to turn onto the axis from there.
  const float run = std::max(3.5f, std::min(approachRun + kLeadIn, free[open] - halfLength - 1.0f));
  approach_.push_back(v.centre + bayAxis_ * (halfLength + run));
  PassApproachPoints();
}

// Drops the run-in points the car no longer needs: reached, or already behind it on a straight
// line into the bay.
void Autopilot::PassApproachPoints() {
  CarController* car = car_.Get();
  if (!car) return;
  const Transform& t = car->GetTransform();
  const Vec3 rel = t.Position() - bayCentre_;
  const float out = glm::dot(rel, bayAxis_);
  const Vec3 side(bayAxis_.z, 0.0f, -bayAxis_.x);
  const float across = std::fabs(glm::dot(rel, side));
  Vec3 forward = t.Forward();
  forward.y = 0.0f;
  const bool linedUp = Magnitude(forward) > 0.1f && glm::dot(Normalized(forward), -bayAxis_) > std::cos(25.0f * Deg2Rad) &&
                       across < std::max(0.5f, bayHalfWidth_ - 0.6f);
  const float facing = Magnitude(forward) > 0.1f ? glm::dot(Normalized(forward), -bayAxis_) : 0.0f;
  while (nextApproach_ < approach_.size()) {
    const Vec3 p = approach_[nextApproach_];
    Vec3 d = p - t.Position();
    d.y = 0.0f;
    const float pointOut = glm::dot(p - bayCentre_, bayAxis_);
    // Reached the wrong way round: turn there to face the bay first.
    if (Magnitude(d) < 2.5f && facing <= 0.5f && state_ == AutopilotState::Driving) {
      state_ = AutopilotState::Turning;
      turnYaw_ = YawOf(-bayAxis_);
      turnForward_ = true;
      turnMoveFor_ = 0.0f;
      break;
    }
    if (Magnitude(d) < 2.5f || (linedUp && out <= pointOut + 0.5f)) {
      ++nextApproach_;
      closest_ = 1e9f;
      noProgressFor_ = 0.0f;
      continue;
    }
    break;
  }
}

void Autopilot::Stop() {
  hasTarget_ = false;
  target_.Reset();
  route_.clear();
  holding_ = false;
  state_ = AutopilotState::Idle;
  if (CarController* car = Car()) {
    car->SetInputs({});
    car->externallyDriven = false;
  }
}

void Autopilot::OnDisable() {
  if (state_ != AutopilotState::Idle) Stop();
}

Vec3 Autopilot::AimPoint() const {
  if (nextApproach_ < approach_.size()) return approach_[nextApproach_];
  if (bayHalfLength_ > 0.0f) {
    // The run-in: follow the bay's axis, aiming a few metres down it from where the car is.
    if (const CarController* car = car_.Get()) {
      const float out = glm::dot(car->GetTransform().Position() - bayCentre_, bayAxis_);
      return bayCentre_ + bayAxis_ * Clamp(out - 5.0f, 0.0f, bayHalfLength_ + approachRun);
    }
  }
  if (SceneObject* t = target_.Get()) {
    Volume v;
    return VolumeOf(t, v) ? v.centre : t->GetTransform().Position();
  }
  return point_;
}

bool Autopilot::Inside() const {
  const CarController* car = car_.Get();
  if (!car || !hasTarget_) return false;
  const Vec3 p = car->GetTransform().Position();
  if (SceneObject* t = target_.Get()) {
    Volume v;
    if (VolumeOf(t, v)) {
      if (const BoxCollider* body = bodyBox_.Get(); body && !body->IsTrigger())
        if (const BoxCollider* volume = t->Get<BoxCollider>())
          return FootprintInside(*body, *volume, bodyMargin) && std::fabs(engine::Rotate(Inverse(v.rotation), p - v.centre).y) <= v.half.y + 2.0f;
      const Vec3 local = engine::Rotate(Inverse(v.rotation), p - v.centre);
      const float mx = std::max(0.0f, v.half.x - arriveMargin), mz = std::max(0.0f, v.half.z - arriveMargin);
      return std::fabs(local.x) <= mx && std::fabs(local.z) <= mz && std::fabs(local.y) <= v.half.y + 2.0f;
    }
  }
  Vec3 d = p - AimPoint();
  d.y = 0.0f;
  return Magnitude(d) <= pointRadius;
}

float Autopilot::DistanceToTarget() const {
  const CarController* car = car_.Get();
  if (!car) return 0.0f;
  Vec3 target = point_;
  if (SceneObject* t = target_.Get()) {
    Volume v;
    target = VolumeOf(t, v) ? v.centre : t->GetTransform().Position();
  }
  Vec3 d = target - car->GetTransform().Position();
  d.y = 0.0f;
  return Magnitude(d);
}

float Autopilot::FreeDistance(Vec3 origin, Vec3 direction, Vec3 side, float halfWidth, float reach, float enough) const {
  Physics& physics = Physics::Of(*this);
  const RigidBody* self = car_ ? car_->Body() : nullptr;
  float free = reach;
  for (float offset : {0.0f, -halfWidth, halfWidth}) {
    if (free < enough) break;
    RaycastHit hit;
    // A face the car could drive up is way, not wall. Each ray looks only as far as the way is
    // free so far: the nearest hit within that is the one a longer ray would have found first.
    if (physics.Raycast(origin + side * offset, direction, free, obstacleMask, hit, QueryTriggers::Ignore, self) &&
        hit.normal.y < 0.75f) {
      // A road car is queued behind, not steered round (QueueSpeed).
      if (throughCars_ && hit.body && std::find(roadCars_.begin(), roadCars_.end(), hit.body.Get()) != roadCars_.end()) continue;
      free = std::min(free, hit.distance);
    }
  }
  return free;
}

void Autopilot::GatherRoadCars(const CarController& car) {
  roadCars_.clear();
  for (const RoadUser& u : RoadUsers::Get().Users())
    if (u.car != &car && u.car->Body()) roadCars_.push_back(u.car->Body());
}

// `want`, or less: what stops `queueGap` short of the nearest road car on the way along
// `direction` (within `distance`, the way to the aim point), or follows it at its speed.
float Autopilot::QueueSpeed(const CarController& car, Vec3 direction, float halfLength, float halfWidth, float distance, float want) {
  Vec3 pos = car.GetTransform().Position();
  pos.y = 0.0f;
  const float speed = std::max(0.0f, car.ForwardSpeed());
  const float reach = std::min(distance + 2.0f * halfLength, lookAhead + speed * speed / (2.0f * planBraking));
  bool held = false;
  for (const RoadUser& u : RoadUsers::Get().Users()) {
    if (u.car == &car) continue;
    Vec3 rel = u.car->GetTransform().Position();
    rel.y = 0.0f;
    rel -= pos;
    const float ahead = glm::dot(rel, direction);
    if (ahead <= 0.0f || ahead > reach + u.half.x) continue;
    // Across the way: a car turning lies across it, so its length counts as well as its width.
    if (Magnitude(rel - direction * ahead) > halfWidth + std::max(u.half.y, 0.7f * u.half.x) + 0.3f) continue;
    const float room = ahead - halfLength - u.half.x - queueGap;
    Vec3 velocity = u.car->Body() ? u.car->Body()->Velocity() : Vec3(0.0f);
    velocity.y = 0.0f;
    const float theirs = std::max(0.0f, glm::dot(velocity, direction));
    const float safe = room <= 0.0f ? 0.0f : theirs + std::sqrt(2.0f * planBraking * room);
    if (safe < want) want = safe, held = true;
  }
  const float dt = GameClock().Delta();
  queuedFor_ = held && std::fabs(speed) < 0.5f ? queuedFor_ + dt : 0.0f;
  return want;
}

void Autopilot::BeginReverse(float steer, bool untilFacing) {
  state_ = AutopilotState::Reversing;
  reverseUntilFacing_ = untilFacing;
  noProgressFor_ = 0.0f;
  closest_ = 1e9f;
  reverseFor_ = 0.0f;
  reverseSteer_ = steer;
  stuckFor_ = 0.0f;
  ++reversals_;
}

// Turning round where it stands: forward with the wheels turned towards the heading it wants,
// then back with them turned the other way, until it faces within 25° of it.
void Autopilot::TurnStep(CarController& car, float carYaw, Vec3 eye, float halfWidth, float halfLength) {
  const float dt = GameClock().Delta();
  const float error = DeltaAngle(carYaw, turnYaw_);
  CarInputs in;
  if (std::fabs(error) < 25.0f) {
    state_ = AutopilotState::Driving;
    if (nextApproach_ < approach_.size()) ++nextApproach_;
    closest_ = 1e9f;
    noProgressFor_ = 0.0f;
    in.brake = 1.0f;
    car.SetInputs(in);
    return;
  }
  turnMoveFor_ += dt;
  const float speed = car.ForwardSpeed();
  const Vec3 ahead = FlatDirection(carYaw), right = FlatDirection(carYaw + 90.0f);
  const float room = turnForward_ ? FreeDistance(eye + ahead * (halfLength * 0.8f), ahead, right, halfWidth, 3.0f)
                                  : FreeDistance(eye, -ahead, right, halfWidth, halfLength + 2.0f) - halfLength;
  if (turnMoveFor_ > 3.0f || room < 1.2f) {
    // Stop, then the other move.
    in.brake = 1.0f;
    if (std::fabs(speed) < 0.3f) {
      turnForward_ = !turnForward_;
      turnMoveFor_ = 0.0f;
    }
    car.SetInputs(in);
    return;
  }
  const float side = error >= 0.0f ? 1.0f : -1.0f;
  in.steer = turnForward_ ? side : -side;
  const float want = 2.0f;  // m/s
  if (std::fabs(speed) < want) in.throttle = turnForward_ ? 0.5f : -0.5f;
  if ((turnForward_ && speed < -0.3f) || (!turnForward_ && speed > 0.3f)) in.throttle = 0.0f, in.brake = 1.0f;
  car.SetInputs(in);
}

void Autopilot::OnPhysicsStep() {
  CarController* car = Car();
  if (!car || !hasTarget_ || state_ == AutopilotState::Idle) return;
  car->externallyDriven = true;
  if (!route_.empty()) {
    RouteStep(*car);
    return;
  }
  const float dt = GameClock().Delta();
  const Transform& t = car->GetTransform();
  const Vec3 pos = t.Position();
  const float carYaw = YawOf(t.Forward());
  const float speed = car->ForwardSpeed();  // m/s, signed
  CarInputs in;

  if (!bodyBox_) bodyBox_ = car->Owner()->GetInChildren<BoxCollider>(true);
  // Inside: brake to a stop and hold.
  if (Inside()) {
    in.brake = 1.0f;
    car->SetInputs(in);
    stillFor_ = std::fabs(speed) < 0.1f ? stillFor_ + dt : 0.0f;
    if (stillFor_ >= 0.2f) state_ = AutopilotState::Arrived;
    return;
  }
  if (state_ == AutopilotState::Arrived) state_ = AutopilotState::Driving;  // pushed out again
  stillFor_ = 0.0f;

  // The car's size from its body box (a fair guess without one).
  float halfWidth = 1.0f, halfLength = 2.0f;
  if (const BoxCollider* body = bodyBox_.Get(); body && !body->IsTrigger()) {
    halfWidth = body->Size().x * 0.5f + 0.25f;
    halfLength = body->Size().z * 0.5f;
  }
  if (nextApproach_ < approach_.size()) PassApproachPoints();
  const Vec3 eye = pos + t.Up() * eyeHeight;
  // The way ahead is looked for from the nose: that is what has to get through first.
  const Vec3 nose = eye + FlatDirection(carYaw) * (halfLength * 0.8f);

  if (state_ == AutopilotState::Turning) {
    TurnStep(*car, carYaw, eye, halfWidth, halfLength);
    return;
  }

  const Vec3 aim = AimPoint();
  Vec3 toAim = aim - pos;
  toAim.y = 0.0f;
  const float distance = Magnitude(toAim);
  const float targetAngle = Clamp(DeltaAngle(carYaw, YawOf(toAim)), -90.0f, 90.0f);
  // What is left to drive: to the aim point, then through the remaining run-in to the target.
  float pathLeft = distance;
  for (size_t i = nextApproach_; i < approach_.size(); ++i)
    pathLeft += Distance(approach_[i], i + 1 < approach_.size() ? approach_[i + 1] : bayCentre_);
  // On the run-in the aim runs ahead of the car: what is left is the way to the bay's middle, where
  // the whole body is inside.
  if (bayHalfLength_ > 0.0f && nextApproach_ >= approach_.size())
    pathLeft = std::max(0.0f, glm::dot(pos - bayCentre_, bayAxis_));  // past the middle: none

  // Circling a point inside its turn: no closer for a while. Back up towards it and try again.
  if (state_ == AutopilotState::Driving) {
    if (distance < closest_ - 0.5f) {
      closest_ = distance;
      noProgressFor_ = 0.0f;
    } else {
      noProgressFor_ += dt;
    }
    if (noProgressFor_ > 5.0f && std::fabs(targetAngle) > 45.0f) {
      BeginReverse(targetAngle >= 0.0f ? -1.0f : 1.0f, true);
      in.brake = 1.0f;
      car->SetInputs(in);
      return;
    }
  }

  // The road cars about: looked through by the fan and queued behind, unless it has waited
  // behind them too long.
  GatherRoadCars(*car);
  if (queuedFor_ > queueSeconds) roundCarsFor_ = queueSeconds * 1.5f, queuedFor_ = 0.0f;
  roundCarsFor_ = std::max(0.0f, roundCarsFor_ - dt);
  throughCars_ = !roadCars_.empty() && roundCarsFor_ <= 0.0f;

  // Free way across the front, and the best heading.
  const float reach = lookAhead;
  float bestAngle = 0.0f, bestScore = -1e9f, bestFree = 0.0f;
  bool direct = false;
  auto consider = [&](float angle) {
    if (direct) return;  // the straight way is open: nothing else is taken
    const float yaw = carYaw + angle;
    // Under 3.5 m a heading is not taken, unless it is the straight way to a target closer still.
    const float enough = std::min(3.5f, std::min(distance, reach) - 0.01f);
    const float free = FreeDistance(nose, FlatDirection(yaw), FlatDirection(yaw + 90.0f), halfWidth, reach, enough);
    if (angle == targetAngle && free >= std::min(distance, reach) - 0.01f) {
      direct = true;
      bestAngle = angle;
      bestFree = free;
      return;
    }
    if (free < 3.5f) return;
    const float score = free / reach - 0.9f * std::fabs(angle - targetAngle) / 180.0f - 0.2f * std::fabs(angle - heading_) / 180.0f;
    if (score > bestScore) {
      bestScore = score;
      bestAngle = angle;
      bestFree = free;
    }
  };
  consider(targetAngle);
  for (float a = -90.0f; a <= 90.0f; a += 15.0f) consider(a);
  const bool queueing = throughCars_;
  throughCars_ = false;  // the other casts (backing out, room to turn) see the cars as they are

  // Backing out, until the way ahead is open again (or there is no room behind).
  if (state_ == AutopilotState::Reversing) {
    reverseFor_ += dt;
    const Vec3 back = -FlatDirection(carYaw);
    const float room = FreeDistance(eye, back, FlatDirection(carYaw + 90.0f), halfWidth, 4.0f);
    const bool open = direct || bestFree >= std::min(reach, 9.0f);
    const bool done = reverseUntilFacing_ ? (reverseFor_ > 0.8f && std::fabs(targetAngle) < 30.0f) : (reverseFor_ > 0.8f && open);
    if (done || room < 2.6f || reverseFor_ > 5.0f) {
      state_ = AutopilotState::Driving;
      in.brake = 1.0f;
    } else {
      // Straight back while the sides are close, turning once there is room to swing.
      const Vec3 right = FlatDirection(carYaw + 90.0f);
      const float sides = std::min(FreeDistance(eye, right, FlatDirection(carYaw), 0.0f, 3.0f),
                                   FreeDistance(eye, -right, FlatDirection(carYaw), 0.0f, 3.0f));
      in.throttle = -0.6f;
      in.steer = sides < halfWidth + 1.3f ? 0.0f : reverseSteer_;
      if (speed > 0.5f) in.brake = 1.0f, in.throttle = 0.0f;  // stop first
    }
    car->SetInputs(in);
    return;
  }

  if (!direct && bestScore <= -1e8f) {
    // Nothing open ahead: back out, swinging the nose towards the target.
    BeginReverse(targetAngle >= 0.0f ? -1.0f : 1.0f);
    in.brake = 1.0f;
    car->SetInputs(in);
    return;
  }
  heading_ = bestAngle;

  // Steering: aim the front wheels along the chosen heading.
  const CarSetup& s = car->ActiveSetup();
  const float lock = Lerp(s.steerAngle, s.highSpeedSteerAngle, std::fabs(speed) * kKmh / s.highSpeedSteerKmh);
  in.steer = Clamp(bestAngle / lock * 1.3f, -1.0f, 1.0f);

  // Speed: cruise, slower in turns, able to stop before what lies ahead and at the target.
  float want = cruiseKmh / kKmh;
  want = std::min(want, Lerp(cruiseKmh, cornerKmh, std::fabs(bestAngle) / 60.0f) / kKmh);
  if (!direct) want = std::min(want, std::sqrt(2.0f * planBraking * std::max(0.0f, bestFree - 2.5f)) + 1.0f);
  // A volume has to hold the whole body: the last metres into it are crept, so the stop lands
  // near its middle.
  const bool intoVolume = target_ && target_->Get<BoxCollider>() && bodyBox_;
  want = std::min(want, std::sqrt(2.0f * planBraking * std::max(0.0f, pathLeft - (intoVolume ? 0.25f : 0.5f))) + (intoVolume ? 0.7f : 1.2f));
  if (queueing) want = QueueSpeed(*car, FlatDirection(carYaw + bestAngle), halfLength, halfWidth, distance, want);
  const float error = want - speed;
  if (error > 0.0f)
    in.throttle = Clamp(0.25f + error * 0.35f, 0.0f, 1.0f);
  else if (error < -0.4f)
    in.brake = Clamp(-error * 0.3f, 0.0f, 1.0f);

  // Pushing without moving: stuck against something.
  stuckFor_ = (in.throttle > 0.3f && std::fabs(speed) < 0.3f) ? stuckFor_ + dt : 0.0f;
  if (stuckFor_ > 1.2f) BeginReverse(bestAngle >= 0.0f ? -1.0f : 1.0f);
  car->SetInputs(in);
}

}  // namespace engine
