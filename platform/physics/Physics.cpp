/*
 * Keeps a Bullet world in step with the engine's scene objects and turns its contacts into
 * component events. Step applies waiting changes, reads transforms moved by hand, steps Bullet,
 * writes poses back, finds trigger and collision events and dispatches them last. A collider in
 * the world has a ColliderLink, hosted by a PhysObject that is a body, a static, a trigger or a
 * merged tile. Transform versions separate hand moves from the step's own writes. While stepping_
 * is set, component changes wait in pending_ and are reconciled afterwards. Events carry link ids,
 * so one meant for a rebuilt collider is dropped.
 */
#include "platform/physics/Physics.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Overlap.h"
#include "platform/physics/PhysicsDetail.h"
#include "platform/physics/RigidBody.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace engine {

using namespace physics_detail;

namespace physics_detail {

// Hears every pair the broadphase makes or drops; keeps those with a trigger in them.
class PairTracker final : public btOverlappingPairCallback {
 public:
  explicit PairTracker(Physics& p) : p_(p) {}
  // The pair itself lives in Bullet's pair cache, which calls this as a listener, so there is no
  // pair to return.
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
    p_.PairAdded(a, b);
    return nullptr;
  }
  void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher*) override {
    p_.PairRemoved(a, b);
    return nullptr;
  }
  // The pair cache removes such pairs one by one through removeOverlappingPair.
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}

 private:
  Physics& p_;
};

}  // namespace physics_detail

