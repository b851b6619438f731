// The collider components: common switches and the Bullet shape of each kind.
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsDetail.h"
#include "platform/physics/SphereCollider.h"

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>

namespace engine {

using physics_detail::ShapeRequest;
using physics_detail::ToBt;

namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Infinity passes the > 0 test on its own, so isfinite has to be there as well; NaN fails both.
bool Positive(float f) { return std::isfinite(f) && f > 0; }
float MaxOf(Vec3 v) { return std::max({v.x, v.y, v.z}); }

// The arrays a triangle mesh shape reads from live with the shape.
struct MeshArrays {
  // Three entries per triangle, each naming a vertex.
  std::vector<int> indices;
  std::vector<btScalar> vertices;
  // Bullet keeps only pointers into the two vectors, so they must not be resized afterwards. It is
  // declared last because members are built in declaration order and its initialiser reads both
  // vectors.
  btTriangleIndexVertexArray array;
  // Bullet wants counts of triangles and vertices plus strides in bytes. 12 indices and 24 scalars
  // give 4 triangles and 8 vertices. The vertex stride uses sizeof(btScalar), so it holds for
  // float and double builds.
  MeshArrays(std::vector<int> i, std::vector<btScalar> v)
      : indices(std::move(i)),
        vertices(std::move(v)),
        array(int(indices.size() / 3), indices.data(), 3 * int(sizeof(int)), int(vertices.size() / 3),
              vertices.data(), 3 * int(sizeof(btScalar))) {}
};

// The order of the bases matters: MeshArrays is built before the Bullet shape, which walks the
// triangles in its constructor, and is destroyed after it.
class MeshShape final : private MeshArrays, public btBvhTriangleMeshShape {
 public:
  // The two flags ask Bullet for quantised bounds in its tree and for building that tree right
  // here.
  MeshShape(std::vector<int> i, std::vector<btScalar> v)
      : MeshArrays(std::move(i), std::move(v)), btBvhTriangleMeshShape(&array, true, true) {}
};

}  // namespace

// --- Collider ---------------------------------------------------------------------------------------

Collider::~Collider() {
  // The derived part is already gone here, so the virtual BuildShape can no longer be reached
  // through this object.
  if (link_ && physics_) physics_->ColliderDestroyed(*this);
}

void Collider::OnEnable() { Physics::Of(*this).ColliderWanted(*this); }

void Collider::OnDisable() {
  // With no service registered there is nobody to tell, so just the wish to be in the world is
  // withdrawn.
  if (physics_)
    physics_->ColliderUnwanted(*this);
  else
    wantsWorld_ = false;
}

void Collider::SetTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  // The trigger flag takes the same path as a new shape because a build can depend on it: the
  // convex mesh picks its margin by it.
  ShapeChanged();
}

void Collider::SetMaterial(const PhysicsMaterial& material) {
  // NaN compares false with everything and would slip through the range tests, hence isfinite. One
  // bad value rejects the whole material, so friction 0.5 with bounciness 1.2 changes neither.
  if (!std::isfinite(material.friction) || material.friction < 0 || !std::isfinite(material.bounciness) ||
      material.bounciness < 0 || material.bounciness > 1) {
    log::Error("{} on {}: friction must be 0 or more and bounciness within 0..1 (got {}, {}); kept the old material",
               TypeName(), Owner() ? Owner()->Path() : std::string("?"), material.friction, material.bounciness);
    return;
  }
  material_ = material;
  ShapeChanged();
}

void Collider::SetCenter(Vec3 center) {
  if (!Finite(center)) {
    log::Error("{} on {}: the centre must be finite; kept the old one", TypeName(),
               Owner() ? Owner()->Path() : std::string("?"));
    return;
  }
  center_ = center;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  // The constructors call the setters while physics_ is still null, so there the values are just
  // stored. Testing wantsWorld_ too lets a change reach Physics when the collider is enabled but
  // has no link.
  if (physics_ && (link_ || wantsWorld_)) physics_->ColliderChanged(*this);
}

