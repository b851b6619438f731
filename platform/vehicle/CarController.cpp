#include "platform/vehicle/CarController.h"

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/vehicle/VehicleSceneManager.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kKmh = 3.6f;              // km/h per m/s
constexpr float kRpmPerRadPerSec = 60.0f / (2.0f * Pi);
constexpr float kGravity = 9.81f;
// Tyre forces act this far up from the contact patch towards the centre of mass (0: at the
// patch, 1: at the centre of mass): the higher, the less the body rolls in turns.
constexpr float kRollInfluence = 0.7f;
// A tyre never pushes harder than would stop its patch in one step, times this (keeps the
// grip stable at any step length).
constexpr float kStopShare = 0.9f;
// The most a damper may take of the speed of the mass over its wheel in one step (see FindGround).
constexpr float kDamperStepShare = 0.35f;
// Steps over which the bump stop lifts a squeezed tyre back out of its squeeze, at the most.
constexpr float kBumpLiftSteps = 2.0f;
constexpr float kHoldSpeed = 0.5f;        // m/s: below this a car without throttle holds its brakes
constexpr float kLockSpeed = 1.0f;        // m/s: below this the brakes hold instead of locking
constexpr float kFarWheels = 120.0f;      // m from the main camera past which wheel models are placed less often
constexpr int kFarWheelFrames = 4;        // every this many frames, there
constexpr float kLimiterSpanKmh = 1.0f;   // the engine fades out over the last km/h before the limit

float Finite01(float v) { return std::isfinite(v) ? Clamp01(v) : 0.0f; }
float FiniteSigned(float v) { return std::isfinite(v) ? Clamp(v, -1.0f, 1.0f) : 0.0f; }

// `v` with its length cut to at most `max`.
Vec2 CapLength(Vec2 v, float max) {
  float len = std::sqrt(v.x * v.x + v.y * v.y);
  if (len <= max || len <= 0.0f) return v;
  return v * (max / len);
}

float Sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

// How much faster than the road a spinning tyre turns, m/s at the tread.
float SpinSpeed(float vLong) { return 1.5f + 0.12f * std::fabs(vLong); }

}  // namespace

CarController::CarController(const CarSetup& setup) { ApplySetup(setup); }

void CarController::ApplySetup(const CarSetup& setup) {
  std::vector<std::string> replaced;
  requested_ = setup.Validated(&replaced);
  for (const std::string& r : replaced)
    log::Error("CarController{}: {}", Owner() ? " on " + Owner()->Path() : std::string(), r);
  setupPending_ = true;
}

void CarController::SetInputs(const CarInputs& in) {
  SetThrottle(in.throttle);
  SetBrake(in.brake);
  SetSteer(in.steer);
  SetHandbrake(in.handbrake);
  SetBoost(in.boost);
}
void CarController::SetThrottle(float v) { inputs_.throttle = FiniteSigned(v); }
void CarController::SetBrake(float v) { inputs_.brake = Finite01(v); }
void CarController::SetSteer(float v) { inputs_.steer = FiniteSigned(v); }
void CarController::SetHandbrake(bool on) { inputs_.handbrake = on; }
void CarController::SetBoost(float v) { inputs_.boost = Finite01(v); }

float CarController::SpeedKmh() const {
  RigidBody* rb = body_.Get();
  return rb ? Magnitude(rb->Velocity()) * kKmh : 0.0f;
}

float CarController::ForwardSpeed() const {
  RigidBody* rb = body_.Get();
  return rb ? glm::dot(rb->Velocity(), GetTransform().Forward()) : 0.0f;
}

CarWheel* CarController::Wheel(WheelPosition position) const {
  for (const auto& w : wheels_)
    if (CarWheel* wheel = w.Get(); wheel && wheel->position == position) return wheel;
  return nullptr;
}

void CarController::RefreshWheels() {
  wheels_.clear();
  for (CarWheel* w : Owner()->GetAllInChildren<CarWheel>(true)) wheels_.push_back(w);
}

void CarController::Teleport(Vec3 position, Quat rotation) {
  Owner()->GetTransform().SetPose(position, rotation);
  if (RigidBody* rb = body_.Get()) {
    rb->SetVelocity(Vec3(0.0f));
    rb->SetAngularVelocity(Vec3(0.0f));
  }
  Rest();
  steer_ = 0.0f;
  steerAngle_ = 0.0f;
}

