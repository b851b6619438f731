/*
 * Turns a sine of time into the hammer's world rotation on two clocks. Frames pose it from timer
 * and tell clock_ which time they showed; physics steps pose it at the time clock_ gives back.
 * Both go through Swing, so body and picture share one formula.
 */
#include "modes/HammerScript.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"

#include <cmath>

namespace backlot {

void HammerScript::OnStart() { RequireKinematicBody(*this, "HammerScript", "swings"); }

// With rotation 60, a time of π/6 gives 0.5 × 60 = 30 degrees. On false, out is untouched and
// callers must not use it.
bool HammerScript::Swing(double time, engine::Quat& out) {
  const double degrees = std::sin(time) * static_cast<double>(rotation);
  if (!std::isfinite(degrees)) {
    if (!reported_)
      engine::log::Error("HammerScript on {}: timer {} and rotation {} give no angle; it stays as it is", Owner()->Path(),
                         timer, rotation);
    reported_ = true;
    return false;
  }
  out = engine::AngleAxis(static_cast<float>(degrees), engine::Forward());
  return true;
}

void HammerScript::OnPhysicsStep() {
  const std::optional<double> time = clock_.StepTime();
  if (!time) return;  // the first frame places it
  engine::Quat r;
  if (Swing(*time, r)) GetTransform().SetRotation(r);
}

void HammerScript::OnFrame() {
  engine::Quat r;
  if (Swing(timer, r)) {
    GetTransform().SetRotation(r);
    engine::AudioSource* sound = aud.Get();
    if (sound && engine::Approximately(r, angleForAudio_0)) sound->Play();
    if (sound && engine::Approximately(r, angleForAudio_1)) sound->Play();
  }
  // Comes before timer advances, so the clock gets the time of the pose just set.
  clock_.Placed(timer);
  timer += engine::GameClock().Delta();
}

void HammerScript::OnDisable() { clock_.Hidden(); }

void HammerScript::ListReferences(engine::ReferenceList& refs) { refs.Add("aud", aud); }

}  // namespace backlot
