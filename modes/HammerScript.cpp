#include "modes/HammerScript.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"

#include <cmath>

namespace backlot {

void HammerScript::OnStart() {
  auto* body = Owner()->Get<engine::RigidBody>();
  if (!body || !body->IsKinematic())
    engine::log::Error("HammerScript on {}: no kinematic RigidBody; it swings as hand-moved scenery and pushes nothing",
                       Owner()->Path());
}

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
  if (!shown_) return;  // the first frame places it
  engine::Quat r;
  // The physics clock runs ahead of the last frame by up to a frame.
  if (Swing(shownTimer_ + (engine::GameClock().GameTime() - shownAt_), r)) GetTransform().SetRotation(r);
}

void HammerScript::OnFrame() {
  engine::Quat r;
  if (Swing(timer, r)) {
    GetTransform().SetRotation(r);
    engine::AudioSource* sound = aud.Get();
    if (sound && engine::Approximately(r, angleForAudio_0)) sound->Play();
    if (sound && engine::Approximately(r, angleForAudio_1)) sound->Play();
  }
  shown_ = true;
  shownTimer_ = timer;
  shownAt_ = engine::GameClock().GameTime();
  timer += engine::GameClock().Delta();
}

// Shown again, the body waits for the first frame's pose instead of jumping ahead by the time
// it was away.
void HammerScript::OnDisable() { shown_ = false; }

void HammerScript::ListReferences(engine::ReferenceList& refs) { refs.Add("aud", aud); }

}  // namespace backlot
