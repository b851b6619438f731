// Bodies, colliders and the compounds they make: joining and leaving the world (deferred while
// Bullet steps), a collider's collision object or its place in its body's compound, and the
// settings of a body (mass, damping, freezes, kinematic or dynamic).
#include "platform/physics/Physics.h"

#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsDetail.h"
#include "platform/physics/PhysicsEvents.h"
#include "platform/physics/RigidBody.h"

#include <cmath>

namespace engine {

using namespace physics_detail;

// --- joining and leaving the world ---------------------------------------------------------------

void Physics::ColliderWanted(Collider& c) {
  c.physics_ = this;
  // The flag is set before the stepping check, so a deferred request is decided later by the last
  // value written. On, off and on again inside one step ends as a single attach, or as nothing if
  // the collider was in all along.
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
    // Tells Reconcile to rebuild a collider that is already in the world under the right body.
    // Without the mark it would find nothing to do and keep the old shape.
    c.shapeDirty_ = true;
    Defer(c);
    return;
  }
  if (c.link_) {
    DetachCollider(c);
    AttachCollider(c);
  }
}

// Unlike ColliderUnwanted this does not wait for the step to end: the link holds a raw pointer to
// the collider, which must not outlive it.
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

// Passing false for fresh lets the body keep its velocities unless isKinematic flips. A body
// outside the world needs nothing here, because AddBody reads its settings when it joins.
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

// The same component may be queued several times. Reconcile compares what is wanted with what is
// there, so a repeated entry normally finds the work done, or just applies the same body settings
// again.
void Physics::Defer(Component& c) { pending_.emplace_back(&c); }

void Physics::FlushPending() {
  if (stepping_ || pending_.empty()) return;
  // The list is moved out first because reconciling can queue more: RemoveBody defers the
  // colliders it leaves behind. Those land in the emptied pending_ for the next flush instead of
  // growing the vector being walked.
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
  // A collider in the world is taken out when its shape is stale or when the nearest body is no
  // longer the one it is attached to. The next line then puts it back against the current body;
  // one that is still right passes both lines untouched.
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

// --- collision objects and compounds -------------------------------------------------------------

RigidBody* Physics::BodyFor(const Collider& c) const {
  // Climbs from the collider's own object to the root and returns the first body that has a
  // collision object. A body that is out of the world is passed over, so its colliders go to a
  // body higher up, or become static if there is none.
  for (const SceneObject* o = c.Owner(); o; o = o->Parent())
    for (auto& comp : o->Components())
      if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->obj_) return rb;
  return nullptr;
}

PhysObject& Physics::NewObject(int kind) {
  auto o = std::make_unique<PhysObject>();
  o->kind = kind;
  o->id = NextId();
  // The slot is the index the object is about to get in objects_, and FreeObject relies on it. The
  // objects are held by pointer, so references to them stay good when the vector grows.
  o->slot = objects_.size();
  o->moved = Stamp();
  PhysObject& r = *o;
  objects_.push_back(std::move(o));
  return r;
}

void Physics::AddToWorld(PhysObject& o) {
  // ObjOf gets from a Bullet object or broadphase proxy back to its PhysObject through this
  // pointer, so it is set before the object can be paired with others.
  o.co->setUserPointer(&o);
  if (o.kind == kBody)
    parts_->world.addRigidBody(o.rb(), o.group, o.mask);
  else
    parts_->world.addCollisionObject(o.co.get(), o.group, o.mask);
  o.moved = Stamp();
}

void Physics::FreeObject(PhysObject& o) {
  if (o.co && o.co->getBroadphaseHandle()) {
    if (o.kind == kBody)
      parts_->world.removeRigidBody(o.rb());
    else
      parts_->world.removeCollisionObject(o.co.get());
  }
  tracker_->ForgetObject(o);
  // Removal in constant time: the last object takes the freed slot. With five objects and s = 2,
  // the one from slot 4 moves to 2 and its slot is corrected. If o is itself last, the swap
  // changes nothing. The reference o is dead after the pop.
  const size_t s = o.slot;
  std::swap(objects_[s], objects_.back());
  objects_[s]->slot = s;
  objects_.pop_back();  // frees o
}

// Keeps children in the same order as the compound's child shapes, which is how LinkFor turns a
// child index into a collider. link.local must be filled in before the call.
void Physics::AddToCompound(PhysObject& host, ColliderLink& link) {
  host.compound->addChildShape(link.local, link.shape.get());
  link.host = &host;
  link.child = int(host.children.size());
  host.children.push_back(&link);
}

void Physics::RemoveFromCompound(ColliderLink& link) {
  PhysObject& h = *link.host;
  const int i = link.child;
  const int last = int(h.children.size()) - 1;
  h.compound->removeChildShapeByIndex(i);  // moves the last child into slot i
  // Mirrors Bullet's move in our own list. Removing child 1 of A, B, C, D leaves A, D, C, and D's
  // child index changes from 3 to 1.
  if (i != last) {
    h.children[size_t(i)] = h.children[size_t(last)];
    h.children[size_t(i)]->child = i;
  }
  h.children.pop_back();
  // Removing a child by index does not shrink the compound's bounds, so they are computed again.
  h.compound->recalculateLocalAabb();
  link.host = nullptr;
  link.child = -1;
}

