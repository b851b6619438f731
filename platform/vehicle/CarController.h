#pragma once
// The drivable car: raycast wheels over the rigid body of its own object.
//
// Every physics step (before the world steps) the controller casts each wheel's ray, pushes the
// body up with the wheel's spring and damper, and lets each tyre grip the ground: the engine's
// torque through the gearbox, the brakes, and the sideways grip that makes the car turn, all
// within the tyre's friction. Top speed is kept by cutting the engine near the limit; air drag
// and rolling resistance are gentle. A car standing without throttle holds its brakes. The parts
// of the step, in order, are listed with the private members below.
//
// Tuning comes as a whole CarSetup (ApplySetup) and is used from the next physics step on.
// Inputs are set by whoever drives the car (the player's controls, the autopilot, a script) and
// stay until changed.
//
// The car's object carries the RigidBody; its CarWheel components sit on objects below it, in the
// order the controller lists them (for the builders here: front-left, front-right, rear-left,
// rear-right).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/CarSetup.h"
#include "platform/vehicle/CarWheel.h"

#include <vector>

namespace engine {

class SceneObject;

// What the driver asks for. Every value is clamped when set; NaN reads as 0.
struct CarInputs {
  float throttle = 0.0f;   // -1..1: positive drives forward, negative reverses (from a near stop)
  float brake = 0.0f;      // 0..1: service brakes
  float steer = 0.0f;      // -1..1: positive steers right
  bool handbrake = false;  // locks the rear wheels
  float boost = 0.0f;      // 0..1: more torque and a higher top speed
};

class CarController final : public Component {
 public:
  CarController() = default;
  explicit CarController(const CarSetup& setup);

  // --- tuning -----------------------------------------------------------------------------------
  // The latest setup asked for (validated); the car drives with it from its next physics step.
  const CarSetup& Setup() const { return requested_; }
  // The setup the physics uses right now.
  const CarSetup& ActiveSetup() const { return active_; }
  void ApplySetup(const CarSetup& setup);

  // Shorthands for what the driving modes and gauges read.
  float TopSpeed() const { return requested_.topSpeedKmh; }  // km/h
  float MaxEngineRpm() const { return requested_.maxRpm; }
  bool UsesExhaustFlames() const { return requested_.usesExhaustFlames; }
  float SteeringWheelMultiplier() const { return requested_.steeringWheelMultiplier; }

  LayerMask groundMask = AllLayers;  // what the wheels stand on

  // --- driving ----------------------------------------------------------------------------------
  void SetInputs(const CarInputs& inputs);
  void SetThrottle(float value);
  void SetBrake(float value);
  void SetSteer(float value);
  void SetHandbrake(bool on);
  void SetBoost(float value);
  const CarInputs& Inputs() const { return inputs_; }
  float ThrottleInput() const { return inputs_.throttle; }
  float BrakeInput() const { return inputs_.brake; }
  float SteerInput() const { return inputs_.steer; }
  bool HandbrakeInput() const { return inputs_.handbrake; }
  float BoostInput() const { return inputs_.boost; }

  // While set, the player's own controls leave the inputs alone (a script or the autopilot drives).
  bool externallyDriven = false;

  bool EngineRunning() const { return engineRunning_; }
  void StartEngine() { engineRunning_ = true; }
  void StopEngine() { engineRunning_ = false; }

  // The brake is applied: the service brake pressed or the handbrake pulled.
  bool IsBraking() const { return inputs_.brake > 0.05f || inputs_.handbrake; }

  // Puts the car at a pose, at rest, with its wheels settled on the next step.
  void Teleport(Vec3 position, Quat rotation);

  // --- state ------------------------------------------------------------------------------------
  RigidBody* Body() const { return body_.Get(); }
  float EngineRpm() const { return engineRpm_; }
  // 1.. forward gears, -1 reverse, 0 neutral.
  int CurrentGear() const { return gear_; }
  bool IsShifting() const { return shiftTimer_ > 0.0f; }
  // Speed over the ground, km/h (never negative), and signed along the car's nose, m/s.
  float SpeedKmh() const;
  float ForwardSpeed() const;
  // Wear from collisions, 0..1; only grows while the damage model is on.
  float Damage() const { return damage_; }
  void Repair() { damage_ = 0.0f; }
  // Number of wheels on the ground after the last physics step.
  int GroundedWheels() const { return grounded_; }
  // Degrees the front wheels are turned right now.
  float FrontSteerAngle() const { return steerAngle_; }
  // The scene's drift-score component, looked up when the car starts in the city; may be empty.
  Ref<Component> driftScore;

