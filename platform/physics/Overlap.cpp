/*
 * Tells whether two posed Bullet shapes touch or overlap, as a plain yes or no. ShapesOverlap
 * sorts the pair first: a concave shape goes to the second place, two convex shapes go straight to
 * ConvexConvex, and a mesh hands its nearby triangles to TriangleOverlap, which passes them to
 * ConvexConvex as well. Box and sphere pairs are settled by short closed tests there, other convex
 * pairs by Bullet's GJK and EPA. Nothing is remembered between calls.
 */
#include "platform/physics/Overlap.h"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {
namespace {

// Separating-axis test of two boxes (half extents, poses): exact, touching counts as overlap.
bool BoxBox(const btVector3& ea, const btTransform& ta, const btVector3& eb, const btTransform& tb) {
  const btMatrix3x3& A = ta.getBasis();
  const btMatrix3x3& B = tb.getBasis();
  const btMatrix3x3 R = A.transposeTimes(B);  // R[i][j]: axis i of a against axis j of b
  const btVector3 t = (tb.getOrigin() - ta.getOrigin()) * A;  // centre of b in a's axes
  btScalar absR[3][3];
  // Two nearly parallel edges have a cross product close to zero, so both sides of the edge test
  // below shrink to rounding noise. The small term tips such cases towards overlap instead of a
  // false gap.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) absR[i][j] = std::fabs(R[i][j]) + btScalar(1e-6);  // parallel edges

  // Face axes of a. Two aligned cubes with half extents 0.5 and centres 1 apart give |t| = 1
  // against a little over 1, so no gap is found.
  for (int i = 0; i < 3; ++i) {
    const btScalar ra = ea[i];
    const btScalar rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
    if (std::fabs(t[i]) > ra + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const btScalar ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
    const btScalar rb = eb[j];
    if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + rb) return false;
  }
  // The nine edge-edge axes a_i x b_j.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // In a's frame the axis a_i x b_j has no part along a_i, and likewise none along b_j, so
      // just the other two half extents of each box count.
      const btScalar ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
      const btScalar rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
      const btScalar d = t[i2] * R[i1][j] - t[i1] * R[i2][j];
      if (std::fabs(d) > ra + rb) return false;
    }
  }
  return true;
}

bool SphereBox(const btVector3& centre, btScalar radius, const btVector3& e, const btTransform& tb) {
  const btVector3 p = tb.invXform(centre);
  // The nearest point of the box; a centre inside clamps to itself and gives distance 0. With half
  // extents 1 and p = (3, 0, 0), q is (1, 0, 0), so a sphere of radius 2 just touches.
  const btVector3 q(std::clamp(p.x(), -e.x(), e.x()), std::clamp(p.y(), -e.y(), e.y()),
                    std::clamp(p.z(), -e.z(), e.z()));
  return (p - q).length2() <= radius * radius;
}

// Any two convex shapes: GJK on the shapes' cores, then their margins.
bool ConvexConvex(const btConvexShape* a, const btTransform& wa, const btConvexShape* b, const btTransform& wb) {
  const int ta = a->getShapeType(), tb = b->getShapeType();
  if (ta == BOX_SHAPE_PROXYTYPE && tb == BOX_SHAPE_PROXYTYPE)
    return BoxBox(static_cast<const btBoxShape*>(a)->getHalfExtentsWithMargin(), wa,
                  static_cast<const btBoxShape*>(b)->getHalfExtentsWithMargin(), wb);
  if (ta == SPHERE_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE) {
    const btScalar r = static_cast<const btSphereShape*>(a)->getRadius() + static_cast<const btSphereShape*>(b)->getRadius();
    return (wa.getOrigin() - wb.getOrigin()).length2() <= r * r;
  }
  if (ta == SPHERE_SHAPE_PROXYTYPE && tb == BOX_SHAPE_PROXYTYPE)
    return SphereBox(wa.getOrigin(), static_cast<const btSphereShape*>(a)->getRadius(),
                     static_cast<const btBoxShape*>(b)->getHalfExtentsWithMargin(), wb);
  if (ta == BOX_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE)
    return SphereBox(wb.getOrigin(), static_cast<const btSphereShape*>(b)->getRadius(),
                     static_cast<const btBoxShape*>(a)->getHalfExtentsWithMargin(), wa);

  btVector3 guess = wb.getOrigin() - wa.getOrigin();
  // GJK needs a direction to start from, and shapes with the same centre offer none.
  if (guess.length2() < btScalar(1e-12)) guess = btVector3(1, 0, 0);
  btGjkEpaSolver2::sResults r;
  // The distance is between the cores: cores 0.05 apart with margins of 0.04 each come to -0.03,
  // an overlap.
  if (btGjkEpaSolver2::Distance(a, wa, b, wb, guess, r)) return r.distance - a->getMargin() - b->getMargin() <= 0;
  if (r.status == btGjkEpaSolver2::sResults::Penetrating) return true;
  // GJK gave up (shapes all but touching): ask EPA with the margins in.
  btGjkEpaSolver2::sResults p;
  return btGjkEpaSolver2::Penetration(a, wa, b, wb, guess, p, true);
}

// A convex shape against the triangles of a mesh, in the mesh's own space.
class TriangleOverlap final : public btTriangleCallback {
 public:
  TriangleOverlap(const btConvexShape* shape, const btTransform& local) : shape_(shape), local_(local) {}
  void processTriangle(btVector3* tri, int, int) override {
    // The callback cannot end Bullet's walk over the mesh, so the remaining triangles are passed
    // over cheaply once one has hit.
    if (hit) return;
    btTriangleShape t(tri[0], tri[1], tri[2]);
    t.setMargin(0);
    hit = ConvexConvex(&t, btTransform::getIdentity(), shape_, local_);
  }
  bool hit = false;

 private:
  const btConvexShape* shape_;
  btTransform local_;
};

}  // namespace

bool ShapesOverlap(const btCollisionShape* a, const btTransform& wa, const btCollisionShape* b, const btTransform& wb) {
  if (a->isConcave()) {
    std::swap(a, b);
    return ShapesOverlap(a, wb, b, wa);
  }
  if (!a->isConvex()) return false;
  const auto* ca = static_cast<const btConvexShape*>(a);
  if (b->isConvex()) return ConvexConvex(ca, wa, static_cast<const btConvexShape*>(b), wb);
  if (!b->isConcave()) return false;
  const auto* mesh = static_cast<const btConcaveShape*>(b);
  // Triangles arrive in mesh coordinates, so moving the one convex shape there saves transforming
  // each of them.
  const btTransform local = wb.inverseTimes(wa);  // the convex shape in the mesh's space
  btVector3 mn, mx;
  a->getAabb(local, mn, mx);
  TriangleOverlap cb(ca, local);
  mesh->processAllTriangles(&cb, mn, mx);
  return cb.hit;
}

}  // namespace engine::physics_detail
