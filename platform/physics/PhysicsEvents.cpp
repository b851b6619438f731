/*
 * Turns Bullet's pair reports and contact manifolds into queued events, then calls the hooks on
 * the components. Pair callbacks keep `candidates_` current, and the two Find methods compare the
 * new state with the remembered one and append changes to `events_`, which Dispatch swaps out and
 * delivers. Both finders rely on the step number: one retests objects whose `moved` equals it, the
 * other drops contacts whose `lastSeen` does not. `candidates_` and `contacts_` are dense vectors
 * with a separate index by pair key, so an entry and its index must change together.
 */
#include "platform/physics/PhysicsEvents.h"

#include "platform/core/Engine.h"
#include "platform/core/Guarded.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Overlap.h"

#include <fmt/format.h>

namespace engine::physics_detail {

namespace {

// Bounds are inclusive, so boxes that merely share a face pass: x ranges 0..1 and 1..2 overlap
// because 1 <= 1.
bool AabbOverlap(const btVector3& amin, const btVector3& amax, const btVector3& bmin, const btVector3& bmax) {
  return amin.x() <= bmax.x() && amax.x() >= bmin.x() && amin.y() <= bmax.y() && amax.y() >= bmin.y() &&
         amin.z() <= bmax.z() && amax.z() >= bmin.z();
}

struct LeafCollector : btDbvt::ICollide {
  std::vector<int>* out;
  explicit LeafCollector(std::vector<int>* o) : out(o) {}
  void Process(const btDbvtNode* n) override { out->push_back(n->dataAsInt); }
};

// Velocity of a body's material at a point just before the step.
btVector3 VelocityBefore(const PhysObject* o, const btVector3& point) {
  // Scenery, tiles and a missing object count as standing still, so the relative velocity is then
  // the other side's alone.
  if (!o || o->kind != kBody) return btVector3(0, 0, 0);
  const btRigidBody* rb = o->rb();
  const btVector3 rel = point - rb->getCenterOfMassPosition();
  if (o->kinematic) return rb->getLinearVelocity() + rb->getAngularVelocity().cross(rel);
  // The solver has already changed the body's current velocity when this runs, so the values saved
  // in prevLinear and prevAngular are used. The cross product adds the spin: angular (0,0,2) at
  // offset (1,0,0) gives (0,2,0).
  return o->prevLinear + o->prevAngular.cross(rel);
}

bool HasTrigger(const PhysObject* a, const PhysObject* b) {
  return a && b && (a->kind == kTrigger || b->kind == kTrigger);
}

}  // namespace

// --- broadphase pairs ------------------------------------------------------------------------------

btBroadphasePair* EventTracker::addOverlappingPair(btBroadphaseProxy* pa, btBroadphaseProxy* pb) {
  PhysObject* a = ObjOf(pa);
  PhysObject* b = ObjOf(pb);
  if (!HasTrigger(a, b)) return nullptr;
  const uint64_t key = PairKey(a->id, b->id);
  // A pair dropped and made again before the next FindTriggerEvents is still here. Raising the
  // flag keeps its overlaps, so no false leave and enter are sent.
  if (auto it = candidateIndex_.find(key); it != candidateIndex_.end()) {
    it->second->inBroadphase = true;
    return nullptr;
  }
  // Held by unique_ptr so the address stays put while the vector grows or swaps; candidateIndex_
  // stores the raw pointer.
  auto c = std::make_unique<Candidate>();
  c->key = key;
  c->a = a;
  c->b = b;
  c->slot = candidates_.size();
  candidateIndex_[key] = c.get();
  candidates_.push_back(std::move(c));
  return nullptr;
}

// Only marks the pair. Its overlaps are still needed to queue the leave events, which
// FindTriggerEvents does before removing the candidate.
void* EventTracker::removeOverlappingPair(btBroadphaseProxy* pa, btBroadphaseProxy* pb, btDispatcher*) {
  PhysObject* a = ObjOf(pa);
  PhysObject* b = ObjOf(pb);
  if (!HasTrigger(a, b)) return nullptr;
  if (auto it = candidateIndex_.find(PairKey(a->id, b->id)); it != candidateIndex_.end()) it->second->inBroadphase = false;
  return nullptr;
}

// Removes in constant time by moving the last candidate into place i: taking 1 out of five puts
// number 4 there. Order is not kept, and a loop that calls this must look at i again. The moved
// candidate needs no index update, since the index holds its address and not its position.
void EventTracker::RemoveCandidate(size_t i) {
  candidateIndex_.erase(candidates_[i]->key);
  std::swap(candidates_[i], candidates_.back());
  candidates_[i]->slot = i;
  candidates_.pop_back();
}

// --- triggers --------------------------------------------------------------------------------------

void EventTracker::QueueTrigger(PendingEvent::Kind kind, const Overlap& ov) {
  // The link ids are copied beside the refs so that Dispatch can tell whether a collider still has
  // the link it had when the event was queued.
  PendingEvent ev;
  ev.kind = kind;
  ev.a = ov.a;
  ev.b = ov.b;
  ev.aId = ov.aId;
  ev.bId = ov.bId;
  events_.push_back(ev);
}

void EventTracker::FindTriggerEvents(uint64_t step) {
  for (size_t i = 0; i < candidates_.size();) {
    Candidate& c = *candidates_[i];
    if (!c.inBroadphase) {
      // Their boxes came apart: every overlap of the pair is over.
      for (const Overlap& ov : c.overlaps) QueueTrigger(PendingEvent::TriggerLeave, ov);
      // This destroys the candidate behind c and brings another one to i, hence no increment.
      RemoveCandidate(i);
      continue;
    }
    // If neither object moved in this step, the overlaps found earlier still stand and the shape
    // tests are skipped.
    if (c.fresh || c.a->moved == step || c.b->moved == step) TestCandidate(c);
    ++i;
  }
}

void EventTracker::TestCandidate(Candidate& c) {
  c.fresh = false;
  // With two triggers, a takes the trigger's role. The choice is the same in each test of the
  // pair, so comparing bId alone is enough to recognise an old overlap.
  PhysObject* t = c.a->kind == kTrigger ? c.a : c.b;
  PhysObject* o = t == c.a ? c.b : c.a;
  // Nothing on one body reacts to that body itself.
  if (t->follows && (t->follows == o || (o->kind == kTrigger && o->follows == t->follows))) return;
  if (t->children.empty() || o->children.empty()) return;
  // A trigger is tested by its first collider alone, placed at the object's own transform without
  // a local offset.
  ColliderLink* tl = t->children[0];
  const btTransform& tw = t->co->getWorldTransform();
  btVector3 tmin, tmax;
  tl->shape->getAabb(tw, tmin, tmax);

  std::vector<ColliderLink*> now;
  // The cheap box test comes first and spares most distant shapes the exact one.
  auto test = [&](ColliderLink* l, const btTransform& w) {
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
    // The child tree is in the tile's space, so the trigger's box is worked out there: unrotated,
    // a tile at x = 100 and a trigger at 103 give a box around x = 3.
    tl->shape->getAabb(inv * tw, lmin, lmax);
    if (tree && tree->m_root) tree->collideTV(tree->m_root, btDbvtVolume::FromMM(lmin, lmax), collect);
    // Leaves come in tree order; sorting by child index makes the order of enter events
    // independent of the tree's layout.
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
    // Queued before the erase, because ov refers to the element being erased.
    QueueTrigger(PendingEvent::TriggerLeave, ov);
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
    QueueTrigger(PendingEvent::TriggerEnter, ov);
  }
}

// --- collisions ------------------------------------------------------------------------------------

void EventTracker::FindCollisionEvents(btCollisionDispatcher& d, btScalar enter, uint64_t step) {
  const int n = d.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    // A manifold without points does not mark its pair as seen, so the pair can end below.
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
      // A body takes part as a whole, scenery by collider: two colliders of body 4 resting on
      // static collider 9 share one state and give one enter. Body and link ids land in the same
      // fields, so they must not coincide.
      const uint32_t pa = oa->kind == kBody ? oa->id : la->id;
      const uint32_t pb = ob->kind == kBody ? ob->id : lb->id;
      const uint64_t key = PairKey(pa, pb);
      // Neighbouring points often belong to the same pair, so the lookup is repeated only when the
      // key changes.
      if (!s || key != lastKey) {
        if (const size_t* at = contactIndex_.Find(key)) {
          s = &contacts_[*at];
        } else {
          ContactState fresh;
          fresh.key = key;
          fresh.a = std::min(pa, pb);
          fresh.b = std::max(pa, pb);
          contactIndex_.Set(key, contacts_.size());
          contacts_.push_back(fresh);
          s = &contacts_.back();
        }
        lastKey = key;
      }
      // Set before the distance check, so any point keeps the pair alive. With enter at 0.01, a
      // pair that touched at 0.005 and drifts to 0.02 stays touching and sends no second enter; it
      // must lose all its points first.
      s->lastSeen = step;
      if (s->touching) continue;
      const btScalar dist = pt.getDistance();
      if (dist > enter) continue;
      // Smaller distance means deeper: -0.02 replaces -0.01, and on a tie the earlier point stays.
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
      ev.relativeVelocity = ToVec(VelocityBefore(ob, p) - VelocityBefore(oa, p));
      if (s->event >= 0) {
        // Overwritten in place, so the pair keeps one event and its place in the queue. An index
        // is stored because events_ may reallocate as it grows.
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
    if (s.lastSeen != step) {
      contactIndex_.Erase(s.key);
      continue;
    }
    if (s.event >= 0) s.touching = true;
    // The index means nothing once the queue is cleared or swapped, so it must not survive this
    // call.
    s.event = -1;
    // Closes the gaps in place. With A, B, C and B gone, C moves from 2 to 1 and its index entry
    // must follow. As out never passes i, no unread entry is overwritten.
    if (out != i) {
      contacts_[out] = s;
      contactIndex_.Set(s.key, out);
    }
    ++out;
  }
  contacts_.resize(out);
}

// --- leaving the world -----------------------------------------------------------------------------

void EventTracker::ForgetCollider(uint32_t linkId) {
  // The candidates stay, as they belong to objects; only overlaps naming this link go, whichever
  // side it is on.
  for (auto& c : candidates_)
    std::erase_if(c->overlaps, [linkId](const Overlap& o) { return o.aId == linkId || o.bId == linkId; });
  ForgetContacts(linkId);
}

// Candidates hold raw PhysObject pointers, so this has to run before the object is destroyed.
// Contacts are dropped here just for bodies, since other objects appear in them by their
// colliders' link ids.
void EventTracker::ForgetObject(const PhysObject& o) {
  for (size_t i = 0; i < candidates_.size();) {
    if (candidates_[i]->a == &o || candidates_[i]->b == &o)
      RemoveCandidate(i);
    else
      ++i;
  }
  if (o.kind == kBody) ForgetContacts(o.id);
}

// Takes a body id or a link id, and compacts contacts_ as FindCollisionEvents does, moving index
// entries along.
void EventTracker::ForgetContacts(uint32_t participant) {
  const bool any = std::any_of(contacts_.begin(), contacts_.end(),
                               [participant](const ContactState& s) { return s.a == participant || s.b == participant; });
  if (!any) return;
  size_t out = 0;
  for (size_t i = 0; i < contacts_.size(); ++i) {
    ContactState& s = contacts_[i];
    if (s.a == participant || s.b == participant) {
      contactIndex_.Erase(s.key);
      continue;
    }
    if (out != i) {
      contacts_[out] = s;
      contactIndex_.Set(s.key, out);
    }
    ++out;
  }
  contacts_.resize(out);
}

// dispatching_ is left alone, so a callback that leads here does not empty the list Dispatch is
// looping over.
void EventTracker::Clear() {
  candidates_.clear();
  candidateIndex_.clear();
  contacts_.clear();
  contactIndex_.Clear();
  events_.clear();
}

// --- counters --------------------------------------------------------------------------------------

size_t EventTracker::TouchingPairs() const {
  // contacts_ also holds pairs that have points but have not come within the enter distance, so
  // its size would be too high.
  size_t n = 0;
  for (const ContactState& c : contacts_)
    if (c.touching) ++n;
  return n;
}

// Counts collider overlaps, not object pairs: a trigger around a body with three colliders can add
// three.
size_t EventTracker::TriggerOverlaps() const {
  size_t n = 0;
  for (const auto& c : candidates_) n += c->overlaps.size();
  return n;
}

// --- sending ---------------------------------------------------------------------------------------

namespace {

template <typename F>
void SendTo(Engine& engine, SceneObject* obj, const char* hook, F&& fn) {
  // The receivers as they are now (a callback may add or remove components); most objects have a
  // few, so the list lives on the stack.
  constexpr size_t kOnStack = 16;
  const size_t n = obj->Components().size();
  Ref<Component> onStack[kOnStack];
  std::vector<Ref<Component>> onHeap;
  Ref<Component>* list = onStack;
  if (n > kOnStack) {
    onHeap.resize(n);
    list = onHeap.data();
  }
  // All refs are taken before the first call. A component added by a callback waits for the next
  // event, and one that is destroyed or no longer live is skipped below.
  for (size_t i = 0; i < n; ++i) list[i] = obj->Components()[i].get();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i].Get();
    if (!c || !c->IsLive()) continue;
    Engine::CallbackScope scope(engine);
    RunGuarded([&] { fn(*c); },
               [&] { return fmt::format("Error in {}.{} on {}", c->TypeName(), hook, c->Owner()->Path()); });
  }
}