void CarController::Rest() {
  grounded_ = 0;
  for (const auto& w : wheels_)
    if (CarWheel* wheel = w.Get()) {
      wheel->grounded_ = false;
      wheel->load_ = 0.0f;
      wheel->rpm_ = 0.0f;
      wheel->locked_ = wheel->spinning_ = wheel->skidding_ = false;
    }
}

// --- lifecycle -----------------------------------------------------------------------------------

void CarController::OnWake() {
  body_ = Owner()->Get<RigidBody>();
  if (!body_) log::Error("CarController on {}: the car's object has no RigidBody; it will not drive", Owner()->Path());
  RefreshWheels();
}

void CarController::OnEnable() {
  if (!body_) body_ = Owner()->Get<RigidBody>();
  if (Owner()->CompareTag("Player")) {
    VehicleSceneManager& registry = VehicleSceneManager::Get();
    registry.SetActivePlayerCar(this);
    registry.SetCurrentVehicle(Owner());
  }
}

// The rear flares the game links to belong to one car (the one whose elements were enabled
// last); the other cars of a scene leave them alone.
static SceneObject* OwnFlares(const CarController& car) {
  SceneObject* flares = VehicleSceneManager::Get().RearFlares();
  return flares && flares->IsDescendantOf(car.Owner()) ? flares : nullptr;
}

void CarController::OnStart() {
  VehicleSceneManager& registry = VehicleSceneManager::Get();
  if (!registry.CityControllerPresent()) {
    if (SceneObject* flares = OwnFlares(*this)) flares->Show();
  } else {
    driftScore = registry.DriftScore();
  }
}

void CarController::OnFrame() {
  PlaceWheelModels();
  // Brake lights follow the brake everywhere but in the garage.
  VehicleSceneManager& registry = VehicleSceneManager::Get();
  if (!registry.MenuControllerPresent())
    if (SceneObject* flares = OwnFlares(*this); flares && flares->ActiveSelf() != IsBraking())
      flares->SetActive(IsBraking());
}

void CarController::OnCollisionEnter(const Collision& c) {
  if (!active_.damageModel) return;
  float impact = std::fabs(glm::dot(c.relativeVelocity, c.normal));
  constexpr float kHarmless = 3.0f;  // m/s of closing speed a bump may have without wear
  if (impact > kHarmless) damage_ = Clamp01(damage_ + (impact - kHarmless) * 0.02f);
}

void CarController::BindHandlers(HandlerTable& table) {
  table.Add("StartEngine", &CarController::StartEngine);
  table.Add("StopEngine", &CarController::StopEngine);
  table.Add("Repair", &CarController::Repair);
}

void CarController::ListReferences(ReferenceList& refs) { refs.Add("driftScore", driftScore); }

void CarController::TakeSetup() {
  active_ = requested_;
  setupPending_ = false;
  if (RigidBody* rb = body_.Get(); rb && rb->Mass() != active_.mass) rb->SetMass(active_.mass);
  if (gear_ > static_cast<int>(std::max<size_t>(active_.gearRatios.size(), 1))) gear_ = 1;
}

// --- engine and gearbox ----------------------------------------------------------------------------

float CarController::TorqueCurve(float rpm) const {
  const CarSetup& s = active_;
  if (rpm <= s.engineTorqueRpm) {
    float t = InverseLerp(s.idleRpm, s.engineTorqueRpm, rpm);
    return 0.55f + 0.45f * (t * (2.0f - t));
  }
  float t = InverseLerp(s.engineTorqueRpm, s.maxRpm, rpm);
  return 1.0f - 0.35f * t * t;
}

float CarController::GearRatio(int gear) const {
  const std::vector<float>& r = active_.gearRatios;
  if (gear < 0) return active_.reverseRatio;
  if (r.empty() || gear == 0) return 1.0f;
  return r[static_cast<size_t>(std::min<int>(gear, static_cast<int>(r.size())) - 1)];
}

float CarController::FinalDrive(float wheelRadius) const {
  // Top gear must reach a little past the top speed below the rev limiter.
  const CarSetup& s = active_;
  float topGear = s.gearRatios.empty() ? 1.0f : s.gearRatios.back();
  float wheelRpm = (s.topSpeedKmh * s.boostTopSpeedFactor * 1.03f / kKmh) / wheelRadius * kRpmPerRadPerSec;
  float fits = 0.97f * s.maxRpm / (topGear * wheelRpm);
  return std::min(s.finalDrive, fits);
}