namespace {

// Relies on AddToWorld having set the user pointer. An object without one gives null, which the
// callers pass over.
PhysObject* ObjOf(const btCollisionObject* co) { return co ? static_cast<PhysObject*>(co->getUserPointer()) : nullptr; }
PhysObject* ObjOf(const btBroadphaseProxy* p) { return ObjOf(static_cast<const btCollisionObject*>(p->m_clientObject)); }

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Replaces Bullet's default product: 0.6 against 0.2 gives 0.4 here instead of 0.12.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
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
  // A trigger has no contact response and fails here at once. For the rest, each side's group must
  // be in the other's mask.
  const bool wanted = a->hasContactResponse() && b->hasContactResponse() &&
                      (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
                      (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
  if (!wanted) {
    if (pair.m_algorithm) {
      // The algorithm sits in the dispatcher's pool, so its destructor is called by hand before
      // the memory goes back. Destroying it releases its manifold, and with that the contact
      // points. The null pointer lets the default callback make a new algorithm should the pair be
      // wanted again.
      pair.m_algorithm->~btCollisionAlgorithm();
      dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
      pair.m_algorithm = nullptr;
    }
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// A root object has depth 0, its child 1. WriteBack uses the order to write parents before
// children.
int Depth(const SceneObject* o) {
  int d = 0;
  for (o = o->Parent(); o; o = o->Parent()) ++d;
  return d;
}

Vec3 AbsScale(const Transform& t) { return glm::abs(t.LossyScale()); }

// The centre-of-mass frame of a body whose object stands at its transform.
btTransform BodyWorld(const RigidBody& b, Vec3 com) {
  const Transform& t = b.GetTransform();
  return btTransform(ToBt(t.Rotation()), ToBt(t.TransformPoint(com)));
}

btTransform ColliderWorld(const Collider& c) {
  const Transform& t = c.GetTransform();
  return btTransform(ToBt(t.Rotation()), ToBt(t.TransformPoint(c.Center())));
}

// The pose of a collider in its body's centre-of-mass frame, from the local poses between the
// two objects (exact: an unchanged hierarchy gives the same numbers again). False when the
// collider's object is not under the body's.
bool LocalPose(const RigidBody& b, Vec3 com, Vec3 bodyScale, const Collider& c, btTransform& out) {
  const SceneObject* top = b.Owner();
  std::vector<const SceneObject*> chain;
  // Collects the objects from the collider up to, but not including, the body's object. Passing
  // the root without meeting it means the collider lies elsewhere.
  for (const SceneObject* o = c.Owner(); o != top; o = o->Parent()) {
    if (!o) return false;
    chain.push_back(o);
  }
  Mat4 m(1.0f);
  Quat r = Identity();
  // Runs from the body's side down to the collider, so parents are multiplied in before their
  // children. The chain is empty for a collider on the body's own object, which leaves just its
  // centre.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Transform& t = (*it)->GetTransform();
    m = m * TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    r = r * t.LocalRotation();
  }
  const Vec3 p = Vec3(m * Vec4(c.Center(), 1.0f));
  // The body's own scale is applied last, to the offset from the centre of mass. With scale 2,
  // centre of mass (0, 1, 0) and a collider at (0, 3, 0), the child sits at (0, 4, 0).
  out = btTransform(ToBt(glm::normalize(r)), ToBt(bodyScale * (p - com)));
  return true;
}

template <typename T>
void Erase(std::vector<T*>& v, T* x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it != v.end()) v.erase(it);
}

// The entry carries the transform and its version, so a scan for moves need not follow the link.
// The link keeps its index, which lets ListRemove work without a search.
void ListAdd(std::vector<PollEntry>& list, ColliderLink& l) {
  l.listIndex = list.size();
  list.push_back(PollEntry{l.transform, l.version, &l});
}

void ListRemove(std::vector<PollEntry>& list, ColliderLink& l) {
  // A link that is not in this list is left alone: its index is out of range or names another
  // link's entry.
  if (l.listIndex >= list.size() || list[l.listIndex].link != &l) return;
  const size_t i = l.listIndex;
  // The last entry fills the gap and is told its new place. When the link is itself the last one
  // this writes its own index, so SIZE_MAX must be set afterwards.
  list[i] = list.back();
  list[i].link->listIndex = i;
  list.pop_back();
  l.listIndex = SIZE_MAX;
}

bool Contains(const btVector3& outerMin, const btVector3& outerMax, const btVector3& mn, const btVector3& mx) {
  return mn.x() >= outerMin.x() && mn.y() >= outerMin.y() && mn.z() >= outerMin.z() && mx.x() <= outerMax.x() &&
         mx.y() <= outerMax.y() && mx.z() <= outerMax.z();
}

bool AabbOverlap(const btVector3& amin, const btVector3& amax, const btVector3& bmin, const btVector3& bmax) {
  return amin.x() <= bmax.x() && amax.x() >= bmin.x() && amin.y() <= bmax.y() && amax.y() >= bmin.y() &&
         amin.z() <= bmax.z() && amax.z() >= bmin.z();
}

// The collider a contact point or ray hit of `o` belongs to (child index for compounds).
ColliderLink* LinkFor(const PhysObject* o, int index) {
  if (!o || o->children.empty()) return nullptr;
  if (o->kind == kBody || o->kind == kTile) {
    // An index outside the list, such as -1 when Bullet names no child, can only be resolved when
    // there is a single child to choose.
    if (index < 0 || index >= int(o->children.size())) return o->children.size() == 1 ? o->children[0] : nullptr;
    return o->children[size_t(index)];
  }
  // Statics and triggers hold one collider, and for a mesh the index counts triangles, so it is
  // ignored.
  return o->children[0];
}

struct LeafCollector : btDbvt::ICollide {
  std::vector<int>* out;
  explicit LeafCollector(std::vector<int>* o) : out(o) {}
  // In the tree of a compound shape the leaf's number is the child index, which matches
  // PhysObject::children.
  void Process(const btDbvtNode* n) override { out->push_back(n->dataAsInt); }
};

// Velocity of a body's material at a point just before the step.
btVector3 VelocityBefore(const PhysObject* o, const btVector3& point) {
  if (!o || o->kind != kBody) return btVector3(0, 0, 0);
  const btRigidBody* rb = o->rb();
  const btVector3 rel = point - rb->getCenterOfMassPosition();
  // Bullet works out a kinematic body's velocity from its move inside the step, so the values
  // saved before the step would be out of date. A dynamic body's present velocity already includes
  // the bounce, so there the saved one is used. Spinning at (0, 0, 2) with the point at (1, 0, 0)
  // from the centre gives (0, 2, 0).
  if (o->kinematic) return rb->getLinearVelocity() + rb->getAngularVelocity().cross(rel);
  return o->prevLinear + o->prevAngular.cross(rel);
}

}  // namespace

// --- life ---------------------------------------------------------------------------------------

Physics::Physics(Engine& engine)
    : engine_(engine),
      parts_(std::make_unique<WorldParts>()),
      tracker_(std::make_unique<physics_detail::PairTracker>(*this)) {
  btDiscreteDynamicsWorld& w = parts_->world;
  w.setGravity(ToBt(setup_.gravity));
  // Bullet now refreshes the boxes of active objects only. Code that moves a static, a trigger or
  // a sleeping body must call updateSingleAabb itself, or the broadphase keeps the old place.
  w.setForceUpdateAllAabbs(false);
  w.getSolverInfo().m_numIterations = setup_.solverIterations;
  parts_->dispatcher.setNearCallback(NearCallback);
  parts_->broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(tracker_.get());
  // Both callbacks are Bullet globals, so they hold for each Bullet world in the process.
  gCalculateCombinedFrictionCallback = &AverageFriction;
  gCalculateCombinedRestitutionCallback = &AverageBounciness;
  engine.AddHook(FramePhase::PhysicsWorld, [this] { Step(); });
}

Physics::~Physics() {
  // Scenes are gone by now; anything left is let go without events.
  parts_->broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(nullptr);
  // Components may outlive this service, so their pointers into it are cleared before the links
  // and objects go.
  for (auto& l : parts_->links)
    if (l->collider) l->collider->link_ = nullptr;
  for (auto& o : objects_) {
    if (o->body) o->body->obj_ = nullptr;
    if (o->co && o->co->getBroadphaseHandle()) {
      if (o->kind == kBody)
        parts_->world.removeRigidBody(o->rb());
      else
        parts_->world.removeCollisionObject(o->co.get());
    }
  }
  // Candidates hold plain pointers to the objects, and the objects use shapes owned by the links,
  // so they are freed in that order, with the world last.
  candidates_.clear();
  objects_.clear();
  parts_->links.clear();
  parts_.reset();
}

Physics& Physics::Of(const Component& c) { return c.Owner()->GetScene()->GetEngine().GetService<Physics>(); }

void Physics::Configure(const PhysicsSetup& in) {
  if (stepping_) {
    log::Error("Physics: the world cannot be configured while it steps");
    return;
  }
  // Starts from the current setup, so a rejected field keeps its old value while the valid ones
  // still take effect.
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

// --- registration -------------------------------------------------------------------------------

void Physics::ColliderWanted(Collider& c) {
  c.physics_ = this;
  // The flag records the wish even when the work has to wait. Reconcile later compares it with the
  // actual state, so switching on and off within one step ends at the last wish.
  c.wantsWorld_ = true;
  if (stepping_)
    Defer(c);
  else if (!c.link_)
    AttachCollider(c);
}

void Physics::ColliderUnwanted(Collider& c) {
  c.wantsWorld_ = false;
  if (stepping_)
    Defer(c);
  else if (c.link_)
    DetachCollider(c);
}

void Physics::ColliderChanged(Collider& c) {
  if (stepping_) {
    // Bullet may be using the shape right now, so it is only marked; Reconcile rebuilds it once
    // the step is over.
    c.shapeDirty_ = true;
    Defer(c);
    return;
  }
  if (c.link_) {
    // Attaching again gives the link a new id, so contacts and overlaps start afresh and may
    // report an enter again.
    DetachCollider(c);
    AttachCollider(c);
  }
}

void Physics::ColliderDestroyed(Collider& c) {
  if (stepping_) log::Error("Physics: a collider on {} was destroyed inside the world step", c.Owner()->Path());
  DetachCollider(c);
}

void Physics::BodyWanted(RigidBody& b) {
  b.physics_ = this;
  b.wantsWorld_ = true;
  if (stepping_)
    Defer(b);
  else if (!b.obj_)
    AddBody(b);
}

void Physics::BodyUnwanted(RigidBody& b) {
  b.wantsWorld_ = false;
  if (stepping_)
    Defer(b);
  else if (b.obj_)
    RemoveBody(b);
}

void Physics::BodyChanged(RigidBody& b) {
  if (stepping_)
    Defer(b);
  else if (b.obj_)
    ApplyBodySettings(*b.obj_, false);
}

void Physics::BodyDestroyed(RigidBody& b) {
  if (stepping_) log::Error("Physics: a body on {} was destroyed inside the world step", b.Owner()->Path());
  if (b.obj_) RemoveBody(b);
}

// Held as a Ref, so a component destroyed before the flush reads as null and is skipped. The same
// component may be queued more than once; Reconcile finds little left to do the second time.
void Physics::Defer(Component& c) { pending_.emplace_back(&c); }

void Physics::FlushPending() {
  if (stepping_ || pending_.empty()) return;
  // The queue is taken over before the loops because RemoveBody defers its orphaned colliders
  // while they run. Those wait for the next flush.
  std::vector<Ref<Component>> list = std::move(pending_);
  pending_.clear();
  // Bodies first, so that colliders find the body they belong to.
  for (auto& r : list)
    if (auto* b = dynamic_cast<RigidBody*>(r.Get())) Reconcile(*b);
  for (auto& r : list)
    if (auto* c = dynamic_cast<Collider*>(r.Get())) Reconcile(*c);
}

void Physics::Reconcile(Collider& c) {
  if (!c.wantsWorld_) {
    if (c.link_) DetachCollider(c);
    c.shapeDirty_ = false;
    return;
  }
  // A clean shape still has to move when the nearest body above the collider is no longer the one
  // it is attached to.
  if (c.link_ && (c.shapeDirty_ || BodyFor(c) != c.AttachedBody())) DetachCollider(c);
  if (!c.link_) AttachCollider(c);
  c.shapeDirty_ = false;
}

void Physics::Reconcile(RigidBody& b) {
  if (!b.wantsWorld_) {
    if (b.obj_) RemoveBody(b);
  } else if (!b.obj_) {
    AddBody(b);
  } else {
    ApplyBodySettings(*b.obj_, false);
  }
}

RigidBody* Physics::BodyFor(const Collider& c) const {
  // The search starts at the collider's own object and goes up, so the nearest body wins. Bodies
  // not in the world have no obj_ and are passed over, which is why AddBody sets obj_ before it
  // gathers colliders and RemoveBody clears it before the orphans are attached again.
  for (const SceneObject* o = c.Owner(); o; o = o->Parent())
    for (auto& comp : o->Components())
      if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->obj_) return rb;
  return nullptr;
}

PhysObject& Physics::NewObject(int kind) {
  auto o = std::make_unique<PhysObject>();
  o->kind = kind;
  o->id = NextId();
  // The slot is the position in objects_, kept current by FreeObject. The object's address stays
  // the same when the vector grows, so plain pointers to it remain valid until it is freed.
  o->slot = objects_.size();
  o->moved = Stamp();
  PhysObject& r = *o;
  objects_.push_back(std::move(o));
  return r;
}

void Physics::AddToWorld(PhysObject& o) {
  // Adding to the world makes broadphase pairs at once, and PairAdded finds the PhysObject through
  // this pointer, so it must be set first. The kind, group and mask must be in place by then too.
  o.co->setUserPointer(&o);
  if (o.kind == kBody)
    parts_->world.addRigidBody(o.rb(), o.group, o.mask);
  else
    parts_->world.addCollisionObject(o.co.get(), o.group, o.mask);
  o.moved = Stamp();
}

void Physics::FreeObject(PhysObject& o) {
  // Leaves the world while it is still whole, because Bullet reports the lost pairs through its
  // user pointer. Then the candidates that point at it are dropped, and only then is it destroyed.
  if (o.co && o.co->getBroadphaseHandle()) {
    if (o.kind == kBody)
      parts_->world.removeRigidBody(o.rb());
    else
      parts_->world.removeCollisionObject(o.co.get());
  }
  PurgeObject(o);
  const size_t s = o.slot;
  // The last object fills the gap and learns its new slot. The reference o is dead after pop_back.
  std::swap(objects_[s], objects_.back());
  objects_[s]->slot = s;
  objects_.pop_back();  // frees o
}

void Physics::AddToCompound(PhysObject& host, ColliderLink& link) {
  host.compound->addChildShape(link.local, link.shape.get());
  link.host = &host;
  // Must equal the child's index in the compound: contacts, rays and the tile's tree all report
  // that index, and children is looked up with it.
  link.child = int(host.children.size());
  host.children.push_back(&link);
}

void Physics::RemoveFromCompound(ColliderLink& link) {
  PhysObject& h = *link.host;
  const int i = link.child;
  const int last = int(h.children.size()) - 1;
  h.compound->removeChildShapeByIndex(i);  // moves the last child into slot i
  // Repeats Bullet's move in our own list, so that both keep the same order. Removing child 1 of 4
  // puts child 3 in place 1.
  if (i != last) {
    h.children[size_t(i)] = h.children[size_t(last)];
    h.children[size_t(i)]->child = i;
  }
  h.children.pop_back();
  h.compound->recalculateLocalAabb();
  link.host = nullptr;
  link.child = -1;
}

void Physics::AttachCollider(Collider& c) {
  c.shapeDirty_ = false;
  RigidBody* body = BodyFor(c);
  PhysObject* bo = body ? body->obj_ : nullptr;
  ShapeRequest req;
  // The shape is built at this scale, which is also kept in the link, so a later poll can tell
  // that a rebuild is due.
  req.scale = AbsScale(c.GetTransform());
  req.convex = bo != nullptr || c.isTrigger_;
  req.trigger = c.isTrigger_;
  req.where = c.Owner()->Path();
  std::unique_ptr<btCollisionShape> shape = c.BuildShape(req);
  if (!shape) return;  // reported by the builder; stays out until it changes

  auto owned = std::make_unique<ColliderLink>();
  ColliderLink& link = *owned;
  link.slot = parts_->links.size();
  parts_->links.push_back(std::move(owned));
  link.collider = &c;
  link.ref = Ref<Collider>(&c);
  link.id = NextId();
  link.shape = std::move(shape);
  link.transform = &c.GetTransform();
  // Taken now, so the next poll reacts only to moves made after this point.
  link.version = link.transform->Version();
  link.scale = req.scale;
  link.trigger = c.isTrigger_;
  c.link_ = &link;
  c.physics_ = this;
  btDiscreteDynamicsWorld& world = parts_->world;

  if (c.isTrigger_) {
    // A trigger gets an object of its own even on a body: as a compound child it would push things
    // and count towards the mass. It is flagged static because it is moved along with the body by
    // PollBody and WriteBack, not by Bullet.
    PhysObject& o = NewObject(kTrigger);
    o.co = std::make_unique<btCollisionObject>();
    o.co->setCollisionShape(link.shape.get());
    o.co->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    o.co->forceActivationState(ISLAND_SLEEPING);  // we keep its box up to date ourselves
    o.children.push_back(&link);
    link.host = &o;
    if (bo) {
      o.follows = bo;
      o.group = kGroupBodyTrigger;
      o.mask = kMaskBodyTrigger;
      LocalPose(*body, bo->com, bo->scale, c, link.local);
      o.co->setWorldTransform(bo->co->getWorldTransform() * link.local);
      bo->triggers.push_back(&link);
      // A collider on a child object can be moved apart from its body, so it is polled on its own.
      // One on the body's object shares the body's transform and needs no second check.
      if (c.Owner() != body->Owner()) bo->offObject.push_back(&link);
    } else {
      o.group = kGroupStaticTrigger;
      o.mask = kMaskStaticTrigger;
      o.co->setWorldTransform(ColliderWorld(c));
      ListAdd(statics_, link);
    }
    ++triggerCount_;
    AddToWorld(o);
    return;
  }

  // A solid collider joins the body's compound. That changes mass, inertia and box, and the body
  // is woken because what it rests on may have changed.
  if (bo) {
    LocalPose(*body, bo->com, bo->scale, c, link.local);
    AddToCompound(*bo, link);
    if (c.Owner() != body->Owner()) bo->offObject.push_back(&link);
    UpdateBodyMass(*bo);
    world.updateSingleAabb(bo->co.get());
    bo->rb()->activate(true);
    bo->moved = Stamp();
    return;
  }

  PhysObject& o = NewObject(kStatic);
  o.co = std::make_unique<btCollisionObject>();
  o.co->setCollisionShape(link.shape.get());
  o.co->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  o.co->forceActivationState(ISLAND_SLEEPING);  // static: its box is updated only when moved
  o.co->setFriction(c.material_.friction);
  o.co->setRestitution(c.material_.bounciness);
  o.co->setWorldTransform(ColliderWorld(c));
  o.children.push_back(&link);
  o.group = kGroupStatic;
  o.mask = kMaskStatic;
  link.host = &o;
  ListAdd(statics_, link);
  AddToWorld(o);
}

void Physics::DetachCollider(Collider& c) {
  ColliderLink* link = c.link_;
  if (!link) return;
  // Overlaps and contacts are forgotten without leave events, while the link's id still names
  // them.
  PurgeCollider(link->id);
  PhysObject* h = link->host;
  btDiscreteDynamicsWorld& world = parts_->world;
  switch (h->kind) {
    case kTrigger:
      if (h->follows) {
        Erase(h->follows->triggers, link);
        Erase(h->follows->offObject, link);
      } else {
        ListRemove(statics_, *link);
      }
      --triggerCount_;
      h->children.clear();
      FreeObject(*h);
      break;
    case kStatic:
      ListRemove(statics_, *link);
      h->children.clear();
      FreeObject(*h);
      break;
    case kBody:
      Erase(h->offObject, link);
      RemoveFromCompound(*link);
      UpdateBodyMass(*h);
      world.updateSingleAabb(h->co.get());
      h->rb()->activate(true);
      h->moved = Stamp();
      break;
    case kTile:
      ListRemove(merged_, *link);
      RemoveFromCompound(*link);
      // The last collider takes the tile with it. Its key must leave the map as well, or the next
      // merge would find a freed object under it.
      if (h->children.empty()) {
        for (auto it = parts_->tiles.begin(); it != parts_->tiles.end(); ++it)
          if (it->second == h) {
            parts_->tiles.erase(it);
            break;
          }
        Erase(tiles_, h);
        FreeObject(*h);
      } else {
        world.updateSingleAabb(h->co.get());
        h->moved = Stamp();
      }
      break;
  }
  // The link owns the shape and must therefore go last.
  c.link_ = nullptr;
  // The shape is out of every compound and object now.
  auto& links = parts_->links;
  const size_t s = link->slot;
  std::swap(links[s], links.back());
  links[s]->slot = s;
  links.pop_back();
}

void Physics::AddBody(RigidBody& b) {
  PhysObject& o = NewObject(kBody);
  o.body = &b;
  b.obj_ = &o;
  b.physics_ = this;
  o.compound = std::make_unique<btCompoundShape>(true, 0);
  o.transform = &b.GetTransform();
  o.version = o.transform->Version();
  o.scale = o.transform->LossyScale();
  o.depth = Depth(b.Owner());
  o.com = b.setup_.centerOfMass;
  const btScalar mass = b.setup_.mass;
  // There is no motion state: poses are set on the body directly and read back by WriteBack. The
  // inertia is that of a unit cube, mass / 6, so 3 kg gives 0.5 about each axis.
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, o.compound.get(), btVector3(1, 1, 1) * (mass / 6));
  o.co = std::make_unique<btRigidBody>(info);
  const btTransform w = BodyWorld(b, o.com);
  o.rb()->setWorldTransform(w);
  o.rb()->setInterpolationWorldTransform(w);
  // Sets the group and mask that AddToWorld needs, so it has to come first.
  ApplyBodySettings(o, true);
  AddToWorld(o);
  bodies_.push_back(&o);
  bodiesUnsorted_ = true;
  // The colliders below it that are in the world move over to it.
  for (Collider* c : b.Owner()->GetAllInChildren<Collider>())
    if (c->link_ && c->AttachedBody() != &b && BodyFor(*c) == &b) {
      DetachCollider(*c);
      AttachCollider(*c);
    }
}