// --- colliders -----------------------------------------------------------------------------------

void Physics::AttachCollider(Collider& c) {
  c.shapeDirty_ = false;
  RigidBody* body = BodyFor(c);
  PhysObject* bo = body ? body->obj_ : nullptr;
  ShapeRequest req;
  req.scale = AbsScale(c.GetTransform());
  req.convex = bo != nullptr || c.isTrigger_;
  req.trigger = c.isTrigger_;
  req.where = c.Owner()->Path();
  std::unique_ptr<btCollisionShape> shape = c.BuildShape(req);
  if (!shape) return;  // reported by the builder; stays out until it changes

  auto owned = std::make_unique<ColliderLink>();
  ColliderLink& link = *owned;
  // The links table owns the link and its shape; host, poll lists and collider only point at it.
  // It is filled in only after the shape was built, so a failed build leaves no trace in the
  // world.
  link.slot = parts_->links.size();
  parts_->links.push_back(std::move(owned));
  link.collider = &c;
  link.ref = Ref<Collider>(&c);
  link.id = NextId();
  link.shape = std::move(shape);
  link.transform = &c.GetTransform();
  link.version = link.transform->Version();
  link.scale = req.scale;
  link.trigger = c.isTrigger_;
  c.link_ = &link;
  c.physics_ = this;
  btDiscreteDynamicsWorld& world = parts_->world;

  if (c.isTrigger_) {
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
      // The local pose is relative to the centre of mass and already scaled. With the object
      // unrotated at the origin, scale 2, centre of mass at height 1 and the trigger's centre at
      // 3, the local height is 2 * (3 - 1) = 4; the body frame stands at 2, so the trigger ends up
      // at 6.
      LocalPose(*body, bo->com, bo->scale, c, link.local);
      o.co->setWorldTransform(bo->co->getWorldTransform() * link.local);
      bo->triggers.push_back(&link);
      if (c.Owner() != body->Owner()) bo->offObject.push_back(&link);
    } else {
      o.group = kGroupStaticTrigger;
      o.mask = kMaskStaticTrigger;
      o.co->setWorldTransform(ColliderWorld(c));
      // ListAdd copies the link's transform and version into the poll entry, so both must be set
      // by now.
      ListAdd(statics_, link);
    }
    ++triggerCount_;
    AddToWorld(o);
    return;
  }

  if (bo) {
    LocalPose(*body, bo->com, bo->scale, c, link.local);
    AddToCompound(*bo, link);
    if (c.Owner() != body->Owner()) bo->offObject.push_back(&link);
    // A new child changes the inertia and, if it is the first, the surface. The box is then
    // refreshed at once and the body woken, since a sleeping one would not react to its new shape.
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
  tracker_->ForgetCollider(link->id);
  // Kept in a local because RemoveFromCompound clears link->host while the body is still needed
  // afterwards.
  PhysObject* h = link->host;
  btDiscreteDynamicsWorld& world = parts_->world;
  switch (h->kind) {
    case kTrigger:
      if (h->follows) {
        // Erase ignores a pointer it does not find, so a trigger on the body's own object, which
        // was never put in offObject, needs no special case.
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
      // Taking out child 0 moves the last child into its place, so the body may take on another
      // collider's friction and bounciness here.
      UpdateBodyMass(*h);
      world.updateSingleAabb(h->co.get());
      h->rb()->activate(true);
      h->moved = Stamp();
      break;
    case kTile:
      LeaveTile(*link);
      break;
  }
  c.link_ = nullptr;
  // The shape is out of every compound and object now.
  auto& links = parts_->links;
  // Popping the link frees its shape, which is why this comes after the shape has left the world.
  const size_t s = link->slot;
  std::swap(links[s], links.back());
  links[s]->slot = s;
  links.pop_back();
}

// --- bodies --------------------------------------------------------------------------------------

void Physics::AddBody(RigidBody& b) {
  PhysObject& o = NewObject(kBody);
  o.body = &b;
  // Set before the colliders are searched at the end, because BodyFor only counts bodies with a
  // collision object.
  b.obj_ = &o;
  b.physics_ = this;
  o.compound = std::make_unique<btCompoundShape>(true, 0);
  o.transform = &b.GetTransform();
  o.version = o.transform->Version();
  o.scale = o.transform->LossyScale();
  o.depth = Depth(b.Owner());
  o.com = b.setup_.centerOfMass;
  const btScalar mass = b.setup_.mass;
  // A unit cube of mass m has inertia m * (1 + 1) / 12 = m / 6 about each axis, so 6 kg gives 1.
  // It stands in while the compound is empty.
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, o.compound.get(), btVector3(1, 1, 1) * (mass / 6));
  o.co = std::make_unique<btRigidBody>(info);
  const btTransform w = BodyWorld(b, o.com);
  o.rb()->setWorldTransform(w);
  o.rb()->setInterpolationWorldTransform(w);
  // Must come before AddToWorld, which uses the group and mask chosen here.
  ApplyBodySettings(o, true);
  AddToWorld(o);
  bodies_.push_back(&o);
  bodiesUnsorted_ = true;
  // The colliders below it that are in the world move over to it.
  for (Collider* c : b.Owner()->GetAllInChildren<Collider>())
    if (c->link_ && c->AttachedBody() != &b && BodyFor(*c) == &b) {
      // Only colliders whose nearest body is now this one get here; those under a closer body stay
      // with it. Attaching again rebuilds the shape, as a body needs a convex one where static
      // scenery may not.
      DetachCollider(*c);
      AttachCollider(*c);
    }
}

