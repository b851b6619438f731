// The world itself: its life and settings, and the fixed step that runs it (hand moves in, the
// Bullet step, poses out, then the step's events), with the counters.
#include "platform/physics/Physics.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsDetail.h"
#include "platform/physics/PhysicsEvents.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

namespace {

// Replaces Bullet's product of the two values: 0.6 against 0.2 gives 0.4 here, not 0.12.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
// A surface of 1 against one of 0 gives 0.5, where Bullet's product would give no bounce at all.
btScalar AverageBounciness(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// Bullet's narrow phase runs only for pairs that push each other. Trigger pairs get our own shape
// test after the step; pairs our groups no longer allow (a body turned kinematic) lose their
// contact points.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  const btBroadphaseProxy* p0 = pair.m_pProxy0;
  const btBroadphaseProxy* p1 = pair.m_pProxy1;
  const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
  // Each side's group must be in the other side's mask; a match in one direction is not enough.
  const bool wanted = a->hasContactResponse() && b->hasContactResponse() &&
                      (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
                      (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
  if (!wanted) {
    if (pair.m_algorithm) {
      // The algorithm lives in memory handed out by the dispatcher, so it is destroyed by hand and
      // the memory given back. Its contact points go with it.
      pair.m_algorithm->~btCollisionAlgorithm();
      dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
      // With the pointer null, Bullet's default callback makes a new algorithm if the pair is
      // wanted again.
      pair.m_algorithm = nullptr;
    }
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Whether the second box lies wholly inside the first; faces that just touch count as inside.
bool Contains(const btVector3& outerMin, const btVector3& outerMax, const btVector3& mn, const btVector3& mx) {
  return mn.x() >= outerMin.x() && mn.y() >= outerMin.y() && mn.z() >= outerMin.z() && mx.x() <= outerMax.x() &&
         mx.y() <= outerMax.y() && mx.z() <= outerMax.z();
}

}  // namespace

// --- life and settings ----------------------------------------------------------------------------

Physics::Physics(Engine& engine)
    : engine_(engine),
      parts_(std::make_unique<WorldParts>()),
      tracker_(std::make_unique<EventTracker>()) {
  btDiscreteDynamicsWorld& w = parts_->world;
  w.setGravity(ToBt(setup_.gravity));
  // Bullet now refreshes the boxes of active objects only. Code that moves an object by hand
  // therefore has to call updateSingleAabb itself, or queries and pairs would go on using the old
  // box.
  w.setForceUpdateAllAabbs(false);
  w.getSolverInfo().m_numIterations = setup_.solverIterations;
  parts_->dispatcher.setNearCallback(NearCallback);
  // The pair cache tells the tracker about pairs it adds and removes. The destructor unhooks it
  // before taking objects out of the world, so that teardown raises no events.
  parts_->broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(tracker_.get());
  // These two callbacks are globals in Bullet and so apply to any Bullet world in the process.
  gCalculateCombinedFrictionCallback = &AverageFriction;
  gCalculateCombinedRestitutionCallback = &AverageBounciness;
  engine.AddHook(FramePhase::PhysicsWorld, [this] { Step(); });
}

Physics::~Physics() {
  // Scenes are gone by now; anything left is let go without events.
  parts_->broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(nullptr);
  // Cuts the pointers back from the components, so that one outliving the service does not follow
  // a dead link; ~RigidBody, for example, calls the service only while obj_ is set.
  for (auto& l : parts_->links)
    if (l->collider) l->collider->link_ = nullptr;
  for (auto& o : objects_) {
    if (o->body) o->body->obj_ = nullptr;
    // A broadphase handle exists only while the object is in the world. Objects leave the world
    // here, before they are destroyed below, since Bullet holds plain pointers to them.
    if (o->co && o->co->getBroadphaseHandle()) {
      if (o->kind == kBody)
        parts_->world.removeRigidBody(o->rb());
      else
        parts_->world.removeCollisionObject(o->co.get());
    }
  }
  tracker_->Clear();
  objects_.clear();
  parts_->links.clear();
  parts_.reset();
}

// Nothing on this path is checked for null, so the component must already have an owner that is in
// a scene.
Physics& Physics::Of(const Component& c) { return c.Owner()->GetScene()->GetEngine().GetService<Physics>(); }

// Checks the settings one by one on a copy, so a bad value keeps its old setting while the good
// ones still apply. Solver iterations of 0 with a new finite gravity, for instance, change the
// gravity alone. A new tile size is first used by the next MergeStatics.
void Physics::Configure(const PhysicsSetup& in) {
  if (stepping_) {
    log::Error("Physics: the world cannot be configured while it steps");
    return;
  }
  PhysicsSetup s = setup_;
  auto bad = [](const char* what, const char* rule) {
    log::Error("Physics: {} must be {}; kept the old value", what, rule);
  };
  if (Finite(in.gravity))
    s.gravity = in.gravity;
  else
    bad("gravity", "finite");
  if (std::isfinite(in.staticTileSize) && in.staticTileSize >= 1)
    s.staticTileSize = in.staticTileSize;
  else
    bad("the static tile size", "finite and at least 1 m");
  s.mergeStaticsOnSceneLoad = in.mergeStaticsOnSceneLoad;
  if (in.mergedMoveChecksPerStep >= 1)
    s.mergedMoveChecksPerStep = in.mergedMoveChecksPerStep;
  else
    bad("the merged move checks per step", "at least 1");
  if (in.solverIterations >= 1 && in.solverIterations <= 100)
    s.solverIterations = in.solverIterations;
  else
    bad("the solver iterations", "within 1..100");
  if (std::isfinite(in.contactEnterDistance) && in.contactEnterDistance >= 0)
    s.contactEnterDistance = in.contactEnterDistance;
  else
    bad("the contact enter distance", "finite and 0 or more");
  setup_ = s;
  btDiscreteDynamicsWorld& w = parts_->world;
  w.setGravity(ToBt(s.gravity));
  // Bullet only tells awake bodies; sleeping ones get it too.
  for (PhysObject* o : bodies_)
    if (o->body->UseGravity()) o->rb()->setGravity(ToBt(s.gravity));
  w.getSolverInfo().m_numIterations = s.solverIterations;
}

btDiscreteDynamicsWorld& Physics::World() { return parts_->world; }

// Bullet stores the bare pointer and does not take ownership, so the caller must keep the action
// alive until RemoveAction. Returns false for null or during the step, which walks the action
// list.
bool Physics::AddAction(btActionInterface* action) {
  if (!action) return false;
  if (stepping_) {
    log::Error("Physics: an action cannot be added while the world steps; add it outside the step");
    return false;
  }
  parts_->world.addAction(action);
  return true;
}

void Physics::RemoveAction(btActionInterface* action) {
  if (!action) return;
  if (stepping_) {
    log::Error("Physics: an action cannot be removed while the world steps; remove it outside the step");
    return;
  }
  parts_->world.removeAction(action);
}

// --- the step -----------------------------------------------------------------------------------

void Physics::Step() {
  ++stepIndex_;
  inStep_ = true;
  tracker_->ClearQueue();
  FlushPending();
  // Merges once for each change of the load count; the count is stored first.
  if (setup_.mergeStaticsOnSceneLoad && engine_.SceneLoadCount() != mergedAtLoad_) {
    mergedAtLoad_ = engine_.SceneLoadCount();
    MergeStatics();
  }
  PollHandMoves();
  for (PhysObject* o : bodies_) {
    const btRigidBody* rb = o->rb();
    const bool awake = rb->isActive();
    // The solver changes velocities on impact, so the speeds before the step have to be saved now.
    // Sleeping bodies count as standing still.
    o->prevLinear = awake ? rb->getLinearVelocity() : btVector3(0, 0, 0);
    o->prevAngular = awake ? rb->getAngularVelocity() : btVector3(0, 0, 0);
  }
  const btScalar dt = engine_.GetTime().FixedStep();
  stepping_ = true;
  // Zero substeps makes Bullet advance by exactly dt in a single step, without saving up time or
  // interpolating.
  parts_->world.stepSimulation(dt, 0);
  stepping_ = false;
  FlushPending();
  WriteBack();
  tracker_->FindTriggerEvents(stepIndex_);
  tracker_->FindCollisionEvents(parts_->dispatcher, setup_.contactEnterDistance, stepIndex_);
  inStep_ = false;
  // Both step flags are down by now, so code run from here may call Configure, AddAction or
  // RemoveAction without being refused.
  tracker_->Dispatch(engine_);
}

void Physics::PollHandMoves() {
  // The polls only collect colliders that need rebuilding. Detaching and attaching wait until the
  // loops are done, as they may change the lists being walked.
  std::vector<Collider*> redo;
  for (PhysObject* o : bodies_) PollBody(*o, redo);
  for (PollEntry& p : statics_)
    if (p.transform->Version() != p.version) PollStatic(p, redo);
  PollMerged(redo);
  // Rebuilt in place: moved into or out of a body, scaled, or moved out of its tile.
  for (Collider* c : redo)
    if (c->link_ && c->wantsWorld_) {
      // A collider can be listed twice, for its body's new scale and again by PollAttached, so its
      // link is read afresh each time.
      DetachCollider(*c);
      AttachCollider(*c);
    }
}

void Physics::PollBody(PhysObject& o, std::vector<Collider*>& redo) {
  const Transform& t = *o.transform;
  if (t.Version() != o.version) {
    o.version = t.Version();
    // Re-parenting can change the depth. Sorting waits for WriteBack, since bodies_ is being
    // walked right now.
    const int d = Depth(o.body->Owner());
    if (d != o.depth) {
      o.depth = d;
      bodiesUnsorted_ = true;
    }
    const Vec3 s = t.LossyScale();
    if (s != o.scale) {
      o.scale = s;
      for (ColliderLink* l : o.children) redo.push_back(l->collider);
      for (ColliderLink* l : o.triggers) redo.push_back(l->collider);
    }
    const btTransform w = BodyWorld(*o.body, o.com);
    btRigidBody* rb = o.rb();
    // The version also changes when the pose does not, as after scaling alone; such a body is
    // neither moved nor woken.
    if (!(w == rb->getWorldTransform())) {
      // A dynamic body teleports and keeps its velocity; a kinematic one gets the velocity of
      // the move from Bullet.
      rb->setWorldTransform(w);
      // Bullet gets a kinematic body's velocity from the gap between its interpolation and world
      // transforms, so the old pose must stay there. A move of 0.1 m in a 0.02 s step gives 5 m/s.
      // For a dynamic body the gap is closed.
      if (!o.kinematic) rb->setInterpolationWorldTransform(w);
      rb->activate(true);
      parts_->world.updateSingleAabb(rb);
      o.moved = Stamp();
      // Triggers are collision objects of their own, not compound children, so they have to be
      // carried along.
      for (ColliderLink* l : o.triggers) {
        PhysObject* h = l->host;
        h->co->setWorldTransform(w * l->local);
        parts_->world.updateSingleAabb(h->co.get());
        h->moved = Stamp();
      }
    }
  }
  for (ColliderLink* l : o.offObject)
    if (l->transform->Version() != l->version) PollAttached(o, *l, redo);
}

// Shifts the collider in place when only its pose within the body changed. Another body, another
// scale or a pose that LocalPose cannot give sends it to the rebuild list instead.
void Physics::PollAttached(PhysObject& body, ColliderLink& l, std::vector<Collider*>& redo) {
  l.version = l.transform->Version();
  Collider& c = *l.collider;
  btTransform local;
  if (BodyFor(c) != body.body || AbsScale(*l.transform) != l.scale ||
      !LocalPose(*body.body, body.com, body.scale, c, local)) {
    redo.push_back(&c);
    return;
  }
  // When the whole body moved, the collider's version differs but its place within the body does
  // not.
  if (local == l.local) return;
  l.local = local;
  if (l.trigger) {
    PhysObject* h = l.host;
    h->co->setWorldTransform(body.co->getWorldTransform() * local);
    parts_->world.updateSingleAabb(h->co.get());
    h->moved = Stamp();
  } else {
    // The last argument makes the compound refit its local box, which the broadphase update on the
    // next line needs.
    body.compound->updateChildTransform(l.child, local, true);
    parts_->world.updateSingleAabb(body.co.get());
    body.rb()->activate(true);
  }
  body.moved = Stamp();
}

// The version is stored before any return, so one change is handled once. A collider now under a
// body, or scaled, is rebuilt; otherwise its object is just moved.
void Physics::PollStatic(PollEntry& p, std::vector<Collider*>& redo) {
  p.version = p.transform->Version();
  ColliderLink& l = *p.link;
  l.version = p.version;
  Collider& c = *l.collider;
  if (BodyFor(c) || AbsScale(*l.transform) != l.scale) {
    redo.push_back(&c);
    return;
  }
  const btTransform w = ColliderWorld(c);
  btCollisionObject* co = l.host->co.get();
  if (w == co->getWorldTransform()) return;
  co->setWorldTransform(w);
  parts_->world.updateSingleAabb(co);
  l.host->moved = Stamp();
}

void Physics::SortBodies() {
  // The stable sort keeps bodies of equal depth in their earlier order.
  std::stable_sort(bodies_.begin(), bodies_.end(), [](const PhysObject* a, const PhysObject* b) { return a->depth < b->depth; });
  bodiesUnsorted_ = false;
}

void Physics::WriteBack() {
  if (bodiesUnsorted_) SortBodies();
  btDiscreteDynamicsWorld& world = parts_->world;
  // Parents first: a child body's write must come after its parent moved it.
  for (PhysObject* o : bodies_) {
    // A kinematic body's transform is the input, so nothing is written to it.
    if (o->kinematic) continue;
    btRigidBody* rb = o->rb();
    const bool awake = rb->isActive();
    // A body that falls asleep is written one last time: awake at step 7 and asleep at step 8, it
    // is written at 8 and skipped from 9 until it wakes.
    if (!awake && !o->awakeAtWrite) continue;  // asleep since its last write
    o->awakeAtWrite = awake;
    const btTransform& w = rb->getWorldTransform();
    const Quat r = ToQuat(w.getRotation());
    // Bullet's transform sits at the centre of mass, so the scaled and turned offset is taken off
    // to get the origin. With offset y 0.5, scale 2, no rotation and the centre at y 3, the origin
    // is at y 2.
    const Vec3 p = ToVec(w.getOrigin()) - Rotate(r, o->com * o->scale);
    Transform& t = o->body->GetTransform();
    t.SetPose(p, r);
    // Read after SetPose, so the next PollBody does not take this write for a hand move.
    o->version = t.Version();
    o->moved = stepIndex_;
    for (ColliderLink* l : o->triggers) {
      PhysObject* h = l->host;
      h->co->setWorldTransform(w * l->local);
      world.updateSingleAabb(h->co.get());
      h->moved = stepIndex_;
    }
    // The write above moved these transforms too; taking their new versions keeps PollAttached
    // from looking at them for nothing.
    for (ColliderLink* l : o->offObject) l->version = l->transform->Version();
    // Bullet's box covers the predicted move; make sure it holds the real one (line casts and
    // trigger pairs rely on it).
    btVector3 mn, mx;
    rb->getCollisionShape()->getAabb(w, mn, mx);
    const btBroadphaseProxy* h = rb->getBroadphaseHandle();
    if (!Contains(h->m_aabbMin, h->m_aabbMax, mn, mx)) world.updateSingleAabb(rb);
  }
}

// --- counters -----------------------------------------------------------------------------------

PhysicsStats Physics::Stats() const {
  PhysicsStats s;
  for (const PhysObject* o : bodies_) {
    if (o->kinematic) {
      ++s.kinematicBodies;
    } else {
      ++s.dynamicBodies;
      // Counts dynamic bodies only; an active kinematic body is left out.
      if (o->rb()->isActive()) ++s.awakeBodies;
    }
  }
  // This list also holds triggers without a body, which are counted under triggers instead.
  for (const PollEntry& p : statics_)
    if (!p.link->trigger) ++s.staticColliders;
  s.mergedColliders = merged_.size();
  s.tiles = tiles_.size();
  s.triggers = triggerCount_;
  s.collisionObjects = size_t(parts_->world.getNumCollisionObjects());
  s.touchingPairs = tracker_->TouchingPairs();
  s.triggerOverlaps = tracker_->TriggerOverlaps();
  // Pairs of overlapping boxes, including those NearCallback turns away.
  s.broadphasePairs = size_t(const_cast<btDbvtBroadphase&>(parts_->broadphase).getOverlappingPairCache()->getNumOverlappingPairs());
  s.steps = stepIndex_;
  return s;
}

}  // namespace engine
