/*
 * Carries a timer that advances once per frame over to the physics clock. Placed stores the timer
 * together with the game time, and StepTime adds the game time passed since.
 */
#include "modes/FrameCurve.h"

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"

namespace backlot {

// Example: placed with timer 4.0 at game time 10.00, a step at 10.02 gets 4.02.
std::optional<double> FrameCurveClock::StepTime() const {
  if (!placed_) return std::nullopt;
  // The physics clock runs ahead of the last frame by up to a frame.
  return placedTimer_ + (engine::GameClock().GameTime() - placedAt_);
}

void FrameCurveClock::Placed(double timer) {
  placed_ = true;
  placedTimer_ = timer;
  placedAt_ = engine::GameClock().GameTime();
}

void RequireKinematicBody(const engine::Component& obstacle, const char* className, const char* what) {
  // This just reports; the obstacle keeps running either way.
  const auto* body = obstacle.Owner()->Get<engine::RigidBody>();
  if (!body || !body->IsKinematic())
    engine::log::Error("{} on {}: no kinematic RigidBody; it {} as hand-moved scenery and pushes nothing", className,
                       obstacle.Owner()->Path(), what);
}

}  // namespace backlot