RigidBody* Collider::AttachedBody() const {
  if (!link_ || !link_->host) return nullptr;
  const physics_detail::PhysObject* h = link_->host;
  if (h->kind == physics_detail::kBody) return h->body;
  // A trigger's host is not the body itself; follows leads to the object whose body it moves with.
  if (h->kind == physics_detail::kTrigger && h->follows) return h->follows->body;
  return nullptr;
}

Bounds Collider::WorldBounds() const {
  if (!link_ || !link_->host) return Bounds(Owner() ? GetTransform().Position() : Vec3(0.0f), Vec3(0.0f));
  const btCollisionObject& co = *link_->host->co;
  // A child index of 0 or more means the shape is one part of a compound, so its own offset is
  // applied on top of the host's transform. An unrotated host at (10, 0, 0) with a local offset of
  // (0, 2, 0) puts the shape at (10, 2, 0).
  const btTransform w = link_->child >= 0 ? co.getWorldTransform() * link_->local : co.getWorldTransform();
  btVector3 mn, mx;
  link_->shape->getAabb(w, mn, mx);
  return Bounds::FromMinMax(physics_detail::ToVec(mn), physics_detail::ToVec(mx));
}

// --- BoxCollider ------------------------------------------------------------------------------------

BoxCollider::BoxCollider(Vec3 size, Vec3 center) : Collider(ColliderKind::Box), size_(Vec3(1.0f)) {
  // size_ already holds 1 on each axis, so a rejected argument leaves a usable box.
  SetSize(size);
  SetCenter(center);
}