// The collider's object, and its body's object when that is another one.
template <typename F>
void Deliver(Engine& engine, Collider& col, const char* hook, F&& fn) {
  SceneObject* first = col.Owner();
  RigidBody* body = col.AttachedBody();
  SceneObject* second = body && body->Owner() != first ? body->Owner() : nullptr;
  // Callbacks on the first object may destroy the second, so it is held by ref and looked up
  // again.
  Ref<SceneObject> secondRef(second);
  SendTo(engine, first, hook, fn);
  if (SceneObject* s = secondRef.Get()) SendTo(engine, s, hook, fn);
}

// The sign turns the event to the receiver's view. If a falls at (0,-5,0) onto resting b, a gets
// relative velocity (0,5,0) and an upward normal; b gets both negated.
Collision MakeCollision(Collider& self, Collider& other, const PendingEvent& ev, float sign) {
  Collision c;
  RigidBody* ob = other.AttachedBody();
  c.other = ob ? ob->Owner() : other.Owner();
  c.collider = &other;
  c.otherBody = ob;
  c.thisCollider = &self;
  c.otherTag = c.other->Tag();
  c.point = ev.point;
  c.normal = ev.normal * sign;
  c.relativeVelocity = ev.relativeVelocity * sign;
  return c;
}

}  // namespace