void CarController::ShiftGears(float drivetrainRpm, float dt) {
  if (shiftTimer_ > 0.0f) {
    shiftTimer_ = std::max(0.0f, shiftTimer_ - dt);
    return;
  }
  const CarSetup& s = active_;
  int gears = static_cast<int>(s.gearRatios.size());
  if (gear_ < 1 || gears <= 1) return;
  float up = std::min(s.shiftUpRpm, s.maxRpm * 0.97f);
  if (drivetrainRpm > up && gear_ < gears) {
    ++gear_;
    shiftTimer_ = s.shiftTime;
  } else if (drivetrainRpm < s.shiftDownRpm && gear_ > 1 &&
             drivetrainRpm * GearRatio(gear_ - 1) / GearRatio(gear_) < up * 0.9f) {
    --gear_;
    shiftTimer_ = s.shiftTime;
  }
}

// --- the physics step ------------------------------------------------------------------------------

// What the parts of one physics step hand on to each other.
struct CarController::StepState {
  RigidBody* rb = nullptr;
  float dt = 0.0f;
  // The body before any force of this step.
  Quat rot{Identity()};
  Vec3 up{0.0f}, fwd{0.0f}, velocity{0.0f}, com{0.0f};
  float speed = 0.0f, forwardSpeed = 0.0f, mass = 0.0f;
  std::vector<WheelContact> contacts;  // the live wheels, in the controller's order
  // From the drivetrain.
  float throttle = 0.0f;     // the throttle input, 0 with the engine off
  float want = 0.0f;         // its size
  bool reverse = false;      // in reverse gear
  float ratio = 1.0f;        // gear times final drive
  int drivenGrounded = 0;    // driven wheels on the ground
  float driveForce = 0.0f;   // newtons along the car, shared by the driven wheels on the ground
  float engineBrake = 0.0f;  // newtons against the roll, shared the same way
  // From the stability control.
  float yawRate = 0.0f, yawInertia = 0.0f;
  int skidding = 0;          // tyres sliding, from the tyres
};

void CarController::OnPhysicsStep() {
  if (setupPending_) TakeSetup();
  StepState step;
  step.contacts.swap(contactStore_);  // last step's storage, handed back below
  step.contacts.clear();
  if (BeginStep(step)) {
    SteerFrontWheels(step);
    FindGround(step);
    ShareAntiRoll(step);
    RunDrivetrain(step);
    HoldYaw(step);
    GripTyres(step);
    AddAirForces(step);
    StopSlidingSpin(step);
  }
  contactStore_.swap(step.contacts);
}

bool CarController::BeginStep(StepState& st) {
  RigidBody* rb = body_.Get();
  const float dt = static_cast<float>(GameClock().Delta());
  if (!rb || !rb->InWorld() || rb->IsKinematic() || !(dt > 0.0f)) {
    Rest();
    engineRpm_ = engineRunning_ ? active_.idleRpm : 0.0f;
    return false;
  }
  const Transform& t = Owner()->GetTransform();
  // Moved by hand since the last step (a teleport): the body catches up in this world step, so
  // forces now would act about where it was. Wait for it.
  if (Distance(t.TransformPoint(rb->CenterOfMass()), rb->WorldCenterOfMass()) > 0.25f) {
    Rest();
    return false;
  }
  st.rb = rb;
  st.dt = dt;
  st.rot = t.Rotation();
  st.up = engine::Rotate(st.rot, engine::Up());
  st.fwd = engine::Rotate(st.rot, engine::Forward());
  st.velocity = rb->Velocity();
  st.speed = Magnitude(st.velocity);
  st.forwardSpeed = glm::dot(st.velocity, st.fwd);
  st.mass = rb->Mass();
  st.com = rb->WorldCenterOfMass();
  return true;
}

void CarController::SteerFrontWheels(const StepState& st) {
  // The wheels follow the input at a limited rate; the lock narrows with speed.
  const CarSetup& s = active_;
  steer_ = MoveTowards(steer_, inputs_.steer, s.steerSpeed * st.dt);
  const float lock = Lerp(s.steerAngle, s.highSpeedSteerAngle, std::fabs(st.forwardSpeed) * kKmh / s.highSpeedSteerKmh);
  steerAngle_ = steer_ * lock;
}

