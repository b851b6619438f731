/*
 * Builds triangle meshes from primitive shapes or supplied vertex data, and caches them by name.
 * Constructing a primitive only records its settings and works out its bounds; the first Data()
 * call runs the matching builder, stores the arrays and sets built_, and later calls return the
 * stored arrays. The builders add vertices and triangles through Builder, which settles winding
 * and cuts the index list into submeshes. Every shape except the capsule is built at unit size and
 * then stretched by Data(). FromData checks its arrays at once, while Deferred puts off both
 * building and checking until Data().
 */
#include "platform/render/Mesh.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

// The names become part of the cache key in Meshes::Primitive, so two kinds must not share one.
// The last return covers a value outside the enum.
std::string_view MeshKindName(MeshKind kind) {
  switch (kind) {
    case MeshKind::Box: return "Box";
    case MeshKind::Cylinder: return "Cylinder";
    case MeshKind::Sphere: return "Sphere";
    case MeshKind::Plane: return "Plane";
    case MeshKind::Wedge: return "Wedge";
    case MeshKind::TriangularPrism: return "TriangularPrism";
    case MeshKind::Capsule: return "Capsule";
    case MeshKind::Custom: return "Custom";
  }
  return "Custom";
}

namespace {

constexpr float kPrismRadius = 0.57735026919f;  // circumradius of a unit-edge triangle, 1/sqrt(3)

// Collects the arrays of one mesh. V grows positions, normals and uvs together so that one index
// serves all three. Add vertices before the triangles that use them, since Tri reads their
// positions and normals, and finish each group with EndSub, or its indices belong to no submesh.
struct Builder {
  MeshData d;
  uint32_t subStart = 0;

  uint32_t V(Vec3 p, Vec3 n, Vec2 uv) {
    d.positions.push_back(p);
    d.normals.push_back(n);
    d.uvs.push_back(uv);
    return static_cast<uint32_t>(d.positions.size() - 1);
  }
  // Orders the triangle so it winds counter-clockwise seen from the side its normals face. In our
  // left-handed space that makes cross(b - a, c - a) point against the normals.
  void Tri(uint32_t a, uint32_t b, uint32_t c) {
    // For corners (0,0,0), (1,0,0), (1,1,0) with normals (0,0,-1), the cross is (0,0,1) and the
    // dot is -3, so the order stays. With normals (0,0,1) the dot is 3 and b and c swap.
    const Vec3 cross = glm::cross(d.positions[b] - d.positions[a], d.positions[c] - d.positions[a]);
    const Vec3 n = d.normals[a] + d.normals[b] + d.normals[c];
    if (glm::dot(cross, n) > 0.0f) std::swap(b, c);
    d.indices.insert(d.indices.end(), {a, b, c});
  }
  // Pass the corners in order around the outline, in either direction: the split runs along a to
  // c, and Tri corrects each half.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t e) {
    Tri(a, b, c);
    Tri(a, c, e);
  }
  // A flat rectangle around `c` facing `n`, `up` along its height; uv (0,0) at the lower left as
  // seen from the front.
  void Face(Vec3 c, Vec3 n, Vec3 up, float halfWidth, float halfHeight) {
    // -n is the direction a viewer in front looks along. For n = (0,0,-1) and up = (0,1,0) this
    // gives (1,0,0). Both must be unit length and perpendicular, or the rectangle is skewed or
    // resized.
    const Vec3 right = glm::cross(up, -n);
    const uint32_t a = V(c - right * halfWidth - up * halfHeight, n, {0, 0});
    const uint32_t b = V(c + right * halfWidth - up * halfHeight, n, {1, 0});
    const uint32_t e = V(c + right * halfWidth + up * halfHeight, n, {1, 1});
    const uint32_t f = V(c - right * halfWidth + up * halfHeight, n, {0, 1});
    Quad(a, b, e, f);
  }
  void EndSub() {
    // Records where the group starts and how many indices it has. A box ends with 36 indices in
    // one group, {0, 36}; a prism gives {0, 6}, {6, 6}, {12, 6} and {18, 6}.
    const auto end = static_cast<uint32_t>(d.indices.size());
    d.subMeshes.push_back({subStart, end - subStart});
    subStart = end;
  }
};

