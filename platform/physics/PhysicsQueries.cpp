#include "platform/physics/Physics.h"

#include "platform/log/Log.h"
#include "platform/physics/PhysicsDetail.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

// --- line casts ---------------------------------------------------------------------------------

namespace {

// Boxes, most of the scenery, are cast by clipping the line against their faces: exact at any
// size and a fraction of a convex cast's cost. Bullet's plain ray test against other convex shapes
// converges within millimetres on small ones but loses centimetres (or the whole hit) when a shape
// is hundreds of metres wide; convex shapes with a side longer than this take Bullet's GJK cast
// (several times dearer) instead. Triangle meshes are exact either way.
constexpr btScalar kExactFrom = 64;  // metres along any side of the shape's bounding box

bool Large(const btVector3& mn, const btVector3& mx) {
  const btVector3 size = mx - mn;
  return size.x() > kExactFrom || size.y() > kExactFrom || size.z() > kExactFrom;
}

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

// One child of a compound, reported as that child (its index stands where a mesh puts the
// triangle's), as Bullet's own compound test does.
struct ChildHits final : btCollisionWorld::RayResultCallback {
  RayCallback& user;
  int child;
  ChildHits(RayCallback& u, int i, unsigned int flags) : user(u), child(i) {
    m_closestHitFraction = u.m_closestHitFraction;
    m_flags = flags;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalShapeInfo* given = r.m_localShapeInfo;
    if (!given) r.m_localShapeInfo = &info;
    m_closestHitFraction = user.addSingleResult(r, normalInWorldSpace);
    r.m_localShapeInfo = given;
    return m_closestHitFraction;
  }
};

// The line from..to (as a fraction 0..1 along it) against a box, exactly: where it enters a face.
// A line starting inside hits at 0 on the nearest face when it heads further in, as Bullet's convex
// casts report a start in contact. False for a miss.
bool LineBox(const btVector3& half, const btTransform& pose, const btVector3& from, const btVector3& to,
             btScalar& fraction, btVector3& worldNormal) {
  const btVector3 a = pose.invXform(from);
  const btVector3 d = pose.invXform(to) - a;
  btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
  int enterAxis = -1;
  btScalar enterSign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < btScalar(1e-12)) {
      if (a[i] < -half[i] || a[i] > half[i]) return false;
      continue;
    }
    btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
    const btScalar sign = d[i] > 0 ? btScalar(-1) : btScalar(1);  // the face met first faces the line
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) {
      enter = t0;
      enterAxis = i;
      enterSign = sign;
    }
    leave = std::min(leave, t1);
  }
  if (enterAxis < 0 || enter > leave || leave < 0 || enter > 1) return false;
  btVector3 n(0, 0, 0);
  if (enter >= 0) {
    n[enterAxis] = enterSign;
    fraction = enter;
  } else {
    int nearest = 0;
    btScalar depth = BT_LARGE_FLOAT;
    for (int i = 0; i < 3; ++i) {
      const btScalar di = half[i] - std::fabs(a[i]);
      if (di < depth) {
        depth = di;
        nearest = i;
      }
    }
    n[nearest] = a[nearest] >= 0 ? btScalar(1) : btScalar(-1);
    if (n.dot(d) >= 0) return false;  // on its way out
    fraction = 0;
  }
  worldNormal = pose.getBasis() * n;
  return true;
}

// The line against one shape of an object (child: its index in the object's compound, -1 for none).
void CastShape(const btTransform& rayFrom, const btTransform& rayTo, const btCollisionObject* co,
               const btCollisionShape* shape, const btTransform& pose, int child, RayCallback& cb) {
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    btScalar f;
    btVector3 n;
    if (!LineBox(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), pose, rayFrom.getOrigin(),
                 rayTo.getOrigin(), f, n))
      return;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult r(co, child >= 0 ? &info : nullptr, n, f);
    cb.addSingleResult(r, true);
    return;
  }
  unsigned int flags = cb.m_flags;
  if (shape->isConvex()) {
    btVector3 mn, mx;
    shape->getAabb(pose, mn, mx);
    if (Large(mn, mx)) flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  btCollisionObjectWrapper wrap(nullptr, shape, co, pose, -1, child);
  if (child < 0) {
    const unsigned int plain = cb.m_flags;
    cb.m_flags = flags;
    btCollisionWorld::rayTestSingleInternal(rayFrom, rayTo, &wrap, cb);
    cb.m_flags = plain;
    return;
  }
  ChildHits hits(cb, child, flags);
  btCollisionWorld::rayTestSingleInternal(rayFrom, rayTo, &wrap, hits);
}

// The line's inverse direction, for box tests along it (an axis it does not move along: a large
// finite number, so that a start on a face stays a number).
btVector3 InverseOf(const btVector3& d) {
  return btVector3(d[0] == 0 ? BT_LARGE_FLOAT : 1 / d[0], d[1] == 0 ? BT_LARGE_FLOAT : 1 / d[1],
                   d[2] == 0 ? BT_LARGE_FLOAT : 1 / d[2]);
}