void Physics::RemoveBody(RigidBody& b) {
  PhysObject& o = *b.obj_;
  // A copy, because DetachCollider edits both children and triggers while the loop runs.
  std::vector<ColliderLink*> links = o.children;
  links.insert(links.end(), o.triggers.begin(), o.triggers.end());
  std::vector<Collider*> orphans;
  for (ColliderLink* l : links) {
    Collider* c = l->collider;
    DetachCollider(*c);
    if (c->wantsWorld_) orphans.push_back(c);
  }
  Erase(bodies_, &o);
  // Cleared before the orphans are reconciled, so that BodyFor no longer finds this body for them.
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
    if (o.compound->getNumChildShapes() > 0)
      o.compound->calculateLocalInertia(mass, inertia);
    else
      inertia = btVector3(1, 1, 1) * (mass / 6);  // a unit cube
  }
  // Mass 0 gives a kinematic body infinite inertia in Bullet: forces and contacts do not push it.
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

  // The body's Bullet frame sits at the centre of mass, so moving that point shifts the frame and
  // each child the opposite way. At scale 1, raising it by 1 lifts the frame by 1 and lowers a
  // child from 0 to -1, which leaves the child where it was in the world. Bounds are computed once
  // after the loop, not per child.
  if (s.centerOfMass != o.com) {
    o.com = s.centerOfMass;
    const btTransform w = BodyWorld(b, o.com);
    rb->setWorldTransform(w);
    rb->setInterpolationWorldTransform(w);
    for (ColliderLink* l : o.children)
      if (LocalPose(b, o.com, o.scale, *l->collider, l->local)) o.compound->updateChildTransform(l->child, l->local, false);
    o.compound->recalculateLocalAabb();
    for (ColliderLink* l : o.triggers) LocalPose(b, o.com, o.scale, *l->collider, l->local);
    o.version = o.transform->Version();
  }
  // Follows the lines above because it reads o.kinematic and the children's new poses.
  UpdateBodyMass(o);
  // Bullet multiplies velocity by (1 - damping)^dt, so this choice gives exp(-drag * dt) whatever
  // the step length. Drag 0 gives damping 0; drag 1 gives about 0.632, leaving about 37% of the
  // speed after one second.
  rb->setDamping(btScalar(1) - std::exp(-s.drag), btScalar(1) - std::exp(-s.angularDrag));
  int flags = rb->getFlags();
  // The flag is needed besides setGravity: addRigidBody gives a dynamic body the world's gravity
  // unless it is set.
  flags = s.useGravity ? (flags & ~BT_DISABLE_WORLD_GRAVITY) : (flags | BT_DISABLE_WORLD_GRAVITY);
  rb->setFlags(flags);
  rb->setGravity(s.useGravity ? world.getGravity() : btVector3(0, 0, 0));
  const Freeze f = s.constraints;
  rb->setLinearFactor(btVector3(Has(f, Freeze::PositionX) ? 0 : 1, Has(f, Freeze::PositionY) ? 0 : 1,
                                Has(f, Freeze::PositionZ) ? 0 : 1));
  rb->setAngularFactor(btVector3(Has(f, Freeze::RotationX) ? 0 : 1, Has(f, Freeze::RotationY) ? 0 : 1,
                                 Has(f, Freeze::RotationZ) ? 0 : 1));
  rb->setSleepingThresholds(s.sleepSpeed, s.sleepAngularSpeed);
  // Bullet's plain setActivationState does not leave DISABLE_DEACTIVATION, hence the forced calls.
  // Only a body that was kept awake is reset, so a sleeping one is not woken here.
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
  // A new body starts with group 0 and always gets here, but has no broadphase handle yet, so only
  // the fields are set. Going from dynamic to kinematic changes the group from 1 to 2 and the mask
  // from 31 to 1 + 8 + 16 = 25, dropping static scenery and other kinematic bodies.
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

}  // namespace engine