void Physics::RemoveBody(RigidBody& b) {
  PhysObject& o = *b.obj_;
  // A copy, because DetachCollider takes links out of o.children and o.triggers while the loop
  // runs.
  std::vector<ColliderLink*> links = o.children;
  links.insert(links.end(), o.triggers.begin(), o.triggers.end());
  std::vector<Collider*> orphans;
  for (ColliderLink* l : links) {
    Collider* c = l->collider;
    DetachCollider(*c);
    if (c->wantsWorld_) orphans.push_back(c);
  }
  Erase(bodies_, &o);
  b.obj_ = nullptr;
  FreeObject(o);
  // Colliders that stay become static (or join a body higher up) at the next step or query;
  // when their own object is going away they are switched off before that.
  for (Collider* c : orphans) Defer(*c);
}

void Physics::UpdateBodyMass(PhysObject& o) {
  const RigidBody& b = *o.body;
  btRigidBody* rb = o.rb();
  const btScalar mass = o.kinematic ? btScalar(0) : b.setup_.mass;
  btVector3 inertia(0, 0, 0);
  if (!o.kinematic) {
    // Bullet takes a compound's inertia from the box around its children, which cannot be done
    // with no children.
    if (o.compound->getNumChildShapes() > 0)
      o.compound->calculateLocalInertia(mass, inertia);
    else
      inertia = btVector3(1, 1, 1) * (mass / 6);  // a unit cube
  }
  rb->setMassProps(mass, inertia);
  // A zero mass marks a body static in Bullet; a kinematic body is not scenery.
  int flags = rb->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
  if (o.kinematic)
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  else
    flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
  rb->setCollisionFlags(flags);
  rb->updateInertiaTensor();
  // A body's colliders share the surface of the first one.
  const PhysicsMaterial m = o.children.empty() ? PhysicsMaterial{} : o.children[0]->collider->material_;
  rb->setFriction(m.friction);
  rb->setRestitution(m.bounciness);
}