void BuildBox(Builder& b) {
  const Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  // Faces do not share corner vertices, because a vertex holds one normal and the edges must stay
  // sharp: 6 faces make 24 vertices.
  b.Face(-z * 0.5f, -z, y, 0.5f, 0.5f);
  b.Face(z * 0.5f, z, y, 0.5f, 0.5f);
  b.Face(-x * 0.5f, -x, y, 0.5f, 0.5f);
  b.Face(x * 0.5f, x, y, 0.5f, 0.5f);
  // The top and bottom take z as their up direction, since y is parallel to their normals and
  // would give a zero right vector.
  b.Face(y * 0.5f, y, z, 0.5f, 0.5f);
  b.Face(-y * 0.5f, -y, z, 0.5f, 0.5f);
  b.EndSub();
}

void BuildPlane(Builder& b) {
  b.Face(Vec3(0), Vec3(0, 1, 0), Vec3(0, 0, 1), 0.5f, 0.5f);
  b.EndSub();
}

void BuildSphere(Builder& b, int segments) {
  // Half as many bands from pole to pole as around, since that arc is half as long, but at least 2
  // so there is an equator: 24 segments give 12 bands, 3 give 2.
  const int lon = segments, lat = std::max(2, segments / 2);
  for (int i = 0; i <= lat; ++i) {
    const float theta = Pi * i / lat;
    // The last column repeats the first position with u = 1 instead of 0. Without it the final
    // strip would run the texture backwards to u = 0.
    for (int j = 0; j <= lon; ++j) {
      const float phi = 2 * Pi * j / lon;
      const Vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      b.V(n * 0.5f, n, {static_cast<float>(j) / lon, 1.0f - static_cast<float>(i) / lat});
    }
  }
  for (int i = 0; i < lat; ++i)
    for (int j = 0; j < lon; ++j) {
      const uint32_t a = static_cast<uint32_t>(i * (lon + 1) + j), c = a + static_cast<uint32_t>(lon + 1);
      // All vertices of a pole row lie on one point, so one triangle of each cell there would have
      // no area. The top row skips the first triangle and the bottom row the second.
      if (i > 0) b.Tri(a, c, a + 1);
      if (i < lat - 1) b.Tri(a + 1, c, c + 1);
    }
  b.EndSub();
}

void BuildCylinder(Builder& b, int segments) {
  // Each column adds a bottom vertex, then a top one, so column j starts at index 2j; the quads
  // below rely on that. The extra column closes the texture seam.
  for (int j = 0; j <= segments; ++j) {
    const float phi = 2 * Pi * j / segments;
    const Vec3 n(std::cos(phi), 0, std::sin(phi));
    const float u = static_cast<float>(j) / segments;
    b.V(n * 0.5f + Vec3(0, -0.5f, 0), n, {u, 0});
    b.V(n * 0.5f + Vec3(0, 0.5f, 0), n, {u, 1});
  }
  for (int j = 0; j < segments; ++j) {
    const auto a = static_cast<uint32_t>(j * 2);
    b.Quad(a, a + 2, a + 3, a + 1);
  }
  // The caps need their own vertices because their normals point along y, while those of the side
  // point outwards.
  for (float side : {-1.0f, 1.0f}) {
    const Vec3 n(0, side, 0);
    const uint32_t centre = b.V(Vec3(0, 0.5f * side, 0), n, {0.5f, 0.5f});
    // Taken after the centre vertex is added, so it is the index of the first rim vertex.
    const auto ring = static_cast<uint32_t>(b.d.positions.size());
    for (int j = 0; j <= segments; ++j) {
      const float phi = 2 * Pi * j / segments;
      const float cx = std::cos(phi), sz = std::sin(phi);
      b.V(Vec3(cx * 0.5f, 0.5f * side, sz * 0.5f), n, {cx * 0.5f + 0.5f, sz * 0.5f + 0.5f});
    }
    for (int j = 0; j < segments; ++j) b.Tri(centre, ring + static_cast<uint32_t>(j), ring + static_cast<uint32_t>(j + 1));
  }
  b.EndSub();
}