void BoxCollider::SetSize(Vec3 size) {
  // All axes are checked before anything is stored, so a size of (2, 0, 1) changes none of them.
  if (!Positive(size.x) || !Positive(size.y) || !Positive(size.z)) {
    log::Error("BoxCollider: the size must be finite and above 0 on every axis (got {}, {}, {}); kept {}, {}, {}",
               size.x, size.y, size.z, size_.x, size_.y, size_.z);
    return;
  }
  size_ = size;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(const ShapeRequest& r) const {
  // Bullet boxes take half extents. Size (2, 1, 4) at scale (1, 3, 0.5) gives (1, 1.5, 1).
  const Vec3 half = size_ * 0.5f * r.scale;
  if (!Positive(half.x) || !Positive(half.y) || !Positive(half.z)) {
    log::Error("BoxCollider on {}: the object's scale leaves no volume; the collider is left out", r.where);
    return nullptr;
  }
  // A smallest half extent of 0.05 leads to a margin of 0.01; from 0.2 upwards the margin stays at
  // 0.04.
  auto box = std::make_unique<btBoxShape>(ToBt(half));
  // Bullet keeps a rounding margin inside the box; small boxes need a smaller one.
  box->setMargin(std::min(btScalar(0.04), std::min({half.x, half.y, half.z}) * btScalar(0.2)));
  return box;
}

// --- SphereCollider ---------------------------------------------------------------------------------

SphereCollider::SphereCollider(float radius, Vec3 center) : Collider(ColliderKind::Sphere), radius_(0.5f) {
  SetRadius(radius);
  SetCenter(center);
}

void SphereCollider::SetRadius(float radius) {
  if (!Positive(radius)) {
    log::Error("SphereCollider: the radius must be finite and above 0 (got {}); kept {}", radius, radius_);
    return;
  }
  radius_ = radius;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(const ShapeRequest& r) const {
  // A sphere has a single radius, so the largest axis scale decides: radius 0.5 at scale (1, 3, 2)
  // becomes 1.5.
  const float radius = radius_ * MaxOf(r.scale);
  if (!Positive(radius)) {
    log::Error("SphereCollider on {}: the object's scale leaves no volume; the collider is left out", r.where);
    return nullptr;
  }
  return std::make_unique<btSphereShape>(radius);
}

// --- CapsuleCollider --------------------------------------------------------------------------------

CapsuleCollider::CapsuleCollider(float radius, float height, Axis direction, Vec3 center)
    : Collider(ColliderKind::Capsule), radius_(0.5f), height_(2.0f), direction_(direction) {
  SetRadius(radius);
  SetHeight(height);
  SetCenter(center);
}

void CapsuleCollider::SetRadius(float radius) {
  if (!Positive(radius)) {
    log::Error("CapsuleCollider: the radius must be finite and above 0 (got {}); kept {}", radius, radius_);
    return;
  }
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  // Unlike the radius, a height of 0 is accepted, because BuildShape turns a too short capsule
  // into a sphere.
  if (!std::isfinite(height) || height < 0) {
    log::Error("CapsuleCollider: the height must be finite and 0 or more (got {}); kept {}", height, height_);
    return;
  }
  height_ = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(Axis direction) {
  if (direction_ == direction) return;
  direction_ = direction;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(const ShapeRequest& r) const {
  const int axis = int(direction_);
  const float along = r.scale[axis];
  // The modulo picks the two axes across the capsule: for Y (1) they are 2 and 0. The larger scale
  // wins, as the cross-section is round.
  const float across = std::max(r.scale[(axis + 1) % 3], r.scale[(axis + 2) % 3]);
  const float radius = radius_ * across;
  // Bullet's capsule height leaves out the two caps. Radius 0.5 and height 2 at scale 1 leave a
  // cylinder of 1; at scale (3, 1, 1) the radius is 1.5, and 2 - 3 is raised to 0.
  const float cylinder = std::max(0.0f, height_ * along - 2 * radius);
  if (!Positive(radius) || !std::isfinite(cylinder)) {
    log::Error("CapsuleCollider on {}: the object's scale leaves no volume; the collider is left out", r.where);
    return nullptr;
  }
  if (cylinder <= 0) return std::make_unique<btSphereShape>(radius);
  switch (direction_) {
    case Axis::X: return std::make_unique<btCapsuleShapeX>(radius, cylinder);
    case Axis::Z: return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
    case Axis::Y: break;
  }
  // Bullet's plain capsule lies along Y, so this one serves Axis::Y.
  return std::make_unique<btCapsuleShape>(radius, cylinder);
}

// --- MeshCollider -----------------------------------------------------------------------------------

MeshCollider::MeshCollider(std::vector<Vec3> vertices, std::vector<uint32_t> indices, bool convex)
    : Collider(ColliderKind::Mesh), convex_(convex) {
  SetMesh(std::move(vertices), std::move(indices));
}

void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
  // Nothing is checked here; bad arrays are stored and refused when BuildShape runs.
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
  if (convex_ == convex) return;
  convex_ = convex;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(const ShapeRequest& r) const {
  if (vertices_.empty() || indices_.empty() || indices_.size() % 3 != 0) {
    log::Error("MeshCollider on {}: needs vertices and three indices per triangle (got {} vertices, {} indices); "
               "the collider is left out",
               r.where, vertices_.size(), indices_.size());
    return nullptr;
  }
  // Bullet does not check indices itself, so one beyond the end would make it read outside the
  // vertex array.
  for (uint32_t i : indices_)
    if (i >= vertices_.size()) {
      log::Error("MeshCollider on {}: index {} names no vertex ({} vertices); the collider is left out", r.where, i,
                 vertices_.size());
      return nullptr;
    }
  for (const Vec3& v : vertices_)
    if (!Finite(v)) {
      log::Error("MeshCollider on {}: a vertex is not finite; the collider is left out", r.where);
      return nullptr;
    }
  // The request can demand a hull even when convex_ is off. The hull is made from all vertices,
  // including those no triangle uses.
  if (r.convex || convex_) {
    auto hull = std::make_unique<btConvexHullShape>();
    // Passing false puts off updating the bounds for each point; the call after the loop does it
    // once.
    for (const Vec3& v : vertices_) hull->addPoint(ToBt(v * r.scale), false);
    hull->recalcLocalAabb();
    hull->optimizeConvexHull();
    hull->setMargin(r.trigger ? btScalar(0) : btScalar(0.01));
    return hull;
  }
  // Bullet reads the indices as int, hence the converted copy.
  std::vector<int> idx(indices_.begin(), indices_.end());
  std::vector<btScalar> verts;
  verts.reserve(vertices_.size() * 3);
  for (const Vec3& v : vertices_) {
    // The scale is baked into the copied vertices, so a different scale needs a new build.
    const Vec3 s = v * r.scale;
    verts.insert(verts.end(), {s.x, s.y, s.z});
  }
  return std::make_unique<MeshShape>(std::move(idx), std::move(verts));
}

}  // namespace engine