void CarController::FindGround(StepState& st) {
  // Ground under each wheel, and the spring and damper.
  const CarSetup& s = active_;
  Physics& physics = Physics::Of(*this);
  RigidBody* rb = st.rb;
  st.contacts.reserve(wheels_.size());
  grounded_ = 0;
  // A damper pushes once a step from the speed at its start: past a share of the body it
  // carries per step it overshoots, and the body rocks on its wheels without end (the roll is
  // the first to go, its inertia being the smallest). At the usual steps the setup's rate is well
  // below that; at long ones (the low quality preset's 0.07 s) it is held there.
  const float carried = st.mass / static_cast<float>(std::max<size_t>(wheels_.size(), 1));
  const float damper = std::min(s.damperRate, kDamperStepShare * carried / st.dt);
  for (const auto& ref : wheels_) {
    CarWheel* w = ref.Get();
    if (!w || !w->IsLive()) continue;
    WheelContact c;
    c.wheel = w;
    c.mount = w->GetTransform().Position();
    const float travel = std::max(0.01f, w->suspensionDistance);
    RaycastHit hit;
    w->steerAngle_ = w->IsFront() ? steerAngle_ : 0.0f;
    if (physics.Raycast(c.mount, -st.up, travel + w->Radius(), groundMask, hit, QueryTriggers::Ignore, rb)) {
      w->grounded_ = true;
      w->hit_ = hit;
      ++grounded_;
      w->extension_ = Clamp(hit.distance - w->Radius(), 0.0f, travel);
      c.compression = travel - w->extension_;
      c.point = hit.point;
      c.normal = hit.normal;
      if (RigidBody* ground = hit.body.Get()) c.groundVelocity = ground->PointVelocity(hit.point);
      const Vec3 relative = rb->PointVelocity(hit.point) - c.groundVelocity;
      const float closing = -glm::dot(relative, hit.normal);  // > 0 while the spring compresses
      float force = s.springRate * c.compression + damper * closing;
      // The bump stop: the tyre is squeezed past the end of the travel. It is stiff, but it
      // pushes no harder than what stops the mass over the wheel closing within this step and
      // lifts it out of the squeeze over a few steps: worked out once a step, a stiff stop
      // throws the car up far faster than it came down once the step is long (a kerb at town
      // speed, or a landing, at the low quality preset's 0.07 s).
      if (const float squeeze = w->Radius() - hit.distance; squeeze > 0.0f) {
        const float stiff = s.springRate * 10.0f * squeeze;
        const float halt = carried * (closing * kStopShare + squeeze / (kBumpLiftSteps * st.dt)) / st.dt;
        force += Clamp(halt, 0.0f, stiff);
      }
      c.load = std::max(0.0f, force);
    } else {
      w->grounded_ = false;
      w->extension_ = travel;
      w->hit_ = RaycastHit{};
    }
    w->compression_ = c.compression / travel;
    st.contacts.push_back(c);
  }
}

void CarController::ShareAntiRoll(StepState& st) {
  // An axle whose wheels compress unevenly moves load to the compressed side.
  const CarSetup& s = active_;
  for (WheelContact& a : st.contacts)
    for (WheelContact& b : st.contacts) {
      if (&a >= &b || !a.wheel->grounded_ || !b.wheel->grounded_) continue;
      bool axle = (a.wheel->IsFront() && b.wheel->IsFront()) || (a.wheel->IsRear() && b.wheel->IsRear());
      if (!axle || a.wheel->IsLeft() == b.wheel->IsLeft()) continue;
      float shift = s.antiRoll * (a.compression - b.compression);
      a.load = std::max(0.0f, a.load + shift);
      b.load = std::max(0.0f, b.load - shift);
    }
}

bool CarController::IsDriven(const CarWheel* w) const {
  switch (active_.drivenWheels) {
    case DrivenWheels::Front: return w->IsFront();
    case DrivenWheels::Rear: return w->IsRear();
    case DrivenWheels::All: return w->IsFront() || w->IsRear();
  }
  return false;
}