// Built at its final size, so the caps stay round when the capsule is long.
void BuildCapsule(Builder& b, Vec3 size, int segments) {
  // The footprint may be an ellipse; the smaller radius sets how tall the caps are.
  const float rx = size.x * 0.5f, rz = size.z * 0.5f, r = std::min(rx, rz);
  // Half the length of the straight part. Size (1, 2, 1) gives r = 0.5, half = 0.5 and a height of
  // 2. Size (1, 0.5, 1) is too short for its caps, so half is 0 and the height becomes 1.
  const float half = std::max(0.0f, size.y * 0.5f - r);
  const int lon = segments, capRings = std::max(2, segments / 4);
  const float height = 2 * half + 2 * r;
  // Rings from the top pole down: top cap, then bottom cap (the straight part joins the equators).
  std::vector<std::pair<float, float>> rings;  // (theta, y offset of the cap centre)
  for (int i = 0; i <= capRings; ++i) rings.push_back({0.5f * Pi * i / capRings, half});
  // Starts again at the equator, this time at -half. The pair of equator rings forms the straight
  // wall, which has no area when half is 0.
  for (int i = 0; i <= capRings; ++i) rings.push_back({0.5f * Pi + 0.5f * Pi * i / capRings, -half});
  const int cols = lon + 1;
  for (auto [theta, centre] : rings) {
    for (int j = 0; j <= lon; ++j) {
      const float phi = 2 * Pi * j / lon;
      const float s = std::sin(theta), c = std::cos(theta);
      const Vec3 p(rx * s * std::cos(phi), centre + r * c, rz * s * std::sin(phi));
      // Dividing by each radius gives the true normal of an elliptical cap; the direction from the
      // cap centre would be right only when the radii are equal. The floors prevent division by
      // zero on a flat axis.
      const Vec3 n = Normalized(Vec3(s * std::cos(phi) / std::max(rx, 1e-6f), c / std::max(r, 1e-6f),
                                     s * std::sin(phi) / std::max(rz, 1e-6f)));
      const float v = height > 0 ? (p.y + half + r) / height : 0.5f;
      b.V(p, n, {static_cast<float>(j) / lon, v});
    }
  }
  const int rowCount = static_cast<int>(rings.size());
  for (int i = 0; i + 1 < rowCount; ++i)
    for (int j = 0; j < lon; ++j) {
      const auto a = static_cast<uint32_t>(i * cols + j), c = a + static_cast<uint32_t>(cols);
      // As on the sphere, the first and last rows leave out the triangles that would collapse at a
      // pole.
      if (i > 0) b.Tri(a, c, a + 1);
      if (i + 1 < rowCount - 1) b.Tri(a + 1, c, c + 1);
    }
  b.EndSub();
}

void BuildWedge(Builder& b) {
  // The slope climbs from the bottom edge A-B at -z to the top edge E-F at +z, so the shape has no
  // upright face at -z.
  const Vec3 A(-0.5f, -0.5f, -0.5f), B(0.5f, -0.5f, -0.5f), C(-0.5f, -0.5f, 0.5f), D(0.5f, -0.5f, 0.5f);
  const Vec3 E(-0.5f, 0.5f, 0.5f), F(0.5f, 0.5f, 0.5f);
  auto quad = [&](Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 n) {
    // C++ does not fix the order in which these V calls run, so the vertices may be stored in a
    // different order. Each index still names its own corner, so the shape is the same.
    b.Quad(b.V(p0, n, {0, 0}), b.V(p1, n, {1, 0}), b.V(p2, n, {1, 1}), b.V(p3, n, {0, 1}));
  };
  quad(A, B, D, C, Vec3(0, -1, 0));
  quad(D, C, E, F, Vec3(0, 0, 1));
  quad(A, B, F, E, Normalized(Vec3(0, 1, -1)));
  const Vec3 left(-1, 0, 0), right(1, 0, 0);
  b.Tri(b.V(A, left, {1, 0}), b.V(C, left, {0, 0}), b.V(E, left, {0, 1}));
  b.Tri(b.V(B, right, {0, 0}), b.V(D, right, {1, 0}), b.V(F, right, {1, 1}));
  b.EndSub();
}