void Physics::ApplyBodySettings(PhysObject& o, bool fresh) {
  RigidBody& b = *o.body;
  const RigidBodySetup& s = b.setup_;
  btRigidBody* rb = o.rb();
  btDiscreteDynamicsWorld& world = parts_->world;
  const bool wasKinematic = o.kinematic;
  o.kinematic = s.isKinematic;

  // The body frame sits at the centre of mass, so a new centre moves that frame and shifts the
  // children's poses the other way, while the object itself stays put.
  if (s.centerOfMass != o.com) {
    o.com = s.centerOfMass;
    const btTransform w = BodyWorld(b, o.com);
    rb->setWorldTransform(w);
    rb->setInterpolationWorldTransform(w);
    // The flag false leaves the compound's box alone for each child; it is worked out once after
    // the loop.
    for (ColliderLink* l : o.children)
      if (LocalPose(b, o.com, o.scale, *l->collider, l->local)) o.compound->updateChildTransform(l->child, l->local, false);
    o.compound->recalculateLocalAabb();
    for (ColliderLink* l : o.triggers) LocalPose(b, o.com, o.scale, *l->collider, l->local);
    o.version = o.transform->Version();
  }
  UpdateBodyMass(o);
  // Bullet scales velocity by (1 - damping)^dt, so this yields exp(-drag * dt) for whatever step
  // length. A drag of 0.5 becomes a damping of about 0.393 and leaves about 61 % of the speed
  // after one second.
  rb->setDamping(btScalar(1) - std::exp(-s.drag), btScalar(1) - std::exp(-s.angularDrag));
  // Without the flag, adding the body to the world would replace its zero gravity with the
  // world's.
  int flags = rb->getFlags();
  flags = s.useGravity ? (flags & ~BT_DISABLE_WORLD_GRAVITY) : (flags | BT_DISABLE_WORLD_GRAVITY);
  rb->setFlags(flags);
  rb->setGravity(s.useGravity ? world.getGravity() : btVector3(0, 0, 0));
  const Freeze f = s.constraints;
  rb->setLinearFactor(btVector3(Has(f, Freeze::PositionX) ? 0 : 1, Has(f, Freeze::PositionY) ? 0 : 1,
                                Has(f, Freeze::PositionZ) ? 0 : 1));
  rb->setAngularFactor(btVector3(Has(f, Freeze::RotationX) ? 0 : 1, Has(f, Freeze::RotationY) ? 0 : 1,
                                 Has(f, Freeze::RotationZ) ? 0 : 1));
  rb->setSleepingThresholds(s.sleepSpeed, s.sleepAngularSpeed);
  // The force call is needed because Bullet's plain setter refuses to leave DISABLE_DEACTIVATION.
  if (!s.canSleep)
    rb->forceActivationState(DISABLE_DEACTIVATION);
  else if (rb->getActivationState() == DISABLE_DEACTIVATION)
    rb->forceActivationState(ACTIVE_TAG);

  if (fresh || wasKinematic != o.kinematic) {
    // Switching over starts at rest, where it stands.
    const btVector3 zero(0, 0, 0);
    rb->setLinearVelocity(zero);
    rb->setAngularVelocity(zero);
    rb->setInterpolationLinearVelocity(zero);
    rb->setInterpolationAngularVelocity(zero);
    rb->clearForces();
    rb->setInterpolationWorldTransform(rb->getWorldTransform());
    rb->activate(true);
    o.awakeAtWrite = false;
  }
  const int group = o.kinematic ? kGroupKinematic : kGroupDynamic;
  const int mask = o.kinematic ? kMaskKinematic : kMaskDynamic;
  if (group != o.group || mask != o.mask) {
    o.group = group;
    o.mask = mask;
    if (rb->getBroadphaseHandle()) {
      // Taken out and put back so the broadphase pairs it with what it meets now. Trigger pairs
      // come back within the same step, so overlaps carry on without events.
      world.removeRigidBody(rb);
      world.addRigidBody(rb, group, mask);
    }
  }
  o.moved = Stamp();
}

// --- merging static scenery ---------------------------------------------------------------------

