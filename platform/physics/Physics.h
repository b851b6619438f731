#pragma once
// The physics world of an engine: Bullet's discrete dynamics world, stepped once per fixed step.
//
// One fixed step, from the PhysicsWorld frame hook (after the components' OnPhysicsStep):
//   1. transforms moved by hand since the last step move their bodies and colliders;
//   2. the world steps by the fixed step time, stepSimulation(dt, 0); nothing of the game runs
//      inside it, and bodies or colliders switched on or off from inside (a Bullet action) wait
//      until it is over;
//   3. dynamic bodies write their poses to their transforms;
//   4. trigger overlaps are decided on the new poses by a real shape test, and collisions from the
//      step's contact points;
//   5. events go out: trigger leaves, trigger enters, then collision enters, each once per pair.
// The same inputs give bit-identical results.
//
// Static scenery far apart should cost nothing per step: MergeStatics() (also run by itself on
// the first step after every scene load) merges static colliders into compound tiles of about
// 100 m. Merged colliders are checked for moves by hand only a few dozen per step, so scenery that a
// script moves belongs on a kinematic RigidBody.
//
// The code is split by concern (platform/physics/README.md has the map): PhysicsWorld.cpp (life,
// settings, the step), PhysicsBodies.cpp, PhysicsTiles.cpp, PhysicsEvents.h/.cpp (the event
// tracker) and PhysicsQueries.cpp.
#include "platform/core/Engine.h"
#include "platform/physics/PhysicsTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class btDiscreteDynamicsWorld;
class btActionInterface;
class btCollisionObject;
struct btBroadphaseProxy;

namespace engine {

class Collider;
class RigidBody;
namespace physics_detail {
struct ColliderLink;
struct PhysObject;
struct PollEntry;
struct WorldParts;
class EventTracker;
}  // namespace physics_detail

// Settings of the world. Out-of-range values are reported once and the old value is kept.
struct PhysicsSetup {
  Vec3 gravity{0.0f, -9.81f, 0.0f};  // m/s².
  float staticTileSize = 100.0f;     // m, >= 1: edge of the cells static colliders are merged into.
  bool mergeStaticsOnSceneLoad = true;  // Merge on the first step after each scene load.
  int mergedMoveChecksPerStep = 64;     // >= 1: merged colliders checked for hand moves per step.
  int solverIterations = 10;            // 1..100: contact solver passes per step.
  float contactEnterDistance = 0.02f;   // m, >= 0: a contact point this close counts as touching
                                        // (Bullet keeps points up to 0.02 m apart).
};

// Counters for tests, benchmarks and debug views.
struct PhysicsStats {
  size_t dynamicBodies = 0;     // In the world, including sleeping ones.
  size_t kinematicBodies = 0;
  size_t awakeBodies = 0;       // Dynamic bodies not sleeping.
  size_t staticColliders = 0;   // Standalone static colliders (not merged).
  size_t mergedColliders = 0;   // Static colliders inside tiles.
  size_t tiles = 0;
  size_t triggers = 0;
  size_t collisionObjects = 0;  // Everything Bullet holds.
  size_t touchingPairs = 0;     // Body/scenery pairs in contact.
  size_t triggerOverlaps = 0;   // Collider pairs inside each other with a trigger among them.
  size_t broadphasePairs = 0;
  uint64_t steps = 0;
};

// A contact point for debug drawing.
struct ContactPoint {
  Ref<Collider> a, b;
  Vec3 point{0.0f, 0.0f, 0.0f};   // World point, midway between the two surfaces.
  Vec3 normal{0.0f, 0.0f, 0.0f};  // From b towards a.
  float distance = 0.0f;          // Negative when the shapes overlap, m.
};

class Physics final : public Service {
 public:
  explicit Physics(Engine& engine);
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // The world of the engine that `c` lives in.
  static Physics& Of(const Component& c);

  void Configure(const PhysicsSetup& setup);
  const PhysicsSetup& Setup() const { return setup_; }

  // --- queries (PhysicsQueries.cpp) ------------------------------------------------------------
  // The nearest collider on a layer in `mask` along the line. Triggers only when asked; the
  // colliders of `ignore` never. A zero or broken direction is an error (logged, no hit).
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit& hit,
               QueryTriggers triggers = QueryTriggers::Ignore, const RigidBody* ignore = nullptr);
  bool Linecast(Vec3 from, Vec3 to, LayerMask mask, RaycastHit& hit, QueryTriggers triggers = QueryTriggers::Ignore,
                const RigidBody* ignore = nullptr);