Vec3 PrismCorner(int k) {
  // Gives (0, 0.577), (0.5, -0.289) and (-0.5, -0.289) in x and z: edges of length 1, with the
  // centroid at the origin.
  const float yaw = 2 * Pi * k / 3;  // from +z towards +x
  return Vec3(kPrismRadius * std::sin(yaw), 0, kPrismRadius * std::cos(yaw));
}

void BuildPrism(Builder& b) {
  // Face k is the side between these corners; its outward normal points at yaw 180, 60, 300.
  const int faces[3][2] = {{1, 2}, {0, 1}, {2, 0}};
  const Vec3 up(0, 1, 0);
  for (const auto& f : faces) {
    const Vec3 p = PrismCorner(f[0]), q = PrismCorner(f[1]);
    const Vec3 mid = (p + q) * 0.5f;
    // The centroid is at the origin, so the middle of a side already points straight outwards.
    const Vec3 n = Normalized(mid);
    const Vec3 right = glm::cross(up, -n);
    // Left and right corner as seen from outside.
    const Vec3 l = glm::dot(p - mid, right) < 0 ? p : q, r = l == p ? q : p;
    b.Quad(b.V(l + Vec3(0, -0.5f, 0), n, {0, 0}), b.V(r + Vec3(0, -0.5f, 0), n, {1, 0}),
           b.V(r + Vec3(0, 0.5f, 0), n, {1, 1}), b.V(l + Vec3(0, 0.5f, 0), n, {0, 1}));
    // Closes a submesh for each side; the two caps share a fourth. SubMeshCount states 4 without
    // building, so the two must change together.
    b.EndSub();
  }
  for (float side : {-1.0f, 1.0f}) {
    const Vec3 n(0, side, 0);
    uint32_t idx[3];
    for (int k = 0; k < 3; ++k) {
      const Vec3 c = PrismCorner(k);
      idx[k] = b.V(c + Vec3(0, 0.5f * side, 0), n, {c.x + 0.5f, c.z + 0.5f});
    }
    b.Tri(idx[0], idx[1], idx[2]);
  }
  b.EndSub();
}

// Must match what the builders emit, because bounds are served before any vertex exists. The prism
// is off centre in z: -0.289 to 0.577 puts its centre at 0.144.
Bounds UnitBounds(MeshKind kind) {
  switch (kind) {
    case MeshKind::Plane: return Bounds(Vec3(0), Vec3(1, 0, 1));
    case MeshKind::TriangularPrism: {
      const float zMin = -0.5f * kPrismRadius, zMax = kPrismRadius;
      return Bounds::FromMinMax(Vec3(-0.5f, -0.5f, zMin), Vec3(0.5f, 0.5f, zMax));
    }
    default: return Bounds(Vec3(0), Vec3(1));
  }
}

Vec3 Abs(Vec3 v) { return Vec3(std::abs(v.x), std::abs(v.y), std::abs(v.z)); }

}  // namespace

// Negative sizes are made positive, so the later stretch cannot mirror the shape and reverse its
// winding. Segments are held to 3..256, as fewer than 3 cannot enclose a volume.
Mesh::Mesh(std::string name, MeshKind kind, Vec3 size, int segments)
    : name_(std::move(name)), kind_(kind), size_(Abs(size)), segments_(std::clamp(segments, 3, 256)) {
  if (kind_ == MeshKind::Custom) {
    log::Error("Mesh '{}': a custom mesh needs vertex data (Mesh::FromData); it stays empty", name_);
    built_ = true;
    return;
  }
  if (kind_ == MeshKind::Capsule) {
    const float r = std::min(size_.x, size_.z) * 0.5f;
    // Mirrors BuildCapsule, where a capsule is never shorter than its two caps.
    bounds_ = Bounds(Vec3(0), Vec3(size_.x, std::max(size_.y, 2 * r), size_.z));
    return;
  }
  const Bounds unit = UnitBounds(kind_);
  bounds_.center = unit.center * size_;
  bounds_.extents = unit.extents * size_;
}

