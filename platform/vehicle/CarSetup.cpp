/*
 * Checks a copy of a tuning field by field and swaps whatever breaks its rule for a fallback. The
 * checks run from top to bottom on that copy, so a rule that refers to an earlier field sees the
 * corrected value; moving a check above the field it depends on would compare against a bad limit.
 * The source setup is not changed, and each replacement adds one line to the caller's list if
 * there is one.
 */
#include "platform/vehicle/CarSetup.h"

#include <fmt/format.h>

#include <cmath>

namespace engine {

namespace {

struct Checker {
  std::vector<std::string>* replaced;

  // The caller works out `ok`; the finite test is added here because infinity would pass a rule
  // such as "above 0". The message is built before the assignment so that it shows the rejected
  // value.
  void Check(float& value, bool ok, const char* name, const char* rule, float fallback) {
    if (std::isfinite(value) && ok) return;
    if (replaced) replaced->push_back(fmt::format("{} must be {} (it was {}); using {}", name, rule, value, fallback));
    value = fallback;
  }
};

}  // namespace

CarSetup CarSetup::Validated(std::vector<std::string>* replaced) const {
  const CarSetup d;
  CarSetup s = *this;
  Checker c{replaced};
  c.Check(s.mass, s.mass > 0, "mass", "above 0", d.mass);
  c.Check(s.engineTorque, s.engineTorque > 0, "engine torque", "above 0", d.engineTorque);
  c.Check(s.idleRpm, s.idleRpm > 0, "idle rpm", "above 0", d.idleRpm);
  // The default alone might not clear a high idle: with idle at 8000 and a max of 6000, the
  // fallback is 9000 rather than 7000.
  c.Check(s.maxRpm, s.maxRpm > s.idleRpm, "max rpm", "above the idle rpm", std::max(d.maxRpm, s.idleRpm + 1000.0f));
  // The midpoint lies inside the corrected range, which the default of 4000 may not: limits of 900
  // and 3000 give 1950.
  c.Check(s.engineTorqueRpm, s.engineTorqueRpm >= s.idleRpm && s.engineTorqueRpm <= s.maxRpm, "torque peak rpm",
          "between the idle and the max rpm", (s.idleRpm + s.maxRpm) * 0.5f);
  c.Check(s.boostTorqueMultiplier, s.boostTorqueMultiplier >= 1, "boost torque multiplier", "1 or more", d.boostTorqueMultiplier);
  c.Check(s.boostTopSpeedFactor, s.boostTopSpeedFactor >= 1, "boost top speed factor", "1 or more", d.boostTopSpeedFactor);

  bool ratiosOk = true;
  // Equal neighbours fail too, and one bad ratio replaces the whole table, since a single default
  // put between custom ratios could break the falling order. An empty table skips the loop and
  // stays empty, which means one fixed reduction.
  for (size_t i = 0; i < s.gearRatios.size(); ++i) {
    float r = s.gearRatios[i];
    if (!std::isfinite(r) || r <= 0 || (i > 0 && r >= s.gearRatios[i - 1])) ratiosOk = false;
  }
  if (!ratiosOk) {
    if (replaced) replaced->push_back("gear ratios must be above 0 and fall from first gear up; using the default gearbox");
    s.gearRatios = d.gearRatios;
  }
  c.Check(s.reverseRatio, s.reverseRatio > 0, "reverse ratio", "above 0", d.reverseRatio);
  c.Check(s.finalDrive, s.finalDrive > 0, "final drive", "above 0", d.finalDrive);
  c.Check(s.shiftUpRpm, s.shiftUpRpm > s.idleRpm, "shift-up rpm", "above the idle rpm", s.maxRpm * 0.9f);
  // Half the corrected shift-up speed is above 0 and below that speed, so this fallback meets its
  // own rule.
  c.Check(s.shiftDownRpm, s.shiftDownRpm > 0 && s.shiftDownRpm < s.shiftUpRpm, "shift-down rpm",
          "above 0 and below the shift-up rpm", s.shiftUpRpm * 0.5f);
  c.Check(s.shiftTime, s.shiftTime >= 0, "shift time", "0 or more", d.shiftTime);
  c.Check(s.drivetrainEfficiency, s.drivetrainEfficiency > 0 && s.drivetrainEfficiency <= 1, "drivetrain efficiency",
          "above 0 and at most 1", d.drivetrainEfficiency);

  c.Check(s.topSpeedKmh, s.topSpeedKmh > 0, "top speed", "above 0 km/h", d.topSpeedKmh);
  c.Check(s.reverseTopSpeedKmh, s.reverseTopSpeedKmh > 0, "reverse top speed", "above 0 km/h", d.reverseTopSpeedKmh);
  c.Check(s.aeroDrag, s.aeroDrag >= 0, "air drag", "0 or more", d.aeroDrag);
  c.Check(s.rollingResistance, s.rollingResistance >= 0, "rolling resistance", "0 or more", d.rollingResistance);
  c.Check(s.downForce, s.downForce >= 0, "down force", "0 or more", d.downForce);

  c.Check(s.brakeTorque, s.brakeTorque >= 0, "brake torque", "0 or more", d.brakeTorque);
  c.Check(s.rearBrakeShare, s.rearBrakeShare >= 0 && s.rearBrakeShare <= 1, "rear brake share", "between 0 and 1", d.rearBrakeShare);
  c.Check(s.handbrakeTorque, s.handbrakeTorque >= 0, "handbrake torque", "0 or more", d.handbrakeTorque);

  c.Check(s.steerAngle, s.steerAngle > 0 && s.steerAngle <= 60, "steer angle", "above 0 and at most 60 degrees", d.steerAngle);
  // The default of 7 degrees is capped by the steer angle: with a steer angle of 5 the fallback is
  // 5.
  c.Check(s.highSpeedSteerAngle, s.highSpeedSteerAngle > 0 && s.highSpeedSteerAngle <= s.steerAngle,
          "high-speed steer angle", "above 0 and at most the steer angle", std::min(d.highSpeedSteerAngle, s.steerAngle));
  c.Check(s.highSpeedSteerKmh, s.highSpeedSteerKmh > 0, "high-speed steer speed", "above 0 km/h", d.highSpeedSteerKmh);
  c.Check(s.steerSpeed, s.steerSpeed > 0, "steer speed", "above 0", d.steerSpeed);
  c.Check(s.steeringWheelMultiplier, s.steeringWheelMultiplier > 0, "steering-wheel multiplier", "above 0",
          d.steeringWheelMultiplier);

  c.Check(s.tyreGrip, s.tyreGrip > 0, "tyre grip", "above 0", d.tyreGrip);
  c.Check(s.slideGrip, s.slideGrip > 0 && s.slideGrip <= s.tyreGrip, "slide grip", "above 0 and at most the tyre grip",
          std::min(d.slideGrip, s.tyreGrip));
  c.Check(s.peakSlipAngle, s.peakSlipAngle > 0, "peak slip angle", "above 0 degrees", d.peakSlipAngle);
  c.Check(s.spinLateralGrip, s.spinLateralGrip >= 0 && s.spinLateralGrip <= 1, "spin lateral grip", "between 0 and 1",
          d.spinLateralGrip);

  c.Check(s.springRate, s.springRate > 0, "spring rate", "above 0", d.springRate);
  c.Check(s.damperRate, s.damperRate >= 0, "damper rate", "0 or more", d.damperRate);
  c.Check(s.antiRoll, s.antiRoll >= 0, "anti-roll", "0 or more", d.antiRoll);

  // An enum variable can hold a number outside its named values, for instance after a cast, so
  // each name is compared.
  if (s.drivenWheels != DrivenWheels::Front && s.drivenWheels != DrivenWheels::Rear && s.drivenWheels != DrivenWheels::All) {
    if (replaced) replaced->push_back("driven wheels must be front, rear or all; using rear");
    s.drivenWheels = d.drivenWheels;
  }
  return s;
}

}  // namespace engine
