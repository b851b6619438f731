#pragma once
// Inside the physics module only: Bullet objects, the bookkeeping around them, and the small
// helpers the world's files share (poses, lookups, the flat poll lists).
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/math/Math.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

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

// Static colliders are merged per cell and surface.
struct TileKey {
  int x = 0, y = 0, z = 0;
  float friction = 0, bounciness = 0;
  bool operator<(const TileKey& o) const {
    return std::tie(x, y, z, friction, bounciness) < std::tie(o.x, o.y, o.z, o.friction, o.bounciness);
  }
};

// Bullet's pools of contact manifolds and pair algorithms, sized for a scene of a few hundred
// touching pairs (its default of 4096 each is megabytes zeroed at every engine's start, the
// largest part of a first scene load); past them it allocates one by one.
inline btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

// The Bullet world and its parts, in construction order.
struct WorldParts {
  btDefaultCollisionConfiguration config{PoolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::map<TileKey, PhysObject*> tiles;
  std::vector<std::unique_ptr<ColliderLink>> links;
  btAlignedObjectArray<const btDbvtNode*> rayStack;  // line casts' walk through a compound's tree, kept
};

inline uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(a) << 32) | b;
}

// --- lookups ---------------------------------------------------------------------------------------

inline PhysObject* ObjOf(const btCollisionObject* co) { return co ? static_cast<PhysObject*>(co->getUserPointer()) : nullptr; }
inline PhysObject* ObjOf(const btBroadphaseProxy* p) { return ObjOf(static_cast<const btCollisionObject*>(p->m_clientObject)); }

// The collider a contact point or ray hit of `o` belongs to (child index for compounds).
inline ColliderLink* LinkFor(const PhysObject* o, int index) {
  if (!o || o->children.empty()) return nullptr;
  if (o->kind == kBody || o->kind == kTile) {
    if (index < 0 || index >= int(o->children.size())) return o->children.size() == 1 ? o->children[0] : nullptr;
    return o->children[size_t(index)];
  }
  return o->children[0];
}

inline bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// --- poses -----------------------------------------------------------------------------------------

// Number of parents of an object.
inline int Depth(const SceneObject* o) {
  int d = 0;
  for (o = o->Parent(); o; o = o->Parent()) ++d;
  return d;
}

inline Vec3 AbsScale(const Transform& t) { return glm::abs(t.LossyScale()); }

// The centre-of-mass frame of a body whose object stands at its transform.
inline btTransform BodyWorld(const RigidBody& b, Vec3 com) {
  const Transform& t = b.GetTransform();
  return btTransform(ToBt(t.Rotation()), ToBt(t.TransformPoint(com)));
}

inline btTransform ColliderWorld(const Collider& c) {
  const Transform& t = c.GetTransform();
  return btTransform(ToBt(t.Rotation()), ToBt(t.TransformPoint(c.Center())));
}

// The pose of a collider in its body's centre-of-mass frame, from the local poses between the
// two objects (exact: an unchanged hierarchy gives the same numbers again). False when the
// collider's object is not under the body's.
inline bool LocalPose(const RigidBody& b, Vec3 com, Vec3 bodyScale, const Collider& c, btTransform& out) {
  const SceneObject* top = b.Owner();
  std::vector<const SceneObject*> chain;
  for (const SceneObject* o = c.Owner(); o != top; o = o->Parent()) {
    if (!o) return false;
    chain.push_back(o);
  }
  Mat4 m(1.0f);
  Quat r = Identity();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Transform& t = (*it)->GetTransform();
    m = m * TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    r = r * t.LocalRotation();
  }
  const Vec3 p = Vec3(m * Vec4(c.Center(), 1.0f));
  out = btTransform(ToBt(glm::normalize(r)), ToBt(bodyScale * (p - com)));
  return true;
}

// --- lists -----------------------------------------------------------------------------------------

template <typename T>
void Erase(std::vector<T*>& v, T* x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it != v.end()) v.erase(it);
}

// Physics::statics_ and merged_: a collider's slot is kept in its link, removal swaps the last in.
inline void ListAdd(std::vector<PollEntry>& list, ColliderLink& l) {
  l.listIndex = list.size();
  list.push_back(PollEntry{l.transform, l.version, &l});
}

inline void ListRemove(std::vector<PollEntry>& list, ColliderLink& l) {
  if (l.listIndex >= list.size() || list[l.listIndex].link != &l) return;
  const size_t i = l.listIndex;
  list[i] = list.back();
  list[i].link->listIndex = i;
  list.pop_back();
  l.listIndex = SIZE_MAX;
}

}  // namespace engine::physics_detail