void EventTracker::Dispatch(Engine& engine) {
  if (events_.empty()) return;
  // Swapped, not moved: both queues keep their capacity, so steady steps allocate nothing.
  std::vector<PendingEvent>& events = dispatching_;
  // Events queued by callbacks land in the other buffer and wait for a later Dispatch. A callback
  // must not start Dispatch again, as a second swap would change the list being walked.
  events.swap(events_);
  events_.clear();
  auto deliver = [&engine](const PendingEvent& ev) {
    // A collider switched off (or rebuilt) by an earlier event hears nothing more of its old pairs.
    Collider* a = ev.a.Get();
    Collider* b = ev.b.Get();
    if (!a || !b || !a->link_ || !b->link_ || a->link_->id != ev.aId || b->link_->id != ev.bId) return;
    switch (ev.kind) {
      case PendingEvent::TriggerEnter:
        Deliver(engine, *a, "OnTriggerEnter", [b](Component& c) { c.OnTriggerEnter(*b); });
        Deliver(engine, *b, "OnTriggerEnter", [a](Component& c) { c.OnTriggerEnter(*a); });
        break;
      case PendingEvent::TriggerLeave:
        Deliver(engine, *a, "OnTriggerLeave", [b](Component& c) { c.OnTriggerLeave(*b); });
        Deliver(engine, *b, "OnTriggerLeave", [a](Component& c) { c.OnTriggerLeave(*a); });
        break;
      case PendingEvent::CollisionEnter: {
        // Both records are built before either side is called, so b's does not reflect what a's
        // callbacks change.
        const Collision ca = MakeCollision(*a, *b, ev, 1.0f);
        const Collision cb = MakeCollision(*b, *a, ev, -1.0f);
        Deliver(engine, *a, "OnCollisionEnter", [&ca](Component& c) { c.OnCollisionEnter(ca); });
        Deliver(engine, *b, "OnCollisionEnter", [&cb](Component& c) { c.OnCollisionEnter(cb); });
        break;
      }
    }
  };
  // Leaves first, then enters, then collisions, each kind in the order found (a pass per kind keeps
  // that order without a sort's scratch buffer).
  for (const PendingEvent::Kind kind : {PendingEvent::TriggerLeave, PendingEvent::TriggerEnter, PendingEvent::CollisionEnter})
    for (const PendingEvent& ev : events)
      if (ev.kind == kind) deliver(ev);
}

}  // namespace engine::physics_detail
