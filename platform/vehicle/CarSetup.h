#pragma once
// The tuning of a drivable car: engine, gearbox, brakes, tyres, suspension, driver aids.
//
// A CarController takes a whole CarSetup at a time (ApplySetup) and drives with it from its next
// physics step on. Every value has a sensible default; Validated() replaces anything out of range
// by its default and says which fields it replaced, once, when the setup is applied.
//
// Units: metres, kilograms, seconds, newtons; speeds in km/h where the name says so; engine
// speeds in revolutions per minute; angles in degrees.
#include <string>
#include <vector>

namespace engine {

enum class DrivenWheels { Front, Rear, All };

struct CarSetup {
  // --- body ---------------------------------------------------------------------------------
  float mass = 1400.0f;                 // kg, > 0; given to the car's rigid body
  bool damageModel = false;             // collisions wear the engine down (see CarController::Damage)

  // --- engine ---------------------------------------------------------------------------------
  float engineTorque = 300.0f;          // N·m at the peak of the torque curve, > 0
  float engineTorqueRpm = 4000.0f;      // rpm where the torque peaks, within [idleRpm, maxRpm]
  float idleRpm = 900.0f;               // rpm, > 0: lowest engine speed (the clutch slips below it)
  float maxRpm = 7000.0f;               // rpm, > idleRpm: the rev limiter cuts the engine here
  float boostTorqueMultiplier = 1.6f;   // >= 1: engine torque at full boost input
  float boostTopSpeedFactor = 1.15f;    // >= 1: how far full boost lifts the top speed

  // --- gearbox --------------------------------------------------------------------------------
  // Forward ratios, first gear first, each > 0 and falling; empty: one fixed reduction
  // (finalDrive alone) and no gear changes.
  std::vector<float> gearRatios{3.3f, 2.15f, 1.55f, 1.2f, 0.97f, 0.8f};
  float reverseRatio = 3.2f;            // > 0
  float finalDrive = 3.7f;              // > 0; lowered by itself when top gear could not reach topSpeedKmh
  float shiftUpRpm = 6200.0f;           // automatic: change up above this (clamped to maxRpm)
  float shiftDownRpm = 3000.0f;         // automatic: change down below this; < shiftUpRpm
  float shiftTime = 0.2f;               // s, >= 0: no drive while a gear changes
  float drivetrainEfficiency = 0.9f;    // (0, 1]

  // --- speed ----------------------------------------------------------------------------------
  float topSpeedKmh = 200.0f;           // km/h, > 0: the engine is cut at this speed
  float reverseTopSpeedKmh = 30.0f;     // km/h, > 0
  float aeroDrag = 0.35f;               // N per (m/s)², >= 0: air drag; gentle, so the cut sets the top speed
  float rollingResistance = 0.012f;     // >= 0: share of each tyre's load that resists rolling
  float downForce = 20.0f;              // N per m/s of speed, >= 0: presses the car down while a wheel touches

  // --- brakes ---------------------------------------------------------------------------------
  float brakeTorque = 2500.0f;          // N·m per wheel at full brake, >= 0
  float rearBrakeShare = 0.7f;          // [0, 1]: rear brake torque relative to the front
  float handbrakeTorque = 3000.0f;      // N·m per rear wheel, >= 0: locks the rear wheels

  // --- steering -------------------------------------------------------------------------------
  float steerAngle = 35.0f;             // degrees at standstill, (0, 60]
  float highSpeedSteerAngle = 7.0f;     // degrees at highSpeedSteerKmh and above, (0, steerAngle]
  float highSpeedSteerKmh = 160.0f;     // km/h, > 0
  float steerSpeed = 4.0f;              // steer input units per second the front wheels follow, > 0
  float steeringWheelMultiplier = 1.0f; // > 0: on-screen steering wheel turn to steer input

  // --- tyres ----------------------------------------------------------------------------------
  float tyreGrip = 1.05f;               // > 0: friction coefficient while the tyre rolls
  float slideGrip = 0.8f;               // (0, tyreGrip]: friction while it slides (locked or spinning)
  float peakSlipAngle = 7.0f;           // degrees, > 0: sideways slip at which the grip peaks
  float spinLateralGrip = 0.45f;        // [0, 1]: sideways grip left to a spinning tyre

  // --- suspension -----------------------------------------------------------------------------
  float springRate = 38000.0f;          // N/m per wheel, > 0
  float damperRate = 3600.0f;           // N·s/m per wheel, >= 0
  float antiRoll = 6000.0f;             // N/m, >= 0: load moved across an axle as its wheels compress unevenly

  // --- driver aids ----------------------------------------------------------------------------
  DrivenWheels drivenWheels = DrivenWheels::Rear;
  bool antiLockBrakes = false;          // brakes stop short of locking the wheels: the car stays steerable
  bool tractionControl = false;         // the engine is held back before the driven wheels spin
  bool stabilityControl = false;        // counters yaw beyond what the steering asks for
  bool holdAtStandstill = true;         // brakes hold the car when it stands without throttle
  bool usesExhaustFlames = true;        // the exhaust may pop flames when lifting off at high revs

  // A copy with every out-of-range field replaced by its default; `replaced` (may be null) gets
  // one line per field replaced.
  CarSetup Validated(std::vector<std::string>* replaced = nullptr) const;
};

}  // namespace engine
