#pragma once
// The orbit the garage's cameras share: a drag turns the camera round its target, auto-rotation
// keeps it turning when nobody drags, the scroll wheel zooms, obstacles pull it in, and the turn
// speeds die away. UltimateGarageCam adds its glides and zoom easing on top; DragMouseOrbitAutomated
// is the bare orbit.
//
// The pointer comes from the orbit's drag surface (OrbitDragArea): a clear widget behind the garage's
// interface, so a press on a button never turns the camera, and the window's mouse, a finger and a
// playtest's `drag` all reach the camera the same way.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/ui/EventSystem.h"

namespace engine {
class SceneObject;
}

namespace backlot {

// A full-screen clear widget behind the garage's interface that hears drags begun off the
// interface and keeps them, per frame, for the orbit cameras.
class OrbitDragArea : public engine::Component, public engine::DragReceiver {
 public:
  static engine::Ref<OrbitDragArea> instance;  // published when enabled

  // This frame's pointer, as the orbit reads it: pressed, lifted, held, and the "Mouse X" /
  // "Mouse Y" axes (pointer movement this frame, engine::Input's units per pixel; y up).
  bool WentDown() const { return down_; }
  bool WentUp() const { return up_; }
  bool Held() const { return held_; }
  float AxisX() const;
  float AxisY() const;

  void OnBeginDrag(const engine::PointerData& data) override;
  void OnDrag(const engine::PointerData& data) override;
  void OnEndDrag(const engine::PointerData& data) override;

  void OnEnable() override;
  void OnDisable() override;
  // The frame's presses and movement are spent once the frame's physics steps have read them.
  void OnLateFrame() override;

 private:
  bool down_ = false, up_ = false, held_ = false;
  engine::Vec2 delta_{0.0f, 0.0f};  // screen pixels moved since the last frame
};

// The orbit's settings and state, with the names both cameras give them.
class GarageOrbit : public engine::Component {
 public:
  static constexpr float kObstacleGap = 0.2f;  // m the camera keeps in front of an obstacle

  float distance = 7.0f;       // m from the target; below distanceMin only while an obstacle is in the way
  float dragSpeed = 3.0f;
  float yMinLimit = 1.0f;      // pitch limits, degrees
  float yMaxLimit = 20.0f;
  float distanceMin = 5.0f;    // zoom limits, m
  float distanceMax = 10.0f;
  float smoothTime = 20.0f;    // per second: damping of the turn speeds
  engine::LayerMask Layermask = engine::NoLayers;  // layers that push the camera towards the target

  float rotationYAxis = 0.0f;  // yaw, degrees, never wrapped
  float rotationXAxis = 0.0f;  // pitch, degrees
  float velocityX = 0.0f;      // yaw change per step, degrees
  float velocityY = 0.0f;      // pitch change per step, degrees
  bool isAuomated = true;      // auto-rotation on
  bool ClockwiseRotation = true;  // auto-rotation's way round; follows the last horizontal drag
  bool dragging = false;       // a drag begun off the interface is under way

  // Wrapped once into -360..360, then clamped.
  static float ClampAngle(float angle, float min, float max);

 protected:
  // The start-up common to both cameras: the angles from the object's own, a body's rotation frozen.
  void TakeStartPose();
  // One orbit step round `target` with auto-rotation speed `autoRotateSpeed`: drag, auto-rotation,
  // angles, zoom, obstacles, placement, damping.
  void OrbitStep(const engine::SceneObject& target, float autoRotateSpeed);

 private:
  void DragStep();
  // The distance the camera can have at `rotation` round `target`: `wanted`, or less in front of
  // the first obstacle on the line from the target out to it.
  float ClearDistance(engine::Vec3 target, engine::Quat rotation, float wanted) const;
};

}  // namespace backlot
