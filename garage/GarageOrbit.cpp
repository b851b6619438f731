#include "garage/GarageOrbit.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>

namespace backlot {

// --- OrbitDragArea -------------------------------------------------------------------------------

engine::Ref<OrbitDragArea> OrbitDragArea::instance;

float OrbitDragArea::AxisX() const { return delta_.x * engine::Input::PointerAxisPerPixel; }
float OrbitDragArea::AxisY() const { return delta_.y * engine::Input::PointerAxisPerPixel; }

void OrbitDragArea::OnBeginDrag(const engine::PointerData& data) {
  down_ = true;
  held_ = true;
  // The threshold the event system waits for before a drag begins counts as movement too.
  delta_ += data.position - data.pressPosition - data.delta;
}

void OrbitDragArea::OnDrag(const engine::PointerData& data) { delta_ += data.delta; }

void OrbitDragArea::OnEndDrag(const engine::PointerData& data) {
  delta_ += data.delta;
  up_ = true;
  held_ = false;
}

void OrbitDragArea::OnEnable() { instance = this; }

void OrbitDragArea::OnDisable() {
  down_ = up_ = held_ = false;
  delta_ = engine::Vec2(0.0f);
}

void OrbitDragArea::OnLateFrame() {
  down_ = up_ = false;
  delta_ = engine::Vec2(0.0f);
}

// --- GarageOrbit ---------------------------------------------------------------------------------

namespace {

// Nothing of the interface is selected: presses on it belong to the interface.
bool NoneSelected() { return !engine::Eng().GetService<engine::EventSystem>().Selected(); }

}  // namespace

float GarageOrbit::ClampAngle(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return engine::Clamp(angle, min, max);
}

void GarageOrbit::TakeStartPose() {
  const engine::Vec3 angles = GetTransform().EulerAngles();
  rotationYAxis = angles.y;
  rotationXAxis = angles.x;
  if (auto* body = Owner()->Get<engine::RigidBody>()) body->SetConstraints(body->Constraints() | engine::Freeze::Rotation);
}

void GarageOrbit::DragStep() {
  const OrbitDragArea* pointer = OrbitDragArea::instance.Get();
  if (!pointer || !pointer->IsLive()) return;
  if (pointer->WentDown() && NoneSelected()) {
    dragging = true;
  } else if (pointer->WentUp() && NoneSelected()) {
    dragging = false;
  } else if (pointer->Held() && dragging && NoneSelected()) {
    velocityX += dragSpeed * pointer->AxisX() * distance * 0.02f;
    ClockwiseRotation = velocityX > 0.0f;
    velocityY += dragSpeed * pointer->AxisY() * 0.02f;
  }
  // Pressed and lifted within one frame: no drag is left under way.
  if (pointer->WentDown() && pointer->WentUp() && NoneSelected()) dragging = false;
}

float GarageOrbit::ClearDistance(engine::Vec3 target, engine::Quat rotation, float wanted) const {
  if (Layermask == engine::NoLayers || wanted <= 0.0f) return wanted;
  const engine::Vec3 out = target + engine::Rotate(rotation, engine::Vec3(0.0f, 0.0f, -wanted));
  engine::RaycastHit hit;
  if (!engine::Physics::Of(*this).Linecast(target, out, Layermask, hit)) return wanted;
  return std::max(0.0f, hit.distance - kObstacleGap);
}

void GarageOrbit::OrbitStep(const engine::SceneObject& target, float autoRotateSpeed) {
  DragStep();
  if (isAuomated && !dragging) {
    const float a = autoRotateSpeed * 0.005f * distance * 0.02f;
    velocityX += ClockwiseRotation ? a : -a;
  }
  rotationYAxis += velocityX;
  rotationXAxis = ClampAngle(rotationXAxis - velocityY, yMinLimit, yMaxLimit);
  const engine::Quat rotation = engine::FromEuler(rotationXAxis, rotationYAxis, 0.0f);

  // The zoom restores at least distanceMin; an obstacle on the line out to where that puts the
  // camera keeps it just in front of the obstacle instead (and the distance stays short until
  // the way is clear again).
  const float scroll = engine::Eng().GetService<engine::Input>().Axis("Mouse ScrollWheel");
  const float zoomed = engine::Clamp(distance - 5.0f * scroll, distanceMin, distanceMax);
  const engine::Vec3 centre = target.GetTransform().Position();
  distance = ClearDistance(centre, rotation, zoomed);

  GetTransform().SetPose(centre + engine::Rotate(rotation, engine::Vec3(0.0f, 0.0f, -distance)), rotation);

  const float damping = engine::Clamp01(engine::GameClock().Delta() * smoothTime);
  velocityX = engine::LerpUnclamped(velocityX, 0.0f, damping);
  velocityY = engine::LerpUnclamped(velocityY, 0.0f, damping);
}

}  // namespace backlot