void Physics::MergeStatics() {
  if (stepping_) {
    log::Error("Physics: static colliders cannot be merged while the world steps");
    return;
  }
  FlushPending();
  std::map<TileKey, std::vector<ColliderLink*>> groups;
  const float tile = setup_.staticTileSize;
  std::vector<ColliderLink*> candidates;
  for (const PollEntry& p : statics_) candidates.push_back(p.link);
  for (ColliderLink* l : candidates) {
    // A collider once moved by hand stays out of the tiles, so it is not merged and taken out
    // again over and over.
    if (l->trigger || l->host->kind != kStatic || l->collider->movedByHand_) continue;
    if (!l->shape->isConvex()) continue;  // triangle meshes keep their own tree
    btVector3 mn, mx;
    l->host->co->getCollisionShape()->getAabb(l->host->co->getWorldTransform(), mn, mx);
    const btVector3 c = (mn + mx) * btScalar(0.5);
    TileKey key;
    // The cell is found with floor, not by cutting off the fraction: with a 10 m tile, x = -3
    // falls in cell -1 and x = 3 in cell 0, where truncation would put both in 0.
    key.x = int(std::floor(c.x() / tile));
    key.y = int(std::floor(c.y() / tile));
    key.z = int(std::floor(c.z() / tile));
    // A tile is one collision object with one friction and one restitution, so only colliders with
    // an equal surface can share it.
    key.friction = l->collider->material_.friction;
    key.bounciness = l->collider->material_.bounciness;
    groups[key].push_back(l);
  }
  btDiscreteDynamicsWorld& world = parts_->world;
  for (auto& [key, links] : groups) {
    auto existing = parts_->tiles.find(key);
    if (links.size() < 2 && existing == parts_->tiles.end()) continue;  // a lone collider gains nothing
    PhysObject* t = existing != parts_->tiles.end() ? existing->second : nullptr;
    const bool fresh = t == nullptr;
    if (fresh) {
      t = &NewObject(kTile);
      t->compound = std::make_unique<btCompoundShape>(true, int(links.size()));
      t->co = std::make_unique<btCollisionObject>();
      t->co->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      t->co->forceActivationState(ISLAND_SLEEPING);
      t->co->setFriction(key.friction);
      t->co->setRestitution(key.bounciness);
      t->group = kGroupStatic;
      t->mask = kMaskStatic;
      parts_->tiles[key] = t;
      tiles_.push_back(t);
    }
    for (ColliderLink* l : links) {
      PhysObject* old = l->host;
      // A link has a single listIndex, so it must leave statics_ before it joins merged_.
      ListRemove(statics_, *l);
      // The tile stands at the world origin without rotation, so a collider's world pose serves as
      // its child pose. It must be copied before the old object is freed.
      l->local = old->co->getWorldTransform();
      old->children.clear();
      FreeObject(*old);
      AddToCompound(*t, *l);
      ListAdd(merged_, *l);
    }
    if (fresh) {
      // Added to the world only when the children are in, so its box and its broadphase pairs are
      // right from the start.
      t->co->setCollisionShape(t->compound.get());
      AddToWorld(*t);
    } else {
      t->compound->recalculateLocalAabb();
      world.updateSingleAabb(t->co.get());
      t->moved = Stamp();
    }
  }
}

// --- the step -----------------------------------------------------------------------------------

void Physics::Step() {
  ++stepIndex_;
  inStep_ = true;
  events_.clear();
  FlushPending();
  // Merges once for each change of the load count, before the poll and the step, so a new scene is
  // already merged in its first step.
  if (setup_.mergeStaticsOnSceneLoad && engine_.SceneLoadCount() != mergedAtLoad_) {
    mergedAtLoad_ = engine_.SceneLoadCount();
    MergeStatics();
  }
  PollHandMoves();
  for (PhysObject* o : bodies_) {
    const btRigidBody* rb = o->rb();
    const bool awake = rb->isActive();
    // Saved for the relative velocity in collision events, since solving contacts changes it. A
    // sleeping body counts as standing still.
    o->prevLinear = awake ? rb->getLinearVelocity() : btVector3(0, 0, 0);
    o->prevAngular = awake ? rb->getAngularVelocity() : btVector3(0, 0, 0);
  }
  const btScalar dt = engine_.GetTime().FixedStep();
  stepping_ = true;
  // With 0 as the number of substeps Bullet takes one step of exactly dt and does no interpolation
  // of its own.
  parts_->world.stepSimulation(dt, 0);
  // Must be cleared before the flush, which does nothing while it is set. Flushing here lets
  // removed colliders and bodies drop out before poses are written and events are found.
  stepping_ = false;
  FlushPending();
  WriteBack();
  FindTriggerEvents();
  FindCollisionEvents();
  inStep_ = false;
  // Comes last, with stepping_ off, so handlers can add, remove and change components at once
  // instead of through the queue.
  Dispatch();
}

void Physics::PollHandMoves() {
  // Rebuilds wait in this list because detaching and attaching reorders the very lists being
  // scanned.
  std::vector<Collider*> redo;
  for (PhysObject* o : bodies_) PollBody(*o, redo);
  for (PollEntry& p : statics_)
    if (p.transform->Version() != p.version) PollStatic(p, redo);
  const size_t n = merged_.size();
  // Merged scenery rarely moves, so only a share is checked in each step and the cursor carries on
  // next time. With 1000 entries and a budget of 100, a move is noticed within about 10 steps.
  const size_t budget = std::min(n, size_t(setup_.mergedMoveChecksPerStep));
  for (size_t k = 0; k < budget; ++k) {
    if (mergedCursor_ >= n) mergedCursor_ = 0;
    PollEntry& p = merged_[mergedCursor_++];
    if (p.transform->Version() == p.version) continue;
    p.version = p.transform->Version();
    // MergeStatics passes over colliders with this mark, so the collider comes back as a separate
    // static and remains one.
    p.link->collider->movedByHand_ = true;
    redo.push_back(p.link->collider);
  }
  // Rebuilt in place: moved into or out of a body, scaled, or moved out of its tile.
  for (Collider* c : redo)
    if (c->link_ && c->wantsWorld_) {
      DetachCollider(*c);
      AttachCollider(*c);
    }
}