  // --- wheels -----------------------------------------------------------------------------------
  // The wheels in the controller's fixed order.
  const std::vector<Ref<CarWheel>>& Wheels() const { return wheels_; }
  size_t WheelCount() const { return wheels_.size(); }
  CarWheel* WheelAt(size_t index) const { return index < wheels_.size() ? wheels_[index].Get() : nullptr; }
  // The first wheel at a corner, or null.
  CarWheel* Wheel(WheelPosition position) const;
  CarWheel* FrontLeftWheel() const { return Wheel(WheelPosition::FrontLeft); }
  CarWheel* FrontRightWheel() const { return Wheel(WheelPosition::FrontRight); }
  CarWheel* RearLeftWheel() const { return Wheel(WheelPosition::RearLeft); }
  CarWheel* RearRightWheel() const { return Wheel(WheelPosition::RearRight); }
  // Collects the CarWheel components below the car again (after wheels were added or removed).
  void RefreshWheels();

  // --- lifecycle ----------------------------------------------------------------------------------
  void OnWake() override;
  void OnEnable() override;
  void OnStart() override;
  void OnPhysicsStep() override;
  void OnFrame() override;
  void OnCollisionEnter(const Collision& collision) override;
  void BindHandlers(HandlerTable& table) override;
  void ListReferences(ReferenceList& refs) override;

 private:
  // One wheel's ground this step.
  struct WheelContact {
    CarWheel* wheel = nullptr;
    Vec3 mount{0.0f}, point{0.0f}, normal{0.0f}, groundVelocity{0.0f};
    float compression = 0.0f;  // metres
    float load = 0.0f;         // newtons the spring (and anti-roll) push with
  };
  struct StepState;

  // The physics step, in this order (each part hands its results on in the StepState):
  bool BeginStep(StepState& step);               // false (and the wheels at rest) when the car cannot drive now
  void SteerFrontWheels(const StepState& step);  // the wheels follow the steer input; the lock narrows with speed
  void FindGround(StepState& step);              // each wheel's ray, its spring and damper
  void ShareAntiRoll(StepState& step);           // load moves to the compressed side of an axle
  void RunDrivetrain(StepState& step);           // gear, engine speed, drive force, top speed, engine braking
  void HoldYaw(StepState& step);                 // stability control
  void GripTyres(StepState& step);               // per tyre: load, drive, brakes, sideways grip, within friction
  void AddAirForces(const StepState& step);      // drag and down force
  void StopSlidingSpin(const StepState& step);   // a car sliding on most tyres stops turning
  bool IsDriven(const CarWheel* wheel) const;

  void TakeSetup();
  void ShiftGears(float drivetrainRpm, float dt);
  float TorqueCurve(float rpm) const;
  float GearRatio(int gear) const;
  float FinalDrive(float wheelRadius) const;
  void Rest();
  void PlaceWheelModels();

  CarSetup requested_;
  CarSetup active_;
  bool setupPending_ = true;
  CarInputs inputs_;
  Ref<RigidBody> body_;
  std::vector<Ref<CarWheel>> wheels_;
  std::vector<WheelContact> contactStore_;  // the steps' contacts list, kept so a step allocates nothing
  // What the wheel models were last placed from: a car that has not moved since (standing in a
  // queue, asleep) leaves them where they are.
  struct PlacedWheel {
    const SceneObject* model = nullptr;
    Vec3 wheelAt{0.0f}, modelAt{0.0f};  // the wheel's and the model's local positions
    Quat modelRotation = Identity();
    float extension = 0.0f, spin = 0.0f, steer = 0.0f;
  };
  std::vector<PlacedWheel> placed_;
  Vec3 placedFrom_{0.0f};
  Quat placedRotation_ = Identity();
  int framesSincePlaced_ = 0;

  bool engineRunning_ = true;
  float engineRpm_ = 0.0f;
  int gear_ = 1;
  float shiftTimer_ = 0.0f;
  float steer_ = 0.0f;        // steer input the wheels have followed to
  float steerAngle_ = 0.0f;   // degrees
  float damage_ = 0.0f;
  int grounded_ = 0;
  bool standstillHeld_ = false;  // stopped with no throttle: the brakes hold until the throttle moves
};

}  // namespace engine
