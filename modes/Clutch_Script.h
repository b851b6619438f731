#pragma once
// A spinning part driven by the tangent of time: each frame its world rotation is tan(timer) ×
// rotation degrees about the world's forward axis (0, 0, 1). Near every odd multiple of π/2 s the
// angle runs away towards ± infinity: the part whips through a burst of turns and starts again
// every π s. The angle is taken in double precision and brought into one turn, so a burst never
// gives the part (or what it strikes) a non-finite pose.
//
// The part's kinematic body follows the same curve on the physics clock each physics step.
#include "modes/FrameCurve.h"
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace backlot {

class Clutch_Script : public engine::Component {
 public:
  float timer = 0.0f;     // seconds along the curve; starts at the scene's value
  float rotation = 0.0f;  // degrees per unit of the tangent

  void OnStart() override;
  void OnPhysicsStep() override;
  void OnFrame() override;
  void OnDisable() override;

 private:
  // The spin at `time`; false (after one error line) when the numbers are not finite.
  bool Spin(double time, engine::Quat& out);

  FrameCurveClock clock_;
  bool reported_ = false;
};

}  // namespace backlot
