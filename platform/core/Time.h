#pragma once
// The engine clocks. Game time advances by the scaled frame time, real time by the unscaled one.
#include <cstdint>

namespace engine {

class Time {
 public:
  // Seconds of this frame, scaled by the time scale and capped; inside a physics step: the fixed step.
  float Delta() const { return inPhysicsStep_ ? static_cast<float>(fixedStep_) : static_cast<float>(delta_); }
  float UnscaledDelta() const { return static_cast<float>(realDelta_); }
  // Game time since the run began (scaled); inside a physics step: the physics clock.
  double GameTime() const { return inPhysicsStep_ ? physicsTime_ : gameTime_; }
  double RealTime() const { return realTime_; }
  uint64_t FrameCount() const { return frameCount_; }
  float FixedStep() const { return static_cast<float>(fixedStep_); }
  void SetFixedStep(double seconds);
  float TimeScale() const { return static_cast<float>(timeScale_); }
  void SetTimeScale(double scale);
  // Longest frame the game clock takes in one go (a hitch does not become a jump).
  float MaxDelta() const { return static_cast<float>(maxDelta_); }
  void SetMaxDelta(double seconds) { maxDelta_ = seconds > 0 ? seconds : maxDelta_; }
  bool InPhysicsStep() const { return inPhysicsStep_; }

 private:
  friend class Engine;
  double delta_ = 0, realDelta_ = 0;
  double gameTime_ = 0, realTime_ = 0, physicsTime_ = 0;
  double accumulator_ = 0;
  double fixedStep_ = 0.02;
  double timeScale_ = 1;
  double maxDelta_ = 1.0 / 3.0;
  uint64_t frameCount_ = 0;
  bool inPhysicsStep_ = false;
};

}  // namespace engine
