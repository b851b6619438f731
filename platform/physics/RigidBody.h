#pragma once
// A body the physics world moves: gravity, forces, impulses, contacts.
//
// The body takes the colliders of its object and of its children (down to the next body) as one
// compound shape. After every physics step a dynamic body writes its pose to the object's
// transform; moving the transform by hand (or moving or re-parenting one of its parents) teleports
// the body there and keeps its velocity. A kinematic body is not moved by physics: it follows its
// transform, pushes dynamic bodies out of its way with the speed of its moves, and reports its
// velocity from them.
#include "platform/core/Component.h"
#include "platform/math/Math.h"

#include <cstdint>

class btRigidBody;

namespace engine {

class Physics;
namespace physics_detail {
struct PhysObject;
}

// Axes a body may not move along or turn about (world axes). Combine with |.
enum class Freeze : uint32_t {
  None = 0,
  PositionX = 1 << 0,
  PositionY = 1 << 1,
  PositionZ = 1 << 2,
  RotationX = 1 << 3,
  RotationY = 1 << 4,
  RotationZ = 1 << 5,
  Position = PositionX | PositionY | PositionZ,
  Rotation = RotationX | RotationY | RotationZ,
  All = Position | Rotation,
};
constexpr Freeze operator|(Freeze a, Freeze b) { return Freeze(uint32_t(a) | uint32_t(b)); }
constexpr Freeze operator&(Freeze a, Freeze b) { return Freeze(uint32_t(a) & uint32_t(b)); }
constexpr bool Has(Freeze set, Freeze flag) { return (uint32_t(set) & uint32_t(flag)) == uint32_t(flag); }

// Settings of a body. Out-of-range values are reported once and replaced by the default.
struct RigidBodySetup {
  float mass = 1.0f;                   // kg, > 0.
  float drag = 0.0f;                   // 1/s, >= 0: speed decays as exp(-drag * t) besides other forces.
  float angularDrag = 0.05f;           // 1/s, >= 0: the same for turning.
  bool useGravity = true;              // Falls with the world's gravity.
  bool isKinematic = false;            // Follows its transform instead of physics.
  Freeze constraints = Freeze::None;   // Frozen world axes.
  Vec3 centerOfMass{0.0f, 0.0f, 0.0f};  // Centre of mass, local offset from the object's origin (object units).
  bool canSleep = true;                // May fall asleep when it comes to rest (props should).
  float sleepSpeed = 0.8f;             // m/s, >= 0: below this (and sleepAngularSpeed) for 2 s it sleeps.
  float sleepAngularSpeed = 1.0f;      // rad/s, >= 0.
};

class RigidBody final : public Component {
 public:
  RigidBody() = default;
  explicit RigidBody(const RigidBodySetup& setup);
  ~RigidBody() override;

  const RigidBodySetup& Setup() const { return setup_; }

  float Mass() const { return setup_.mass; }
  void SetMass(float kg);
  bool IsKinematic() const { return setup_.isKinematic; }
  // Making a body kinematic stops it (zero velocity); it stays where it is until its transform moves.
  void SetKinematic(bool kinematic);
  float Drag() const { return setup_.drag; }
  void SetDrag(float perSecond);
  float AngularDrag() const { return setup_.angularDrag; }
  void SetAngularDrag(float perSecond);
  bool UseGravity() const { return setup_.useGravity; }
  void SetUseGravity(bool use);
  Freeze Constraints() const { return setup_.constraints; }
  void SetConstraints(Freeze frozen);
  Vec3 CenterOfMass() const { return setup_.centerOfMass; }
  void SetCenterOfMass(Vec3 localOffset);
  // World position of the centre of mass.
  Vec3 WorldCenterOfMass() const;
  void SetSleeping(bool canSleep, float sleepSpeed, float sleepAngularSpeed);

  // Linear velocity in m/s (world) and angular velocity in rad/s (world axis times speed). Zero
  // while the body is not in the world. Setting them on a kinematic body has no effect.
  Vec3 Velocity() const;
  void SetVelocity(Vec3 velocity);
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(Vec3 angularVelocity);
  // Velocity of the body's material at a world point.
  Vec3 PointVelocity(Vec3 worldPoint) const;

  // Forces act during the next physics step only. Ignored while kinematic or out of the world.
  void AddForce(Vec3 newtons);
  void AddForceAtPoint(Vec3 newtons, Vec3 worldPoint);
  // An acceleration for the next step that ignores the body's mass (m/s²).
  void AddAcceleration(Vec3 metresPerSecondSquared);
  void AddTorque(Vec3 newtonMetres);
  // Impulses change the velocity at once (N·s).
  void AddImpulse(Vec3 impulse);
  void AddImpulseAtPoint(Vec3 impulse, Vec3 worldPoint);

  bool IsSleeping() const;
  void WakeUp();
  // Puts the body to sleep now (it wakes when touched or pushed).
  void Sleep();

  // True while the body is part of the physics world.
  bool InWorld() const { return obj_ != nullptr; }
  // The Bullet body for the vehicle layer; nullptr while not in the world. A new one is made each
  // time the body enters the world.
  btRigidBody* BulletBody() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Physics;
  void Changed();

  RigidBodySetup setup_;
  bool wantsWorld_ = false;                // Between OnEnable and OnDisable.
  physics_detail::PhysObject* obj_ = nullptr;  // Owned by Physics while in the world.
  Physics* physics_ = nullptr;             // The service it registered with.
};

}  // namespace engine