void CarController::RunDrivetrain(StepState& st) {
  // Engine and gearbox. Driven wheels are the ones the setup names.
  const CarSetup& s = active_;
  const float dt = st.dt;
  const float forwardSpeed = st.forwardSpeed;
  int drivenCount = 0, drivenGrounded = 0;
  float drivenRpm = 0.0f, drivenRadius = 0.0f;
  for (const WheelContact& c : st.contacts)
    if (IsDriven(c.wheel)) {
      ++drivenCount;
      drivenRadius += c.wheel->Radius();
      drivenRpm += c.wheel->rpm_;
      if (c.wheel->grounded_) ++drivenGrounded;
    }
  drivenRadius = drivenCount ? drivenRadius / drivenCount : 0.34f;
  drivenRpm = drivenCount ? drivenRpm / drivenCount : 0.0f;

  const float throttle = engineRunning_ ? inputs_.throttle : 0.0f;
  if (throttle < -0.05f && forwardSpeed < 1.0f)
    gear_ = -1;
  else if (throttle > 0.05f && forwardSpeed > -1.0f && gear_ < 1)
    gear_ = 1;
  const float finalDrive = FinalDrive(drivenRadius);
  float ratio = GearRatio(gear_) * finalDrive;
  // Gears change on the road speed, so wheelspin does not shift the box up.
  const float rollingRpm = std::fabs(forwardSpeed) / drivenRadius * kRpmPerRadPerSec;
  ShiftGears(rollingRpm * ratio, dt);
  ratio = GearRatio(gear_) * finalDrive;
  const float drivetrainRpm = std::fabs(drivenRpm) * ratio;

  // Engine speed: tied to the wheels, never below idle; free to rev while the gear changes or
  // the driven wheels are off the ground.
  float targetRpm = std::max(s.idleRpm, drivetrainRpm);
  if (IsShifting() || drivenGrounded == 0) targetRpm = Lerp(s.idleRpm, s.maxRpm, std::fabs(throttle));
  if (!engineRunning_) targetRpm = 0.0f;
  engineRpm_ = MoveTowards(engineRpm_, std::min(targetRpm, s.maxRpm), 12000.0f * dt);

  float driveForce = 0.0f;  // newtons along the car, shared by the driven wheels on the ground
  const float want = std::fabs(throttle);
  const bool reverse = gear_ < 0;
  if (engineRunning_ && want > 0.05f && !IsShifting() && drivenGrounded > 0 && (throttle > 0) != reverse) {
    float torque = s.engineTorque * TorqueCurve(engineRpm_) * want;
    torque *= Lerp(1.0f, s.boostTorqueMultiplier, inputs_.boost);
    torque *= 1.0f - 0.5f * damage_;
    torque *= Clamp01((s.maxRpm - drivetrainRpm) / 300.0f);  // the rev limiter
    float limitKmh = reverse ? s.reverseTopSpeedKmh : s.topSpeedKmh * Lerp(1.0f, s.boostTopSpeedFactor, inputs_.boost);
    float alongKmh = (reverse ? -forwardSpeed : forwardSpeed) * kKmh;
    torque *= Clamp01((limitKmh - alongKmh) / kLimiterSpanKmh);
    driveForce = torque * ratio * s.drivetrainEfficiency / drivenRadius * (reverse ? -1.0f : 1.0f);
  }
  // Lifting off in gear: a little engine braking.
  float engineBrake = 0.0f;
  if (engineRunning_ && want <= 0.05f && gear_ != 0 && !IsShifting())
    engineBrake = 0.06f * s.engineTorque * ratio / drivenRadius * Clamp01(engineRpm_ / s.maxRpm);

  st.throttle = throttle;
  st.want = want;
  st.reverse = reverse;
  st.ratio = ratio;
  st.drivenGrounded = drivenGrounded;
  st.driveForce = driveForce;
  st.engineBrake = engineBrake;
}