// Always returns a mesh, never null; inconsistent input gives an empty one with no submeshes.
// Missing uvs become zero, missing normals are computed, and a missing submesh list becomes one
// covering all indices.
std::shared_ptr<Mesh> Mesh::FromData(std::string name, MeshData data) {
  auto mesh = std::shared_ptr<Mesh>(new Mesh(std::move(name)));
  mesh->built_ = true;
  const size_t n = data.positions.size();
  bool ok = data.indices.size() % 3 == 0 && (data.normals.empty() || data.normals.size() == n) &&
            (data.uvs.empty() || data.uvs.size() == n);
  for (uint32_t i : data.indices) ok = ok && i < n;
  // The sum is widened to size_t so that a large start and count cannot wrap around 32 bits and
  // pass the test.
  for (const SubMesh& s : data.subMeshes)
    ok = ok && static_cast<size_t>(s.firstIndex) + s.indexCount <= data.indices.size() && s.indexCount % 3 == 0;
  if (!ok) {
    log::Error("Mesh '{}': vertex data is inconsistent (array sizes or indices); the mesh is empty", mesh->name_);
    return mesh;
  }
  if (data.uvs.empty()) data.uvs.assign(n, Vec2(0.0f));
  if (data.normals.empty()) {
    // Area-weighted face normals; a triangle's front is where cross(b - a, c - a) does not point.
    data.normals.assign(n, Vec3(0.0f));
    for (size_t t = 0; t + 2 < data.indices.size(); t += 3) {
      const uint32_t a = data.indices[t], b = data.indices[t + 1], c = data.indices[t + 2];
      // The cross product's length is twice the triangle's area, so summing before normalizing
      // lets larger triangles count for more at a shared vertex.
      const Vec3 face = -glm::cross(data.positions[b] - data.positions[a], data.positions[c] - data.positions[a]);
      data.normals[a] += face;
      data.normals[b] += face;
      data.normals[c] += face;
    }
    for (auto& v : data.normals) v = Normalized(v);
  }
  if (data.subMeshes.empty()) data.subMeshes.push_back({0, static_cast<uint32_t>(data.indices.size())});
  if (n > 0) {
    Vec3 lo = data.positions[0], hi = data.positions[0];
    for (const Vec3& p : data.positions) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    mesh->bounds_ = Bounds::FromMinMax(lo, hi);
    mesh->size_ = hi - lo;
  }
  mesh->data_ = std::move(data);
  return mesh;
}

// The bounds and submesh count are promises used until the data is built, so they must agree with
// what build returns. After that SubMeshCount reports the real number, while the bounds stay as
// given.
std::shared_ptr<Mesh> Mesh::Deferred(std::string name, Bounds bounds, size_t subMeshes, std::function<MeshData()> build) {
  auto mesh = std::shared_ptr<Mesh>(new Mesh(std::move(name)));
  mesh->bounds_ = bounds;
  mesh->size_ = bounds.extents * 2.0f;
  mesh->deferredSubMeshes_ = subMeshes;
  mesh->deferred_ = std::move(build);
  return mesh;
}

size_t Mesh::SubMeshCount() const {
  if (built_) return data_.subMeshes.size();
  if (deferred_) return deferredSubMeshes_;
  return kind_ == MeshKind::TriangularPrism ? 4 : 1;
}

