#include "modes/Clutch_Script.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"

#include <cmath>

namespace backlot {

void Clutch_Script::OnStart() { RequireKinematicBody(*this, "Clutch_Script", "spins"); }

bool Clutch_Script::Spin(double time, engine::Quat& out) {
  // tan of a float time stays below about 2.3e7 in size; in double the product never overflows,
  // and one turn keeps the float angle exact enough.
  const double degrees = std::fmod(std::tan(time) * static_cast<double>(rotation), 360.0);
  if (!std::isfinite(degrees)) {
    if (!reported_)
      engine::log::Error("Clutch_Script on {}: timer {} and rotation {} give no angle; it stays as it is", Owner()->Path(),
                         timer, rotation);
    reported_ = true;
    return false;
  }
  out = engine::AngleAxis(static_cast<float>(degrees), engine::Forward());
  return true;
}

void Clutch_Script::OnPhysicsStep() {
  const std::optional<double> time = clock_.StepTime();
  if (!time) return;  // the first frame places it
  engine::Quat r;
  if (Spin(*time, r)) GetTransform().SetRotation(r);
}

void Clutch_Script::OnFrame() {
  engine::Quat r;
  if (Spin(timer, r)) GetTransform().SetRotation(r);
  clock_.Placed(timer);
  timer += engine::GameClock().Delta();
}

void Clutch_Script::OnDisable() { clock_.Hidden(); }

}  // namespace backlot