void CarController::HoldYaw(StepState& st) {
  // Stability control: hold the yaw to what the steering asks for.
  const CarSetup& s = active_;
  RigidBody* rb = st.rb;
  const Vec3 up = st.up;
  const Vec3 fwd = st.fwd;
  const float speed = st.speed;
  float yawRate = glm::dot(rb->AngularVelocity(), up);
  const CarWheel* fl = FrontLeftWheel();
  const CarWheel* rl = RearLeftWheel();
  const CarWheel* fr = FrontRightWheel();
  float wheelbase = (fl && rl) ? std::fabs(glm::dot(fl->GetTransform().Position() - rl->GetTransform().Position(), fwd)) : 2.6f;
  float track = (fl && fr) ? Magnitude(fl->GetTransform().Position() - fr->GetTransform().Position()) : 1.5f;
  wheelbase = std::max(wheelbase, 0.5f);
  const float yawInertia = st.mass * (wheelbase * wheelbase + track * track) / 12.0f * 1.5f;
  float wantYaw = st.forwardSpeed * std::tan(steerAngle_ * Deg2Rad) / wheelbase;
  if (speed > 1.0f) wantYaw = Clamp(wantYaw, -s.tyreGrip * kGravity / speed, s.tyreGrip * kGravity / speed);
  const float yawError = yawRate - wantYaw;
  if (s.stabilityControl && speed > 3.0f && grounded_ > 0 && std::fabs(yawError) > 0.05f) {
    rb->AddTorque(up * (-yawError * yawInertia * 3.0f));
    st.driveForce *= Clamp01(1.0f - std::fabs(yawError));
  }
  st.yawRate = yawRate;
  st.yawInertia = yawInertia;
}

