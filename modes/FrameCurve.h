#pragma once
// For obstacles whose pose is a curve of a timer advanced once per frame (hammers, spinners):
// between frames their kinematic body follows the same curve on the physics clock, so every world
// step sees the obstacle's own motion and pushes with its true speed.
#include <optional>

namespace engine {
class Component;
}

namespace backlot {

class FrameCurveClock {
 public:
  // The curve's time for the physics step now; nothing before a frame has placed the obstacle
  // (or since it was hidden: shown again, it waits for the next frame instead of jumping ahead).
  std::optional<double> StepTime() const;
  // A frame placed the obstacle at `timer`.
  void Placed(double timer);
  void Hidden() { placed_ = false; }

 private:
  bool placed_ = false;
  double placedTimer_ = 0.0;  // the timer of the last frame's pose
  double placedAt_ = 0.0;     // game time of that frame
};

// Logs one error when `obstacle`'s object has no kinematic RigidBody (it then moves as hand-moved
// scenery and pushes nothing). `what`: "swings", "spins".
void RequireKinematicBody(const engine::Component& obstacle, const char* className, const char* what);

}  // namespace backlot
