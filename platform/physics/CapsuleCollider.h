#pragma once
// A capsule-shaped collider: a cylinder with a half sphere on each end.
#include "platform/physics/Collider.h"

namespace engine {

class CapsuleCollider final : public Collider {
 public:
  enum class Axis { X = 0, Y = 1, Z = 2 };

  explicit CapsuleCollider(float radius = 0.5f, float height = 2.0f, Axis direction = Axis::Y,
                           Vec3 center = Vec3(0.0f));

  // Radius of the round part, object units; > 0.
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  // Full length from tip to tip along `Direction()`, object units; a length below twice the
  // radius makes a sphere.
  float Height() const { return height_; }
  void SetHeight(float height);
  // The local axis the capsule lies along.
  Axis Direction() const { return direction_; }
  void SetDirection(Axis direction);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const physics_detail::ShapeRequest& request) const override;

 private:
  float radius_;    // Object units.
  float height_;    // Tip to tip, object units.
  Axis direction_;  // Local axis of the capsule.
};

}  // namespace engine