void Physics::PollBody(PhysObject& o, std::vector<Collider*>& redo) {
  const Transform& t = *o.transform;
  // WriteBack stores the version of its own write, so a difference here comes from somewhere else.
  if (t.Version() != o.version) {
    o.version = t.Version();
    const int d = Depth(o.body->Owner());
    if (d != o.depth) {
      o.depth = d;
      bodiesUnsorted_ = true;
    }
    const Vec3 s = t.LossyScale();
    // Shapes have the scale built in and child offsets depend on it, so the body's colliders are
    // rebuilt, triggers included.
    if (s != o.scale) {
      o.scale = s;
      for (ColliderLink* l : o.children) redo.push_back(l->collider);
      for (ColliderLink* l : o.triggers) redo.push_back(l->collider);
    }
    const btTransform w = BodyWorld(*o.body, o.com);
    btRigidBody* rb = o.rb();
    // The version can change without the pose changing; then the body is neither moved nor woken.
    if (!(w == rb->getWorldTransform())) {
      // A dynamic body teleports and keeps its velocity; a kinematic one gets the velocity of
      // the move from Bullet.
      rb->setWorldTransform(w);
      // Bullet gets a kinematic body's velocity from the gap between these two transforms, so
      // setting both would leave it with none.
      if (!o.kinematic) rb->setInterpolationWorldTransform(w);
      rb->activate(true);
      parts_->world.updateSingleAabb(rb);
      o.moved = Stamp();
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

void Physics::PollAttached(PhysObject& body, ColliderLink& l, std::vector<Collider*>& redo) {
  l.version = l.transform->Version();
  Collider& c = *l.collider;
  btTransform local;
  // A new body, a new scale or a broken path to the body calls for a rebuild. Otherwise only the
  // child pose has to change.
  if (BodyFor(c) != body.body || AbsScale(*l.transform) != l.scale ||
      !LocalPose(*body.body, body.com, body.scale, c, local)) {
    redo.push_back(&c);
    return;
  }
  // When the whole body was moved, its children keep their local poses and nothing is left to do.
  if (local == l.local) return;
  l.local = local;
  if (l.trigger) {
    PhysObject* h = l.host;
    h->co->setWorldTransform(body.co->getWorldTransform() * local);
    parts_->world.updateSingleAabb(h->co.get());
    h->moved = Stamp();
  } else {
    // The flag true also refreshes the compound's box, which updateSingleAabb then reads.
    body.compound->updateChildTransform(l.child, local, true);
    parts_->world.updateSingleAabb(body.co.get());
    body.rb()->activate(true);
  }
  body.moved = Stamp();
}

void Physics::PollStatic(PollEntry& p, std::vector<Collider*>& redo) {
  p.version = p.transform->Version();
  ColliderLink& l = *p.link;
  l.version = p.version;
  Collider& c = *l.collider;
  // A body has appeared above the collider, or the scale its shape was built with has changed.
  // Moving the object would not be enough for either.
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
  // Bodies of equal depth keep their order, so the writes run in the same order from step to step.
  std::stable_sort(bodies_.begin(), bodies_.end(), [](const PhysObject* a, const PhysObject* b) { return a->depth < b->depth; });
  bodiesUnsorted_ = false;
}

void Physics::WriteBack() {
  if (bodiesUnsorted_) SortBodies();
  btDiscreteDynamicsWorld& world = parts_->world;
  // Parents first: a child body's write must come after its parent moved it.
  for (PhysObject* o : bodies_) {
    // A kinematic body follows its transform, so writing back would turn the direction around.
    if (o->kinematic) continue;
    btRigidBody* rb = o->rb();
    const bool awake = rb->isActive();
    // A body that fell asleep in this step still gets one last write, so its transform ends at the
    // resting pose. After that it is skipped until it wakes.
    if (!awake && !o->awakeAtWrite) continue;  // asleep since its last write
    o->awakeAtWrite = awake;
    const btTransform& w = rb->getWorldTransform();
    const Quat r = ToQuat(w.getRotation());
    // Goes from the centre of mass back to the object's origin, the reverse of BodyWorld. With
    // centre of mass (0, 1, 0), scale 2 and no rotation, a body frame at height 5 puts the object
    // at height 3.
    const Vec3 p = ToVec(w.getOrigin()) - Rotate(r, o->com * o->scale);
    Transform& t = o->body->GetTransform();
    t.SetPose(p, r);
    o->version = t.Version();
    o->moved = stepIndex_;
    // Trigger objects are not part of the compound, so they are carried along here. Stamping them
    // with this step makes FindTriggerEvents test their pairs again.
    for (ColliderLink* l : o->triggers) {
      PhysObject* h = l->host;
      h->co->setWorldTransform(w * l->local);
      world.updateSingleAabb(h->co.get());
      h->moved = stepIndex_;
    }
    // Takes the versions as they stand after the write, so the next poll looks only at later
    // moves.
    for (ColliderLink* l : o->offObject) l->version = l->transform->Version();
    // Bullet's box covers the predicted move; make sure it holds the real one (line casts and
    // trigger pairs rely on it).
    btVector3 mn, mx;
    rb->getCollisionShape()->getAabb(w, mn, mx);
    const btBroadphaseProxy* h = rb->getBroadphaseHandle();
    if (!Contains(h->m_aabbMin, h->m_aabbMax, mn, mx)) world.updateSingleAabb(rb);
  }
}

// --- triggers -----------------------------------------------------------------------------------

void Physics::PairAdded(btBroadphaseProxy* pa, btBroadphaseProxy* pb) {
  PhysObject* a = ObjOf(pa);
  PhysObject* b = ObjOf(pb);
  if (!a || !b || (a->kind != kTrigger && b->kind != kTrigger)) return;
  const uint64_t key = PairKey(a->id, b->id);
  // A pair that was dropped and made again before the next search, as when ApplyBodySettings takes
  // a body out and puts it back, keeps its overlaps and so causes no leave and enter.
  if (auto it = candidateIndex_.find(key); it != candidateIndex_.end()) {
    it->second->inBroadphase = true;
    return;
  }
  auto c = std::make_unique<Candidate>();
  c->key = key;
  c->a = a;
  c->b = b;
  c->slot = candidates_.size();
  candidateIndex_[key] = c.get();
  candidates_.push_back(std::move(c));
}

void Physics::PairRemoved(btBroadphaseProxy* pa, btBroadphaseProxy* pb) {
  PhysObject* a = ObjOf(pa);
  PhysObject* b = ObjOf(pb);
  if (!a || !b || (a->kind != kTrigger && b->kind != kTrigger)) return;
  // Only marked here, since the pair may come back before the step ends. FindTriggerEvents sends
  // the leave events and removes the candidate.
  if (auto it = candidateIndex_.find(PairKey(a->id, b->id)); it != candidateIndex_.end()) it->second->inBroadphase = false;
}

void Physics::RemoveCandidate(size_t i) {
  // The key is read before the swap. Another candidate then stands at place i, so a loop must look
  // at i again instead of moving on.
  candidateIndex_.erase(candidates_[i]->key);
  std::swap(candidates_[i], candidates_.back());
  candidates_[i]->slot = i;
  candidates_.pop_back();
}

void Physics::FindTriggerEvents() {
  for (size_t i = 0; i < candidates_.size();) {
    Candidate& c = *candidates_[i];
    if (!c.inBroadphase) {
      // Their boxes came apart: every overlap of the pair is over.
      for (const Overlap& ov : c.overlaps) {
        PendingEvent ev;
        ev.kind = PendingEvent::TriggerLeave;
        ev.a = ov.a;
        ev.b = ov.b;
        ev.aId = ov.aId;
        ev.bId = ov.bId;
        events_.push_back(ev);
      }
      RemoveCandidate(i);
      continue;
    }
    // A pair in which neither side moved keeps its last result and costs no shape test.
    if (c.fresh || c.a->moved == stepIndex_ || c.b->moved == stepIndex_) TestCandidate(c);
    ++i;
  }
}

void Physics::TestCandidate(Candidate& c) {
  c.fresh = false;
  // When both are triggers, a plays the trigger and b the other side. One event still serves both,
  // as Dispatch tells each of the two colliders.
  PhysObject* t = c.a->kind == kTrigger ? c.a : c.b;
  PhysObject* o = t == c.a ? c.b : c.a;
  // Nothing on one body reacts to that body itself.
  if (t->follows && (t->follows == o || (o->kind == kTrigger && o->follows == t->follows))) return;
  if (t->children.empty() || o->children.empty()) return;
  ColliderLink* tl = t->children[0];
  const btTransform& tw = t->co->getWorldTransform();
  btVector3 tmin, tmax;
  tl->shape->getAabb(tw, tmin, tmax);

  std::vector<ColliderLink*> now;
  auto test = [&](ColliderLink* l, const btTransform& w) {
    // The broadphase compared the box of the whole object. A body or tile can be in reach while
    // this one collider is not, so its own box is tried before the costly shape test.
    btVector3 mn, mx;
    l->shape->getAabb(w, mn, mx);
    if (AabbOverlap(tmin, tmax, mn, mx) && ShapesOverlap(tl->shape.get(), tw, l->shape.get(), w)) now.push_back(l);
  };
  const btTransform& ow = o->co->getWorldTransform();
  if (o->kind == kBody) {
    for (ColliderLink* l : o->children) test(l, ow * l->local);
  } else if (o->kind == kTile) {
    std::vector<int> hits;
    LeafCollector collect(&hits);
    const btDbvt* tree = o->compound->getDynamicAabbTree();
    const btTransform inv = ow.inverse();
    btVector3 lmin, lmax;
    // A tile can hold many colliders, so the trigger's box is brought into the tile's space and
    // its tree picks the children near it.
    tl->shape->getAabb(inv * tw, lmin, lmax);
    if (tree && tree->m_root) tree->collideTV(tree->m_root, btDbvtVolume::FromMM(lmin, lmax), collect);
    // Sorted so that the order of events does not depend on how the tree happens to be built.
    std::sort(hits.begin(), hits.end());
    for (int i : hits)
      if (i >= 0 && i < int(o->children.size())) test(o->children[size_t(i)], ow * o->children[size_t(i)]->local);
  } else {
    test(o->children[0], ow);
  }

  // Overlaps that ended, then the new ones.
  for (size_t k = 0; k < c.overlaps.size();) {
    const Overlap& ov = c.overlaps[k];
    const bool still = std::any_of(now.begin(), now.end(), [&](ColliderLink* l) { return l->id == ov.bId; });
    if (still) {
      ++k;
      continue;
    }
    PendingEvent ev;
    ev.kind = PendingEvent::TriggerLeave;
    ev.a = ov.a;
    ev.b = ov.b;
    ev.aId = ov.aId;
    ev.bId = ov.bId;
    events_.push_back(ev);
    c.overlaps.erase(c.overlaps.begin() + ptrdiff_t(k));
  }
  for (ColliderLink* l : now) {
    const bool known = std::any_of(c.overlaps.begin(), c.overlaps.end(), [&](const Overlap& ov) { return ov.bId == l->id; });
    if (known) continue;
    Overlap ov;
    ov.aId = tl->id;
    ov.bId = l->id;
    ov.a = tl->ref;
    ov.b = l->ref;
    c.overlaps.push_back(ov);
    PendingEvent ev;
    ev.kind = PendingEvent::TriggerEnter;
    ev.a = ov.a;
    ev.b = ov.b;
    ev.aId = ov.aId;
    ev.bId = ov.bId;
    events_.push_back(ev);
  }
}

// --- collisions ---------------------------------------------------------------------------------

void Physics::FindCollisionEvents() {
  btCollisionDispatcher& d = parts_->dispatcher;
  const btScalar enter = setup_.contactEnterDistance;
  const int n = d.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const PhysObject* oa = ObjOf(m->getBody0());
    const PhysObject* ob = ObjOf(m->getBody1());
    if (!oa || !ob) continue;
    uint64_t lastKey = 0;
    ContactState* s = nullptr;
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      ColliderLink* la = LinkFor(oa, pt.m_index0);
      ColliderLink* lb = LinkFor(ob, pt.m_index1);
      if (!la || !lb) continue;
      // A body takes part as a whole, so touching with a second of its colliders is no new
      // contact. Scenery takes part by collider, whose link id stays the same when it is merged
      // into a tile.
      const uint32_t pa = oa->kind == kBody ? oa->id : la->id;
      const uint32_t pb = ob->kind == kBody ? ob->id : lb->id;
      const uint64_t key = PairKey(pa, pb);
      // Neighbouring points mostly belong to the same pair, so the lookup is repeated only when
      // the key changes. The pointer is fetched after push_back, which may move the array.
      if (!s || key != lastKey) {
        auto it = contactIndex_.find(key);
        if (it == contactIndex_.end()) {
          ContactState fresh;
          fresh.key = key;
          fresh.a = std::min(pa, pb);
          fresh.b = std::max(pa, pb);
          it = contactIndex_.emplace(key, contacts_.size()).first;
          contacts_.push_back(fresh);
        }
        s = &contacts_[it->second];
        lastKey = key;
      }
      // Any remaining contact point keeps the pair alive, even beyond the enter distance. With an
      // enter distance of 0.01, a gap of 0.015 does not start a contact but does not end one
      // either, so a body that trembles on a surface does not enter again and again.
      s->lastSeen = stepIndex_;
      if (s->touching) continue;
      const btScalar dist = pt.getDistance();
      if (dist > enter) continue;
      // Distances are negative inside, so smaller means deeper: -0.01 replaces an event recorded
      // at -0.002. Replacing it in place leaves one event per pair and step.
      if (s->event >= 0 && events_[size_t(s->event)].depth <= dist) continue;
      // The deepest point of the pair so far this step.
      PendingEvent ev;
      ev.kind = PendingEvent::CollisionEnter;
      ev.a = la->ref;
      ev.b = lb->ref;
      ev.aId = la->id;
      ev.bId = lb->id;
      ev.depth = dist;
      const btVector3 p = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5);
      ev.point = ToVec(p);
      ev.normal = ToVec(pt.m_normalWorldOnB);
      // The velocity of b's material as seen from a; MakeCollision turns the sign for the other
      // side.
      ev.relativeVelocity = ToVec(VelocityBefore(ob, p) - VelocityBefore(oa, p));
      if (s->event >= 0) {
        events_[size_t(s->event)] = ev;
      } else {
        s->event = int(events_.size());
        events_.push_back(ev);
      }
    }
  }
  // Pairs that were not seen in this step are apart; the others may have started touching.
  size_t out = 0;
  for (size_t i = 0; i < contacts_.size(); ++i) {
    ContactState& s = contacts_[i];
    // Gone pairs are dropped and the rest slide down to close the gaps, with the index map
    // following each move. The event numbers are reset because they only point into this step's
    // list.
    if (s.lastSeen != stepIndex_) {
      contactIndex_.erase(s.key);
      continue;
    }
    if (s.event >= 0) s.touching = true;
    s.event = -1;
    if (out != i) {
      contacts_[out] = s;
      contactIndex_[s.key] = out;
    }
    ++out;
  }
  contacts_.resize(out);
}

