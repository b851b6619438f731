#pragma once
// Inside the physics module only: Bullet objects and the bookkeeping around them.
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/math/Math.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace engine {
class Collider;
class RigidBody;
}  // namespace engine

namespace engine::physics_detail {

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 ToVec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// What a collision object stands for.
enum ObjKind : int {
  kBody,     // a RigidBody: btRigidBody with a compound of its colliders
  kStatic,   // one static collider
  kTrigger,  // one trigger collider, static or following a body
  kTile,     // merged static colliders: a compound
};

// Broadphase groups and who meets whom. Static scenery never meets static scenery or kinematic
// bodies; triggers meet bodies and, when they ride on a body, everything.
enum Group : int {
  kGroupDynamic = 1,
  kGroupKinematic = 2,
  kGroupStatic = 4,
  kGroupStaticTrigger = 8,
  kGroupBodyTrigger = 16,
};
inline constexpr int kMaskDynamic = 31;
inline constexpr int kMaskKinematic = kGroupDynamic | kGroupStaticTrigger | kGroupBodyTrigger;
inline constexpr int kMaskStatic = kGroupDynamic | kGroupBodyTrigger;
inline constexpr int kMaskStaticTrigger = kGroupDynamic | kGroupKinematic | kGroupBodyTrigger;
inline constexpr int kMaskBodyTrigger = 31;

// What a collider's shape builder is asked for.
struct ShapeRequest {
  Vec3 scale{1.0f};   // absolute lossy scale of the collider's object
  bool convex = false;  // a convex shape is needed (moving body or trigger)
  bool trigger = false;
  std::string where;  // object path, for messages
};

struct PhysObject;
struct ColliderLink;

// A collider whose transform is checked for moves by hand, kept in a flat list so that the check
// touches little memory.
struct PollEntry {
  const Transform* transform = nullptr;
  uint64_t version = 0;
  ColliderLink* link = nullptr;
};

// A collider in the world.
struct ColliderLink {
  Collider* collider = nullptr;
  Ref<Collider> ref;
  uint32_t id = 0;                  // new for every stay in the world
  PhysObject* host = nullptr;       // the collision object holding the shape
  int child = -1;                   // index in the host's compound; -1 when the host holds only this shape
  std::unique_ptr<btCollisionShape> shape;
  btTransform local = btTransform::getIdentity();  // pose in the host's frame (body: centre of mass; tile: world)
  const Transform* transform = nullptr;
  uint64_t version = 0;             // transform version last seen
  Vec3 scale{1.0f};                 // lossy scale the shape was built with
  bool trigger = false;
  size_t listIndex = SIZE_MAX;      // slot in Physics::statics_ or merged_
  size_t slot = 0;                  // slot in the owning table
};

struct PhysObject {
  int kind = kStatic;
  uint32_t id = 0;
  std::unique_ptr<btCollisionObject> co;        // a btRigidBody for bodies
  std::unique_ptr<btCompoundShape> compound;    // bodies and tiles
  std::vector<ColliderLink*> children;          // by compound child index, or the single collider
  RigidBody* body = nullptr;                    // bodies: the component
  PhysObject* follows = nullptr;                // triggers riding on a body: that body
  std::vector<ColliderLink*> triggers;          // bodies: trigger colliders riding on it
  std::vector<ColliderLink*> offObject;         // bodies: its colliders on other objects than its own
  const Transform* transform = nullptr;         // bodies: the object's transform
  uint64_t version = 0;                         // bodies: transform version last seen
  Vec3 scale{1.0f};                             // bodies: lossy scale of the object
  Vec3 com{0.0f};                               // bodies: centre of mass in use
  int depth = 0;                                // bodies: number of parents of the object
  bool kinematic = false;
  bool awakeAtWrite = false;                    // was awake when its pose was last written
  btVector3 prevLinear{0, 0, 0}, prevAngular{0, 0, 0};  // velocity before the step
  uint64_t moved = 0;                           // step in which it last moved or changed
  size_t slot = 0;                              // slot in Physics::objects_
  int group = 0, mask = 0;

  btRigidBody* rb() const { return static_cast<btRigidBody*>(co.get()); }
};

// A collider pair inside each other, one of them a trigger.
struct Overlap {
  uint32_t aId = 0, bId = 0;  // link ids; a is the trigger
  Ref<Collider> a, b;
};

// A broadphase pair with a trigger in it.
struct Candidate {
  uint64_t key = 0;
  PhysObject* a = nullptr;
  PhysObject* b = nullptr;
  bool inBroadphase = true;
  bool fresh = true;  // not tested yet
  size_t slot = 0;
  std::vector<Overlap> overlaps;
};

// A touching pair of participants (bodies, or static colliders).
struct ContactState {
  uint64_t key = 0;
  uint32_t a = 0, b = 0;
  uint64_t lastSeen = 0;
  bool touching = false;
  int event = -1;  // enter event being built this step
};

struct PendingEvent {
  enum Kind { TriggerLeave = 0, TriggerEnter = 1, CollisionEnter = 2 } kind = TriggerEnter;
  Ref<Collider> a, b;
  uint32_t aId = 0, bId = 0;
  float depth = 0;                  // collisions: distance of the chosen point
  Vec3 point{0.0f}, normal{0.0f};   // normal from b towards a
  Vec3 relativeVelocity{0.0f};      // b's velocity minus a's at the point
};

// Static colliders are merged per cell and surface.
struct TileKey {
  int x = 0, y = 0, z = 0;
  float friction = 0, bounciness = 0;
  bool operator<(const TileKey& o) const {
    return std::tie(x, y, z, friction, bounciness) < std::tie(o.x, o.y, o.z, o.friction, o.bounciness);
  }
};

// The Bullet world and its parts, in construction order.
struct WorldParts {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::map<TileKey, PhysObject*> tiles;
  std::vector<std::unique_ptr<ColliderLink>> links;
};

inline uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(a) << 32) | b;
}

}  // namespace engine::physics_detail
