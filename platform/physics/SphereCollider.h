#pragma once
// A sphere-shaped collider.
#include "platform/physics/Collider.h"

namespace engine {

class SphereCollider final : public Collider {
 public:
  explicit SphereCollider(float radius = 0.5f, Vec3 center = Vec3(0.0f));

  // Radius in object units, scaled by the largest axis of the object's scale; > 0.
  float Radius() const { return radius_; }
  void SetRadius(float radius);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const physics_detail::ShapeRequest& request) const override;

 private:
  float radius_;  // Object units.
};

}  // namespace engine