  // --- static tiles (PhysicsTiles.cpp) ---------------------------------------------------------
  // Merges standalone static colliders (box, sphere, capsule, convex mesh; not triggers) into
  // compound tiles of `staticTileSize`, one per cell and surface material.
  void MergeStatics();

  // --- counters and debug views ------------------------------------------------------------------
  // True while Bullet is stepping (inside stepSimulation).
  bool IsStepping() const { return stepping_; }
  PhysicsStats Stats() const;
  std::vector<ContactPoint> ContactPoints() const;

  // --- for the vehicle layer -------------------------------------------------------------------
  btDiscreteDynamicsWorld& World();
  // Actions run inside the world step (a raycast vehicle is one). Refused while stepping.
  bool AddAction(btActionInterface* action);
  void RemoveAction(btActionInterface* action);

 private:
  friend class Collider;
  friend class RigidBody;
  using ColliderLink = physics_detail::ColliderLink;
  using PhysObject = physics_detail::PhysObject;

  // --- bodies and colliders (PhysicsBodies.cpp) ---------------------------------------------------
  // Registration, from the components' enable and disable; deferred while Bullet steps.
  void ColliderWanted(Collider& c);
  void ColliderUnwanted(Collider& c);
  void ColliderChanged(Collider& c);
  void ColliderDestroyed(Collider& c);
  void BodyWanted(RigidBody& b);
  void BodyUnwanted(RigidBody& b);
  void BodyChanged(RigidBody& b);
  void BodyDestroyed(RigidBody& b);
  void Defer(Component& c);
  void FlushPending();
  void Reconcile(Collider& c);
  void Reconcile(RigidBody& b);
  // Collision objects, compounds, colliders and bodies in the world.
  RigidBody* BodyFor(const Collider& c) const;
  PhysObject& NewObject(int kind);
  void AddToWorld(PhysObject& o);
  void FreeObject(PhysObject& o);
  void AddToCompound(PhysObject& host, ColliderLink& link);
  void RemoveFromCompound(ColliderLink& link);
  void AttachCollider(Collider& c);
  void DetachCollider(Collider& c);
  void AddBody(RigidBody& b);
  void RemoveBody(RigidBody& b);
  void UpdateBodyMass(PhysObject& o);
  void ApplyBodySettings(PhysObject& o, bool fresh);

  // --- static tiles (PhysicsTiles.cpp) -----------------------------------------------------------
  void LeaveTile(ColliderLink& link);
  void PollMerged(std::vector<Collider*>& redo);

  // --- the step (PhysicsWorld.cpp); its events are the tracker's (PhysicsEvents.cpp) -------------
  void Step();
  void PollHandMoves();
  void PollBody(PhysObject& o, std::vector<Collider*>& redo);
  void PollAttached(PhysObject& body, ColliderLink& link, std::vector<Collider*>& redo);
  void PollStatic(physics_detail::PollEntry& entry, std::vector<Collider*>& redo);
  void WriteBack();
  void SortBodies();
  uint64_t Stamp() const { return inStep_ ? stepIndex_ : stepIndex_ + 1; }
  uint32_t NextId() { return ++lastId_; }

  Engine& engine_;
  PhysicsSetup setup_;
  std::unique_ptr<physics_detail::WorldParts> parts_;
  std::unique_ptr<physics_detail::EventTracker> tracker_;  // Trigger and collision events.

  std::vector<std::unique_ptr<PhysObject>> objects_;        // Everything in the world.
  std::vector<PhysObject*> bodies_;                         // Dynamic and kinematic, parents first.
  std::vector<physics_detail::PollEntry> statics_;          // Standalone static colliders and static triggers.
  std::vector<physics_detail::PollEntry> merged_;           // Colliders inside tiles.
  std::vector<PhysObject*> tiles_;
  std::vector<Ref<Component>> pending_;                     // Waiting to join or leave the world.
  uint64_t stepIndex_ = 0;
  uint64_t mergedAtLoad_ = 0;
  size_t mergedCursor_ = 0;
  size_t triggerCount_ = 0;
  uint32_t lastId_ = 0;
  bool stepping_ = false;
  bool inStep_ = false;
  bool bodiesUnsorted_ = false;
};

}  // namespace engine
