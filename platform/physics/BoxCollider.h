#pragma once
// A box-shaped collider.
#include "platform/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
 public:
  explicit BoxCollider(Vec3 size = Vec3(1.0f), Vec3 center = Vec3(0.0f));

  // Full edge lengths along the object's local axes, object units (scaled with it); each > 0.
  Vec3 Size() const { return size_; }
  void SetSize(Vec3 size);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const physics_detail::ShapeRequest& request) const override;

 private:
  Vec3 size_;  // Full edge lengths, object units.
};

}  // namespace engine
