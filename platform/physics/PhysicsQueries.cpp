#include "platform/physics/Physics.h"

#include "platform/log/Log.h"
#include "platform/physics/PhysicsDetail.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

// --- line casts ---------------------------------------------------------------------------------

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
    return true;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    const PhysObject* o = ObjOf(r.m_collisionObject);
    ColliderLink* l = o ? LinkFor(o, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1) : nullptr;
    if (!l || !InMask(mask, l->collider->Owner()->Layer())) return m_closestHitFraction;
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
  if (!Finite(origin) || !Finite(direction) || !(len > 1e-6f) || std::isnan(maxDistance) || maxDistance < 0) {
    log::Error("Physics: a ray needs a finite origin, a non-zero finite direction and a distance of 0 or more");
    return false;
  }
  const float dist = std::min(maxDistance, 1.0e6f);  // "no limit" still needs an end point
  return Linecast(origin, origin + direction / len * dist, mask, hit, triggers, ignore);
}

bool Physics::Linecast(Vec3 from, Vec3 to, LayerMask mask, RaycastHit& hit, QueryTriggers triggers,
                       const RigidBody* ignore) {
  if (!Finite(from) || !Finite(to)) {
    log::Error("Physics: a line cast needs finite end points");
    return false;
  }
  if (from == to || mask == NoLayers) return false;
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
  Vec3 n = glm::length(ToVec(cb.normal)) > 0 ? glm::normalize(ToVec(cb.normal)) : -glm::normalize(d);
  if (glm::dot(n, d) > 0) n = -n;  // facing the start of the line
  hit.point = from + d * f;
  hit.normal = n;
  hit.distance = glm::length(d) * f;
  hit.collider = cb.link->ref;
  hit.object = cb.link->collider->Owner();
  hit.body = cb.link->collider->AttachedBody();
  return true;
}

// --- contact points (debug views) ----------------------------------------------------------------

std::vector<ContactPoint> Physics::ContactPoints() const {
  std::vector<ContactPoint> out;
  const btCollisionDispatcher& d = parts_->dispatcher;
  for (int i = 0; i < d.getNumManifolds(); ++i) {
    const btPersistentManifold* m = const_cast<btCollisionDispatcher&>(d).getManifoldByIndexInternal(i);
    const PhysObject* oa = ObjOf(m->getBody0());
    const PhysObject* ob = ObjOf(m->getBody1());
    for (int j = 0; j < m->getNumContacts(); ++j) {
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