const MeshData& Mesh::Data() const {
  if (built_) return data_;
  if (deferred_) {
    // Checked and completed like any vertex data; the bounds stay the ones promised.
    auto made = FromData(name_, deferred_());
    data_ = std::move(made->data_);
    // Releases the function and whatever it captured, since it runs only once.
    deferred_ = nullptr;
    built_ = true;
    return data_;
  }
  Builder b;
  switch (kind_) {
    case MeshKind::Box: BuildBox(b); break;
    case MeshKind::Plane: BuildPlane(b); break;
    case MeshKind::Sphere: BuildSphere(b, segments_); break;
    case MeshKind::Cylinder: BuildCylinder(b, segments_); break;
    case MeshKind::Wedge: BuildWedge(b); break;
    case MeshKind::TriangularPrism: BuildPrism(b); break;
    case MeshKind::Capsule: BuildCapsule(b, size_, segments_); break;
    case MeshKind::Custom: break;
  }
  if (kind_ != MeshKind::Capsule) {
    // Stretch the unit shape; normals go through the inverse scale (a zero axis counts as 1).
    const Vec3 inv(size_.x > 0 ? 1 / size_.x : 1, size_.y > 0 ? 1 / size_.y : 1, size_.z > 0 ? 1 / size_.z : 1);
    // A wedge of size (1, 1, 2) shows why normals need the inverse: its slope normal (0, 0.707,
    // -0.707) becomes (0, 0.894, -0.447), still at right angles to the slope direction (0, 1, 2).
    // Scaling it by the size would tilt it the wrong way.
    for (auto& p : b.d.positions) p *= size_;
    for (auto& nrm : b.d.normals) nrm = Normalized(nrm * inv);
  }
  data_ = std::move(b.d);
  built_ = true;
  return data_;
}

// --- Meshes ------------------------------------------------------------------------------------------

namespace {

struct NamedPrimitive {
  const char* name;
  MeshKind kind;
  Vec3 size;
};

// Shapes that Meshes::Get can make by name. Ramp and Wedge have the same shape but are cached as
// two separate meshes.
const NamedPrimitive kPrimitives[] = {
    {"Box", MeshKind::Box, Vec3(1)},
    {"Cylinder", MeshKind::Cylinder, Vec3(1)},
    {"Sphere", MeshKind::Sphere, Vec3(1)},
    {"Plane", MeshKind::Plane, Vec3(1)},
    {"Wedge", MeshKind::Wedge, Vec3(1)},
    {"Ramp", MeshKind::Wedge, Vec3(1)},
    {"TriangularPrism", MeshKind::TriangularPrism, Vec3(1)},
    {"Capsule", MeshKind::Capsule, Vec3(1, 2, 1)},
};

}  // namespace

std::shared_ptr<Mesh> Meshes::Get(std::string_view name) {
  // The cache is searched first, so a mesh registered as "Box" before or after is returned instead
  // of the built-in shape.
  auto it = meshes_.find(std::string(name));
  if (it != meshes_.end()) return it->second;
  for (const auto& p : kPrimitives) {
    if (name != p.name) continue;
    auto mesh = std::make_shared<Mesh>(p.name, p.kind, p.size);
    meshes_.emplace(p.name, mesh);
    return mesh;
  }
  log::Error("Meshes: no mesh named '{}'", name);
  return nullptr;
}

std::shared_ptr<Mesh> Meshes::Primitive(MeshKind kind, Vec3 size, int segments) {
  if (kind == MeshKind::Custom) {
    log::Error("Meshes: a custom mesh is not a primitive; register it instead");
    return nullptr;
  }
  // The key spells out every input, so equal requests share one mesh and a different size or
  // segment count gets its own.
  const std::string name = fmt::format("{} {}x{}x{}/{}", MeshKindName(kind), size.x, size.y, size.z, segments);
  auto it = meshes_.find(name);
  if (it != meshes_.end()) return it->second;
  auto mesh = std::make_shared<Mesh>(name, kind, size, segments);
  meshes_.emplace(name, mesh);
  return mesh;
}

bool Meshes::Register(std::shared_ptr<Mesh> mesh) {
  if (!mesh) {
    log::Error("Meshes: refused to register an empty mesh");
    return false;
  }
  // Replaces any mesh of the same name for later lookups; holders of the old pointer keep the old
  // mesh.
  meshes_[mesh->Name()] = std::move(mesh);
  return true;
}

}  // namespace engine