void Physics::PurgeCollider(uint32_t linkId) {
  for (auto& c : candidates_)
    std::erase_if(c->overlaps, [linkId](const Overlap& o) { return o.aId == linkId || o.bId == linkId; });
  PurgeContacts(linkId);
}

void Physics::PurgeObject(PhysObject& o) {
  for (size_t i = 0; i < candidates_.size();) {
    if (candidates_[i]->a == &o || candidates_[i]->b == &o)
      RemoveCandidate(i);
    else
      ++i;
  }
  // Contacts name a body by its object id. Those of scenery go by link id and are cleared through
  // PurgeCollider.
  if (o.kind == kBody) PurgeContacts(o.id);
}

void Physics::PurgeContacts(uint32_t participant) {
  // Looks first, so the common case of a participant without contacts changes nothing.
  const bool any = std::any_of(contacts_.begin(), contacts_.end(),
                               [participant](const ContactState& s) { return s.a == participant || s.b == participant; });
  if (!any) return;
  size_t out = 0;
  for (size_t i = 0; i < contacts_.size(); ++i) {
    ContactState& s = contacts_[i];
    if (s.a == participant || s.b == participant) {
      contactIndex_.erase(s.key);
      continue;
    }
    if (out != i) {
      contacts_[out] = s;
      contactIndex_[s.key] = out;
    }
    ++out;
  }
  contacts_.resize(out);
}

// --- events -------------------------------------------------------------------------------------

namespace {

template <typename F>
void SendTo(Engine& engine, SceneObject* obj, const char* hook, F&& fn) {
  // A handler may add or destroy components, so the loop runs over Refs to those present at the
  // start. Destroyed or switched-off ones are skipped when their turn comes.
  std::vector<Ref<Component>> list;
  list.reserve(obj->Components().size());
  for (auto& c : obj->Components()) list.emplace_back(c.get());
  for (auto& r : list) {
    Component* c = r.Get();
    if (!c || !c->IsLive()) continue;
    Engine::CallbackScope scope(engine);
    // An exception ends only this one component's call; the others still hear the event.
    try {
      fn(*c);
    } catch (const std::exception& ex) {
      log::Error("Error in {}.{} on {}: {}", c->TypeName(), hook, c->Owner()->Path(), ex.what());
    } catch (...) {
      log::Error("Error in {}.{} on {}: unknown exception", c->TypeName(), hook, c->Owner()->Path());
    }
  }
}

// The collider's object, and its body's object when that is another one.
template <typename F>
void Deliver(Engine& engine, Collider& col, const char* hook, F&& fn) {
  SceneObject* first = col.Owner();
  RigidBody* body = col.AttachedBody();
  SceneObject* second = body && body->Owner() != first ? body->Owner() : nullptr;
  // The first object's handlers may destroy the body's object, so it is held by a Ref and looked
  // up again before its turn.
  Ref<SceneObject> secondRef(second);
  SendTo(engine, first, hook, fn);
  if (SceneObject* s = secondRef.Get()) SendTo(engine, s, hook, fn);
}

Collision MakeCollision(Collider& self, Collider& other, const PendingEvent& ev, float sign) {
  Collision c;
  RigidBody* ob = other.AttachedBody();
  c.other = ob ? ob->Owner() : other.Owner();
  c.collider = &other;
  c.otherBody = ob;
  c.thisCollider = &self;
  c.otherTag = c.other->Tag();
  c.point = ev.point;
  // Bullet's normal points from b towards a. With sign 1 for a and -1 for b, each side gets a
  // normal that points towards itself.
  c.normal = ev.normal * sign;
  c.relativeVelocity = ev.relativeVelocity * sign;
  return c;
}

}  // namespace