// The line a + d * t, t in 0..1, ready for box tests along it.
struct Line {
  btVector3 a, inverse;
  int sign[3];
  Line(const btVector3& from, const btVector3& to) : a(from), inverse(InverseOf(to - from)) {
    for (int i = 0; i < 3; ++i) sign[i] = inverse[i] < 0;
  }
  // Whether it meets the box before t = until.
  bool Meets(const btDbvtVolume& box, btScalar until) const {
    const btVector3* bounds[2] = {&box.Mins(), &box.Maxs()};
    btScalar t0 = (bounds[sign[0]]->x() - a.x()) * inverse.x();
    btScalar t1 = (bounds[1 - sign[0]]->x() - a.x()) * inverse.x();
    const btScalar y0 = (bounds[sign[1]]->y() - a.y()) * inverse.y();
    const btScalar y1 = (bounds[1 - sign[1]]->y() - a.y()) * inverse.y();
    if (t0 > y1 || y0 > t1) return false;
    t0 = std::max(t0, y0);
    t1 = std::min(t1, y1);
    const btScalar z0 = (bounds[sign[2]]->z() - a.z()) * inverse.z();
    const btScalar z1 = (bounds[1 - sign[2]]->z() - a.z()) * inverse.z();
    if (t0 > z1 || z0 > t1) return false;
    t0 = std::max(t0, z0);
    t1 = std::min(t1, z1);
    return t0 <= until && t1 >= 0;
  }
};

// Visits the leaves of a bounding volume tree along the line a..b, leaving out every branch
// beyond the nearest hit found so far (closest: the callback's hit fraction).
template <class Leaf>
void WalkTree(const btDbvtNode* root, const btVector3& a, const btVector3& b, const btScalar& closest,
              btAlignedObjectArray<const btDbvtNode*>& stack, Leaf&& leaf) {
  if (!root) return;
  const Line line(a, b);
  const int base = stack.size();
  stack.push_back(root);
  while (stack.size() > base) {
    const btDbvtNode* node = stack[stack.size() - 1];
    stack.pop_back();
    if (!line.Meets(node->volume, closest)) continue;
    if (node->isleaf()) {
      if (!leaf(node)) break;
      continue;
    }
    stack.push_back(node->childs[1]);
    stack.push_back(node->childs[0]);
  }
  stack.resize(base);
}

// Casts the line against every object the world's broadphase holds along it, and for compounds
// against each child along it.
struct LineWalk {
  btTransform rayFrom, rayTo;
  RayCallback& cb;
  btAlignedObjectArray<const btDbvtNode*>& stack;

  LineWalk(const btVector3& from, const btVector3& to, RayCallback& callback, btAlignedObjectArray<const btDbvtNode*>& s)
      : cb(callback), stack(s) {
    rayFrom.setIdentity();
    rayFrom.setOrigin(from);
    rayTo.setIdentity();
    rayTo.setOrigin(to);
  }

  void Run(btDbvtBroadphase& broadphase) {
    for (btDbvt& set : broadphase.m_sets)
      WalkTree(set.m_root, rayFrom.getOrigin(), rayTo.getOrigin(), cb.m_closestHitFraction, stack,
               [this](const btDbvtNode* leaf) { return Object(static_cast<btBroadphaseProxy*>(leaf->data)); });
  }

  // One object; false once nothing can be nearer.
  bool Object(btBroadphaseProxy* proxy) {
    if (cb.m_closestHitFraction == 0) return false;
    if (!cb.needsCollision(proxy)) return true;
    auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const btCollisionShape* shape = co->getCollisionShape();
    if (!shape->isCompound()) {
      CastShape(rayFrom, rayTo, co, shape, co->getWorldTransform(), -1, cb);
      return true;
    }
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    auto child = [&](int i) {
      CastShape(rayFrom, rayTo, co, compound->getChildShape(i), co->getWorldTransform() * compound->getChildTransform(i), i, cb);
    };
    const btDbvt* tree = compound->getDynamicAabbTree();
    if (!tree || !tree->m_root) {
      for (int i = 0; i < compound->getNumChildShapes(); ++i) child(i);
      return true;
    }
    const btTransform toLocal = co->getWorldTransform().inverse();
    WalkTree(tree->m_root, toLocal * rayFrom.getOrigin(), toLocal * rayTo.getOrigin(), cb.m_closestHitFraction, stack,
             [&](const btDbvtNode* leaf) {
               child(leaf->dataAsInt);
               return true;
             });
    return true;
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
  cb.mask = mask;
  cb.triggers = triggers == QueryTriggers::Collide;
  cb.ignore = ignore ? ignore->obj_ : nullptr;
  const btVector3 a = ToBt(from), b = ToBt(to);
  LineWalk walk(a, b, cb, parts_->rayStack);
  walk.Run(parts_->broadphase);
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
