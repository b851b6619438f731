#pragma once
// Meshes: procedural primitives (box, cylinder, sphere, plane, wedge, triangular prism, capsule) and
// meshes made from vertex data, shared by name. The bounds are known without building anything;
// the vertex data is built the first time the front end asks for it.
//
// Every primitive is a unit shape stretched by `size`, centred on the origin unless stated:
//   Box              size is the full extent on each axis
//   Sphere           ellipsoid filling the size box
//   Cylinder         axis y, diameter size.x (x) / size.z (z), height size.y
//   Capsule          axis y, total height size.y (caps included), diameter size.x / size.z
//   Plane            in the x/z plane facing +y, size.x by size.z (size.y ignored)
//   Wedge            a ramp: floor at y = -size.y/2, rising from the front edge (z = -size.z/2)
//                    to the full height at the back (z = +size.z/2)
//   TriangularPrism  vertical slat: an equilateral triangle of edge size.x (stretched by size.z
//                    along z) around its centroid at the origin, extruded over size.y. Side face 0
//                    faces -z; turning the prism +120° about y brings face 1 to the front, then 2.
//                    Sub-meshes 0, 1, 2 are the three faces, 3 the two ends.
// Triangles wind counter-clockwise seen from outside (front faces for the left-handed camera).
#include "platform/core/Engine.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

enum class MeshKind { Box, Cylinder, Sphere, Plane, Wedge, TriangularPrism, Capsule, Custom };
std::string_view MeshKindName(MeshKind kind);

struct SubMesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;    // one per position, unit length
  std::vector<Vec2> uvs;        // one per position
  std::vector<uint32_t> indices;  // triangles
  std::vector<SubMesh> subMeshes; // material slot i draws subMeshes[i]
};

class Mesh {
 public:
  // A primitive. Sizes below 0 are taken as their magnitude; segments are clamped to 3..256.
  Mesh(std::string name, MeshKind kind, Vec3 size = Vec3(1.0f), int segments = 24);
  // A mesh from vertex data (kind Custom). Data with mismatched arrays or indices out of range is
  // refused: the mesh is then empty (logged).
  static std::shared_ptr<Mesh> FromData(std::string name, MeshData data);
  // A custom mesh whose vertex data `build` makes on the first Data() call, so a run that never
  // draws never pays for it. `bounds` must hold every vertex; `subMeshes` is the count it makes.
  static std::shared_ptr<Mesh> Deferred(std::string name, Bounds bounds, size_t subMeshes,
                                        std::function<MeshData()> build);

  const std::string& Name() const { return name_; }
  MeshKind Kind() const { return kind_; }
  Vec3 Size() const { return size_; }
  int Segments() const { return segments_; }
  // The box around the mesh in its own space.
  const Bounds& LocalBounds() const { return bounds_; }
  size_t SubMeshCount() const;
  // Vertex data; built on first call.
  const MeshData& Data() const;
  bool IsBuilt() const { return built_; }

 private:
  Mesh(std::string name) : name_(std::move(name)), kind_(MeshKind::Custom) {}

  std::string name_;
  MeshKind kind_;
  Vec3 size_{1.0f};
  int segments_ = 24;
  Bounds bounds_;
  mutable MeshData data_;
  mutable bool built_ = false;
  mutable std::function<MeshData()> deferred_;
  size_t deferredSubMeshes_ = 0;
};

// The meshes of this run by name. "Box", "Cylinder", "Sphere", "Plane", "Wedge" (also "Ramp"),
// "TriangularPrism" and "Capsule" are the unit primitives, made on first request.
class Meshes : public Service {
 public:
  explicit Meshes(Engine&) {}
  // The mesh, or null with an error line.
  std::shared_ptr<Mesh> Get(std::string_view name);
  // A shared primitive of this kind and size ("Box 2x1x4" and so on), made once.
  std::shared_ptr<Mesh> Primitive(MeshKind kind, Vec3 size = Vec3(1.0f), int segments = 24);
  bool Register(std::shared_ptr<Mesh> mesh);

 private:
  std::unordered_map<std::string, std::shared_ptr<Mesh>> meshes_;
};

}  // namespace engine
