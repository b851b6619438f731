#pragma once
// Base of the collision shapes an object can carry (box, sphere, capsule, mesh).
//
// A collider moves with the nearest RigidBody on its object or on one of its parents; with none it
// is static scenery. Several colliders under one body make one compound shape. A trigger collider
// never blocks anything: it reports bodies entering and leaving its volume (OnTriggerEnter and
// OnTriggerLeave on the components of both objects). Switching the component off, hiding its
// object or destroying it takes it out of the world at once and ends its contacts silently; when
// it comes back while still overlapping something, that overlap is a new enter.
#include "platform/core/Component.h"
#include "platform/physics/PhysicsTypes.h"

#include <memory>

class btCollisionShape;

namespace engine {

class Physics;
class RigidBody;
namespace physics_detail {
struct ColliderLink;
struct ShapeRequest;
class EventTracker;
}  // namespace physics_detail

enum class ColliderKind { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
 public:
  ~Collider() override;

  ColliderKind Kind() const { return kind_; }

  bool IsTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  const PhysicsMaterial& Material() const { return material_; }
  void SetMaterial(const PhysicsMaterial& material);
  // Offset of the shape from the object's origin, in the object's local space (scaled with it).
  Vec3 Center() const { return center_; }
  void SetCenter(Vec3 center);

  // True while the collider is part of the physics world.
  bool InWorld() const { return link_ != nullptr; }
  // The body this collider moves with; nullptr when it is static or not in the world.
  RigidBody* AttachedBody() const;
  // World-space box around the shape; empty bounds at the object's position when not in the world.
  Bounds WorldBounds() const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  explicit Collider(ColliderKind kind) : kind_(kind) {}
  // The shape was changed: rebuild it if it is in the world.
  void ShapeChanged();
  // Builds the Bullet shape for the given scale; nullptr (after logging why) when the settings
  // cannot make a shape.
  virtual std::unique_ptr<btCollisionShape> BuildShape(const physics_detail::ShapeRequest& request) const = 0;

 private:
  friend class Physics;
  friend class physics_detail::EventTracker;  // checks that an event's collider is still the one in the world

  ColliderKind kind_;
  bool isTrigger_ = false;          // A volume that reports overlaps instead of blocking.
  PhysicsMaterial material_;        // Friction and bounciness of the surface.
  Vec3 center_{0.0f, 0.0f, 0.0f};   // Local offset of the shape, object units.
  bool wantsWorld_ = false;         // Between OnEnable and OnDisable.
  bool shapeDirty_ = false;         // Changed while the world was stepping: rebuild afterwards.
  bool movedByHand_ = false;        // Was moved while merged: never merge it again.
  physics_detail::ColliderLink* link_ = nullptr;  // Owned by Physics while in the world.
  Physics* physics_ = nullptr;      // The service it registered with.
};

}  // namespace engine
