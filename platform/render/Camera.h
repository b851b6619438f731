#pragma once
// A perspective camera on a scene object, looking along the object's forward (+z) with its up.
//
// Matrices are left-handed (x right, y up, z forward), built with glm's lookAtLH and
// perspectiveLH_NO (depth -1..1). Screen points are pixels with (0, 0) at the bottom-left corner.
#include "platform/core/Component.h"
#include "platform/math/Math.h"

#include <vector>

namespace engine {

struct Ray {
  Vec3 origin{0.0f, 0.0f, 0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
  Vec3 At(float distance) const { return origin + direction * distance; }
};

enum class ClearMode { Sky, SolidColor, DepthOnly, Nothing };

class Camera : public Component {
 public:
  static constexpr const char* MainCameraTag = "MainCamera";

  float fieldOfView = 60.0f;        // vertical, degrees (clamped to 1..179 when used)
  float nearClip = 0.3f;            // metres
  float farClip = 1000.0f;          // metres
  ClearMode clearMode = ClearMode::Sky;
  Color clearColor{0.19f, 0.30f, 0.47f, 0.0f};
  float depth = 0.0f;               // drawing order: lower draws first, higher on top
  bool occlusionCulling = true;
  Rect viewport{0.0f, 0.0f, 1.0f, 1.0f};  // part of the screen, 0..1 from the bottom-left
  uint32_t layerMask = 0xffffffffu;       // layers drawn: bit n for layer n

  // The camera the game means by "the main camera": the live camera tagged "MainCamera" with the
  // highest depth; when none is tagged, the live camera with the highest depth. Ties go to the
  // one that became live first. Null when no camera is live.
  static Camera* Main();
  // Every live camera in drawing order (depth ascending).
  static std::vector<Camera*> AllLive();

  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix(float aspect) const;
  // Width over height of this camera's part of a screen of `screenSize` pixels.
  float Aspect(Vec2 screenSize) const;
  // Where a world point lands on a screen of `screenSize` pixels: x, y in pixels, z the distance in
  // front of the camera along its forward (negative: behind it).
  Vec3 WorldToScreen(Vec3 world, Vec2 screenSize) const;
  Vec3 WorldToScreen(Vec3 world) const;  // on the Screen service's size
  // The ray from the camera through a screen point (pixels), starting on the near plane.
  Ray ScreenRay(Vec2 screenPoint, Vec2 screenSize) const;
  Ray ScreenRay(Vec2 screenPoint) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
