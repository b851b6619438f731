#pragma once
// Props that keep the scenery alive by moving on their own: turbines, the sky, cranes, signs,
// drifting clouds and scrolling textures. Angles are degrees, speeds degrees (or world units, or
// texture widths) per second of game time; each works alone on its own object.
#include "platform/core/SceneObject.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <memory>

namespace engine {
class Material;
}

namespace backlot {

// A wind turbine's rotor: 200 degrees per second about its own X axis.
class WindRotate : public engine::Component {
 public:
  void OnFrame() override;
};

// The sky dome: `speed` degrees per second about its own Z axis.
class SkyRotate : public engine::Component {
 public:
  float speed = 0;
  void OnFrame() override;
};

// A crane's jib: `speed` degrees per second about its own Y axis.
class CraneRotate : public engine::Component {
 public:
  float speed = 0;
  void OnFrame() override;
};

// Turns about the first of its own axes that is set (X, else Y, else Z), every physics step.
class ContinuousRotation : public engine::Component {
 public:
  float speed = 0;  // degrees per second
  bool x = false;
  bool y = false;
  bool z = false;
  void OnPhysicsStep() override;
};

// A rooftop sign: 100 degrees per second about the world's vertical axis, its tilt (the X and Z
// angles it started with) held; the Y angle grows without wrapping.
class Rotate : public engine::Component {
 public:
  void OnStart() override;
  void OnFrame() override;
  engine::Vec3 Angle() const { return angle; }

 private:
  engine::Vec3 angle{0.0f};
};

// Drifts at constant velocity in the world (clouds).
class Movement : public engine::Component {
 public:
  engine::Vec3 movementVector{0.0f};  // world units per second
  void OnFrame() override;
};

// Scrolls a material's main texture: its offset is the game time since the start times the
// speeds, kept to its fraction (the same placement, without the precision a large offset loses).
class Scroll_Texture : public engine::Component {
 public:
  static engine::Ref<Scroll_Texture> instance;  // the one enabled last
  float Scroll_X = 0.1f;  // texture widths per second
  float Scroll_Y = 0.1f;
  std::shared_ptr<engine::Material> material;  // may be empty

  void OnEnable() override;
  void OnPhysicsStep() override;
};

}  // namespace backlot