void CarController::GripTyres(StepState& st) {
  const CarSetup& s = active_;
  RigidBody* rb = st.rb;
  const float dt = st.dt;
  const float mass = st.mass;
  const float speed = st.speed;
  const float throttle = st.throttle;
  const float want = st.want;
  const bool reverse = st.reverse;
  const float ratio = st.ratio;
  const int drivenGrounded = st.drivenGrounded;
  const float driveForce = st.driveForce;
  const float engineBrake = st.engineBrake;
  const Vec3 gravity(0.0f, -kGravity, 0.0f);
  const float share = grounded_ > 0 ? mass / grounded_ : mass;
  // Standing still means standing still on the ground under the wheels, and a car once held stays
  // held until the throttle moves: on a floor that starts to move the car rides along.
  Vec3 groundVelocity(0.0f);
  int touching = 0;
  for (const WheelContact& c : st.contacts)
    if (c.wheel->grounded_) groundVelocity += c.groundVelocity, ++touching;
  const float groundSpeed = touching > 0 ? Magnitude(st.velocity - groundVelocity / static_cast<float>(touching)) : speed;
  if (!s.holdAtStandstill || std::fabs(throttle) > 0.05f) standstillHeld_ = false;
  else if (groundSpeed < kHoldSpeed && touching > 0) standstillHeld_ = true;
  const bool hold = standstillHeld_;
  // Throttle against the way the car rolls (forward while backing up, reverse while rolling
  // forward) brakes until the car has nearly stopped and the gear can change.
  const float pedal = ((throttle > 0.05f) == reverse && want > 0.05f) ? std::max(inputs_.brake, want) : inputs_.brake;
  int skidding = 0;
  // Wheels turned alike (the front pair, the rear pair) share their heading: worked out once.
  bool headed = false;
  float headedSteer = 0.0f;
  Vec3 wheelHeading(0.0f);
  for (WheelContact& c : st.contacts) {
    CarWheel* w = c.wheel;
    const float radius = w->Radius();
    w->load_ = c.load;
    w->locked_ = w->spinning_ = w->skidding_ = false;
    if (!w->grounded_) {
      // Free wheels slow down in the air; driven ones follow the engine.
      const bool spunByEngine = IsDriven(w) && std::fabs(throttle) > 0.05f && !IsShifting();
      w->rpm_ = spunByEngine ? engineRpm_ / ratio * (gear_ < 0 ? -1.0f : 1.0f) : w->rpm_ * 0.98f;
      w->slipAngle_ = 0.0f;
      w->longitudinalSlip_ = 0.0f;
      w->spinAngle_ = std::fmod(w->spinAngle_ + w->rpm_ / 60.0f * 360.0f * dt, 360.0f);
      continue;
    }
    rb->AddForceAtPoint(c.normal * c.load, c.point);

    // The tyre's own axes on the ground.
    const Vec3 n = c.normal;
    if (!headed || w->steerAngle_ != headedSteer) {
      headed = true;
      headedSteer = w->steerAngle_;
      wheelHeading = engine::Rotate(st.rot, engine::Rotate(FromEuler({0.0f, headedSteer, 0.0f}), engine::Forward()));
    }
    const Vec3 heading = wheelHeading;
    Vec3 along = Normalized(ProjectOnPlane(heading, n));
    if (Magnitude(along) < 0.5f) along = Normalized(ProjectOnPlane(st.fwd, n));
    const Vec3 side = Normalized(glm::cross(n, along));
    const Vec3 patch = rb->PointVelocity(c.point) - c.groundVelocity;
    const float vLong = glm::dot(patch, along);
    const float vLat = glm::dot(patch, side);
    const float fz = c.load;
    const float grip = s.tyreGrip * fz;
    const float slide = s.slideGrip * fz;

    // What would stop the patch within this step, gravity included: static friction.
    const float stopLong = -share * (vLong / dt * kStopShare + glm::dot(gravity, along));
    const float stopLat = -share * (vLat / dt * kStopShare + glm::dot(gravity, side));

    // Sideways: the slip angle sets the grip; at walking pace the patch is simply held.
    const float slipAngle = std::atan2(vLat, std::max(std::fabs(vLong), 0.1f)) * Rad2Deg;
    w->slipAngle_ = slipAngle;
    const float cornering = -Sign(vLat) * grip * std::min(1.0f, std::fabs(slipAngle) / s.peakSlipAngle);
    const float noOvershoot = share * std::fabs(vLat) / dt * kStopShare;
    const float moving = Clamp01((std::fabs(vLong) - 2.0f) / 2.0f);
    const float latHeld = Clamp(stopLat, -grip, grip);
    const float latRolling = Clamp(cornering, -noOvershoot, noOvershoot);
    float lat = Lerp(latHeld, latRolling, moving);

    // Along: drive, brakes and rolling resistance.
    float drive = IsDriven(w) && drivenGrounded > 0 ? driveForce / drivenGrounded : 0.0f;
    if (IsDriven(w) && drivenGrounded > 0 && engineBrake > 0.0f) drive -= Sign(vLong) * engineBrake / drivenGrounded;
    float brakeTorque = s.brakeTorque * pedal * (w->IsRear() ? s.rearBrakeShare : 1.0f);
    const bool handbrake = inputs_.handbrake && w->IsRear();
    if (handbrake) brakeTorque += s.handbrakeTorque;
    const float brakeCap = brakeTorque / radius;
    float resistCap = brakeCap + s.rollingResistance * fz + (hold ? grip : 0.0f);
    const float brake = Clamp(stopLong - drive, -resistCap, resistCap);
    float lon = drive + brake;

    Vec2 force(lon, lat);
    bool lockedNow = std::fabs(vLong) > kLockSpeed && (handbrake || (!s.antiLockBrakes && brakeCap > grip));
    if (lockedNow) {
      // A locked tyre slides: its friction opposes the patch's motion whichever way the wheel points.
      Vec2 motion(vLong, vLat);
      float len = std::sqrt(motion.x * motion.x + motion.y * motion.y);
      force = len > 0 ? -motion / len * slide : Vec2(0.0f);
      force = CapLength(force, share * len / dt * kStopShare);
      w->locked_ = true;
      w->rpm_ = 0.0f;
    } else {
      float roomLong = std::sqrt(std::max(0.0f, grip * grip - lat * lat));
      if (s.antiLockBrakes && brakeCap > 0.0f && std::fabs(brake) > std::fabs(drive)) {
        // The anti-lock brakes keep the tyre just short of locking: most of its grip brakes, and
        // what is left of the circle still turns the car.
        const float most = std::max(roomLong, 0.75f * grip) * 0.95f;
        lon = Clamp(lon, -most, most);
        const float left = std::sqrt(std::max(0.0f, grip * grip - lon * lon));
        lat = Clamp(lat, -left, left);
      }
      if (std::fabs(drive) > std::fabs(lon - drive) && std::fabs(lon) > roomLong) {
        if (s.tractionControl) {
          lon = Clamp(lon, -roomLong, roomLong);  // the engine is held back
        } else {
          // Wheelspin: the tyre slides forward and loses most of its sideways hold.
          lon = Sign(lon) * slide;
          lat *= s.spinLateralGrip;
          w->spinning_ = true;
        }
      }
      force = CapLength(Vec2(lon, lat), w->spinning_ ? slide : grip);
      w->rpm_ = vLong / radius * kRpmPerRadPerSec;
      if (w->spinning_) w->rpm_ += Sign(lon) * SpinSpeed(vLong) / radius * kRpmPerRadPerSec;
    }
    w->longitudinalSlip_ = w->locked_ ? vLong : w->spinning_ ? SpinSpeed(vLong) : 0.0f;
    w->skidding_ = w->locked_ || w->spinning_ || (std::fabs(slipAngle) > s.peakSlipAngle * 1.5f && std::fabs(vLong) > 2.0f);
    if (w->skidding_) ++skidding;
    w->spinAngle_ = std::fmod(w->spinAngle_ + w->rpm_ / 60.0f * 360.0f * dt, 360.0f);

    // Tyre forces act between the patch and the centre of mass, so the car leans, not rolls over.
    const Vec3 at = c.point + n * (glm::dot(st.com - c.point, n) * kRollInfluence);
    rb->AddForceAtPoint(along * force.x + side * force.y, at);
  }
  st.skidding = skidding;
}

