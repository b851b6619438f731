#pragma once
// A light on a scene object. Directional and spot lights shine along the object's forward.
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace engine {

enum class LightType { Directional, Point, Spot };

class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color = Color::White;
  float intensity = 1.0f;        // multiplier on colour
  float range = 10.0f;           // metres (point and spot)
  float spotAngle = 30.0f;       // full cone angle, degrees (spot)
  bool shadows = false;          // casts shadows (subject to the quality level)
  float shadowStrength = 1.0f;   // 0..1

  // World direction the light travels (the object's forward).
  Vec3 Direction() const;
  Vec3 Position() const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
