#pragma once
// A collider made from a triangle mesh.
//
// On static scenery the triangles themselves collide (a surface: a body inside a closed mesh
// touches nothing). On a moving body, as a trigger, or when `convex` is set, the mesh's convex
// hull is used instead.
#include "platform/physics/Collider.h"

#include <cstdint>
#include <vector>

namespace engine {

class MeshCollider final : public Collider {
 public:
  MeshCollider() : Collider(ColliderKind::Mesh) {}
  MeshCollider(std::vector<Vec3> vertices, std::vector<uint32_t> indices, bool convex = false);

  const std::vector<Vec3>& Vertices() const { return vertices_; }
  const std::vector<uint32_t>& Indices() const { return indices_; }
  // Vertices in object units and three indices per triangle; every index must name a vertex.
  void SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
  bool Convex() const { return convex_; }
  void SetConvex(bool convex);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const physics_detail::ShapeRequest& request) const override;

 private:
  std::vector<Vec3> vertices_;     // Object units.
  std::vector<uint32_t> indices_;  // Three per triangle.
  bool convex_ = false;            // Use the convex hull even on static scenery.
};

}  // namespace engine