void CarController::AddAirForces(const StepState& st) {
  // Gentle drag, and down force while the car touches the ground.
  const CarSetup& s = active_;
  if (st.speed > 0.0f) st.rb->AddForce(-st.velocity * (s.aeroDrag * st.speed));
  if (grounded_ > 0 && s.downForce > 0.0f) st.rb->AddForce(-st.up * (s.downForce * st.speed));
}

void CarController::StopSlidingSpin(const StepState& st) {
  // A car sliding on most of its tyres stops turning instead of spinning on and on.
  if (st.skidding * 2 >= grounded_ && grounded_ > 0 && std::fabs(st.yawRate) > 0.3f)
    st.rb->AddTorque(st.up * (-st.yawRate * st.yawInertia * 0.8f));
}

void CarController::PlaceWheelModels() {
  const Transform& t = Owner()->GetTransform();
  const Vec3 at = t.Position();
  const Quat rot = t.Rotation();
  // Far from the main camera a wheel is a few pixels: its turning is shown a few times a second.
  ++framesSincePlaced_;
  if (framesSincePlaced_ < kFarWheelFrames)
    if (const Camera* camera = Camera::Main()) {
      const Vec3 d = camera->GetTransform().Position() - at;
      if (glm::dot(d, d) > kFarWheels * kFarWheels) return;
    }
  // Nothing moved since the last placing (the car, its wheels, their models): nothing to do.
  bool same = placed_.size() == wheels_.size() && at == placedFrom_ && rot == placedRotation_;
  for (size_t i = 0; same && i < wheels_.size(); ++i) {
    const CarWheel* w = wheels_[i].Get();
    const PlacedWheel& p = placed_[i];
    const SceneObject* model = w ? w->model.Get() : nullptr;
    same = model == p.model && (!model || (w->GetTransform().LocalPosition() == p.wheelAt && w->Extension() == p.extension &&
                                           w->SpinAngle() == p.spin && w->SteerAngle() == p.steer &&
                                           model->GetTransform().LocalPosition() == p.modelAt &&
                                           model->GetTransform().LocalRotation() == p.modelRotation));
  }
  framesSincePlaced_ = 0;
  if (same) return;
  placed_.resize(wheels_.size());
  placedFrom_ = at;
  placedRotation_ = rot;
  const Vec3 up = engine::Rotate(rot, engine::Up());
  // The models usually share a parent: its inverse is worked out once for them all.
  const SceneObject* parent = nullptr;
  Mat4 toParent(1.0f);
  Quat parentRotation = Identity();
  for (size_t i = 0; i < wheels_.size(); ++i) {
    CarWheel* w = wheels_[i].Get();
    PlacedWheel& p = placed_[i];
    p.model = w ? w->model.Get() : nullptr;
    if (!p.model) continue;
    SceneObject* model = w->model.Get();
    Vec3 centre = w->GetTransform().Position() - up * w->Extension();
    Quat turn = rot * FromEuler({w->SpinAngle(), w->SteerAngle(), 0.0f});
    if (!model->Parent()) {
      model->GetTransform().SetLocalPose(centre, turn);
    } else {
      if (model->Parent() != parent) {
        parent = model->Parent();
        toParent = parent->GetTransform().WorldToLocal();
        parentRotation = Inverse(parent->GetTransform().Rotation());
      }
      model->GetTransform().SetLocalPose(Vec3(toParent * Vec4(centre, 1.0f)), parentRotation * turn);
    }
    p.wheelAt = w->GetTransform().LocalPosition();
    p.extension = w->Extension();
    p.spin = w->SpinAngle();
    p.steer = w->SteerAngle();
    p.modelAt = model->GetTransform().LocalPosition();
    p.modelRotation = model->GetTransform().LocalRotation();
  }
}

}  // namespace engine
