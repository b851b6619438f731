/*
 * Moves scenery a little each frame or physics step, by a speed times the seconds Dt reads from
 * the engine clock. The plain rotators and Movement add to whatever the transform holds, Rotate
 * writes back an angle it keeps itself, and Scroll_Texture works out its offset afresh from total
 * game time.
 */
#include "scenery/AmbientMotion.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"

#include <cmath>

namespace backlot {

namespace {
float Dt() { return engine::Eng().GetTime().Delta(); }
}  // namespace

void WindRotate::OnFrame() { Owner()->GetTransform().Rotate({200.0f * Dt(), 0.0f, 0.0f}); }

void SkyRotate::OnFrame() { Owner()->GetTransform().Rotate({0.0f, 0.0f, speed * Dt()}); }

void CraneRotate::OnFrame() { Owner()->GetTransform().Rotate({0.0f, speed * Dt(), 0.0f}); }

void ContinuousRotation::OnPhysicsStep() {
  const float a = speed * Dt();
  engine::Transform& t = Owner()->GetTransform();
  if (x) t.Rotate({a, 0.0f, 0.0f});
  else if (y) t.Rotate({0.0f, a, 0.0f});
  else if (z) t.Rotate({0.0f, 0.0f, a});
}

void Rotate::OnStart() { angle = Owner()->GetTransform().EulerAngles(); }

void Rotate::OnFrame() {
  // Counts on the copy taken in OnStart, so a turn given to the object by other code is
  // overwritten here.
  angle.y += 100.0f * Dt();
  Owner()->GetTransform().SetEulerAngles(angle);
}

void Movement::OnFrame() {
  engine::Transform& t = Owner()->GetTransform();
  t.SetPosition(t.Position() + movementVector * Dt());
}

engine::Ref<Scroll_Texture> Scroll_Texture::instance;

void Scroll_Texture::OnEnable() { instance = this; }

void Scroll_Texture::OnPhysicsStep() {
  if (!material) return;
  const double t = engine::Eng().GetTime().GameTime();
  // 12.34 s at 0.1 gives 1.234, kept as 0.234; floor rounds down, so at -0.1 the -1.234 becomes
  // 0.766.
  auto fraction = [](double v) { return static_cast<float>(v - std::floor(v)); };
  material->SetMainTextureOffset({fraction(t * Scroll_X), fraction(t * Scroll_Y)});
}

}  // namespace backlot