void Physics::Dispatch() {
  if (events_.empty()) return;
  std::vector<PendingEvent> events = std::move(events_);
  events_.clear();
  // Groups the events by the order of their kinds; within a kind they keep the order in which they
  // were found.
  std::stable_sort(events.begin(), events.end(),
                   [](const PendingEvent& x, const PendingEvent& y) { return x.kind < y.kind; });
  for (const PendingEvent& ev : events) {
    // A collider switched off (or rebuilt) by an earlier event hears nothing more of its old pairs.
    Collider* a = ev.a.Get();
    Collider* b = ev.b.Get();
    if (!a || !b || !a->link_ || !b->link_ || a->link_->id != ev.aId || b->link_->id != ev.bId) continue;
    switch (ev.kind) {
      case PendingEvent::TriggerEnter:
        Deliver(engine_, *a, "OnTriggerEnter", [b](Component& c) { c.OnTriggerEnter(*b); });
        Deliver(engine_, *b, "OnTriggerEnter", [a](Component& c) { c.OnTriggerEnter(*a); });
        break;
      case PendingEvent::TriggerLeave:
        Deliver(engine_, *a, "OnTriggerLeave", [b](Component& c) { c.OnTriggerLeave(*b); });
        Deliver(engine_, *b, "OnTriggerLeave", [a](Component& c) { c.OnTriggerLeave(*a); });
        break;
      case PendingEvent::CollisionEnter: {
        const Collision ca = MakeCollision(*a, *b, ev, 1.0f);
        const Collision cb = MakeCollision(*b, *a, ev, -1.0f);
        Deliver(engine_, *a, "OnCollisionEnter", [&ca](Component& c) { c.OnCollisionEnter(ca); });
        Deliver(engine_, *b, "OnCollisionEnter", [&cb](Component& c) { c.OnCollisionEnter(cb); });
        break;
      }
    }
  }
}

// --- queries ------------------------------------------------------------------------------------

namespace {

struct RayCallback final : btCollisionWorld::RayResultCallback {
  LayerMask mask = AllLayers;
  bool triggers = false;
  const PhysObject* ignore = nullptr;
  ColliderLink* link = nullptr;
  btVector3 normal{0, 0, 0};

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const PhysObject* o = ObjOf(proxy);
    if (!o || o->children.empty()) return false;
    if (ignore && (o == ignore || o->follows == ignore)) return false;
    if (o->kind == kTrigger && !triggers) return false;
    if (o->kind == kStatic || o->kind == kTrigger) return InMask(mask, o->children[0]->collider->Owner()->Layer());
    // The colliders of a body or tile can be on different layers, so their layer is judged hit by
    // hit in addSingleResult.
    return true;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    const PhysObject* o = ObjOf(r.m_collisionObject);
    // For a compound Bullet gives the child's index in this field; a plain shape brings no shape
    // info and becomes -1.
    ColliderLink* l = o ? LinkFor(o, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1) : nullptr;
    if (!l || !InMask(mask, l->collider->Owner()->Layer())) return m_closestHitFraction;
    // The closest fraction shrinks only after the layer check, so a masked-out collider in front
    // does not hide one behind it.
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    link = l;
    normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

}  // namespace

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit& hit,
                      QueryTriggers triggers, const RigidBody* ignore) {
  const float len = glm::length(direction);
  // Written as !(len > ...) so that a NaN length is refused too. An infinite distance is allowed
  // and cut down below.
  if (!Finite(origin) || !Finite(direction) || !(len > 1e-6f) || std::isnan(maxDistance) || maxDistance < 0) {
    log::Error("Physics: a ray needs a finite origin, a non-zero finite direction and a distance of 0 or more");
    return false;
  }
  const float dist = std::min(maxDistance, 1.0e6f);  // "no limit" still needs an end point
  // Dividing by the length makes the distance independent of it: direction (0, 0, 5) with a limit
  // of 10 ends 10 away, not 50.
  return Linecast(origin, origin + direction / len * dist, mask, hit, triggers, ignore);
}

bool Physics::Linecast(Vec3 from, Vec3 to, LayerMask mask, RaycastHit& hit, QueryTriggers triggers,
                       const RigidBody* ignore) {
  if (!Finite(from) || !Finite(to)) {
    log::Error("Physics: a line cast needs finite end points");
    return false;
  }
  if (from == to || mask == NoLayers) return false;
  // Applies changes that still wait, so the line meets the colliders as they are now. During the
  // step itself the flush does nothing.
  FlushPending();
  RayCallback cb;
  // The default convex ray test loses centimetres (or the whole hit) on very large boxes such as a
  // 400 m ground slab; the GJK cast stays exact.
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  cb.mask = mask;
  cb.triggers = triggers == QueryTriggers::Collide;
  cb.ignore = ignore ? ignore->obj_ : nullptr;
  parts_->world.rayTest(ToBt(from), ToBt(to), cb);
  if (!cb.link) return false;
  const float f = cb.m_closestHitFraction;
  const Vec3 d = to - from;
  // A hit can come without a usable normal; the direction back along the line then stands in for
  // it.
  Vec3 n = glm::length(ToVec(cb.normal)) > 0 ? glm::normalize(ToVec(cb.normal)) : -glm::normalize(d);
  if (glm::dot(n, d) > 0) n = -n;  // facing the start of the line
  hit.point = from + d * f;
  hit.normal = n;
  // The fraction runs from 0 at the start to 1 at the end, so 0.25 of a 10 m line is a hit at 2.5
  // m.
  hit.distance = glm::length(d) * f;
  hit.collider = cb.link->ref;
  hit.object = cb.link->collider->Owner();
  hit.body = cb.link->collider->AttachedBody();
  return true;
}

// --- counters and debug views -------------------------------------------------------------------

PhysicsStats Physics::Stats() const {
  PhysicsStats s;
  for (const PhysObject* o : bodies_) {
    if (o->kinematic) {
      ++s.kinematicBodies;
    } else {
      ++s.dynamicBodies;
      if (o->rb()->isActive()) ++s.awakeBodies;
    }
  }
  // Triggers that follow no body are polled through the same list, so they are left out of this
  // count.
  for (const PollEntry& p : statics_)
    if (!p.link->trigger) ++s.staticColliders;
  s.mergedColliders = merged_.size();
  s.tiles = tiles_.size();
  s.triggers = triggerCount_;
  s.collisionObjects = size_t(parts_->world.getNumCollisionObjects());
  for (const ContactState& c : contacts_)
    if (c.touching) ++s.touchingPairs;
  for (const auto& c : candidates_) s.triggerOverlaps += c->overlaps.size();
  s.broadphasePairs = size_t(const_cast<btDbvtBroadphase&>(parts_->broadphase).getOverlappingPairCache()->getNumOverlappingPairs());
  s.steps = stepIndex_;
  return s;
}

std::vector<ContactPoint> Physics::ContactPoints() const {
  std::vector<ContactPoint> out;
  const btCollisionDispatcher& d = parts_->dispatcher;
  for (int i = 0; i < d.getNumManifolds(); ++i) {
    const btPersistentManifold* m = const_cast<btCollisionDispatcher&>(d).getManifoldByIndexInternal(i);
    const PhysObject* oa = ObjOf(m->getBody0());
    const PhysObject* ob = ObjOf(m->getBody1());
    for (int j = 0; j < m->getNumContacts(); ++j) {
      // Lists the manifold points as Bullet holds them, without the enter distance, so a point
      // with a positive distance, not yet touching, can appear as well.
      const btManifoldPoint& pt = m->getContactPoint(j);
      const ColliderLink* la = LinkFor(oa, pt.m_index0);
      const ColliderLink* lb = LinkFor(ob, pt.m_index1);
      if (!la || !lb) continue;
      ContactPoint c;
      c.a = la->ref;
      c.b = lb->ref;
      c.point = ToVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
      c.normal = ToVec(pt.m_normalWorldOnB);
      c.distance = pt.getDistance();
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace engine
