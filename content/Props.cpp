/*
 * Builds scenery, cones and parked cars from a few unit shapes, gathering triangles by surface so
 * that each surface becomes one sub-mesh with one material. Static props are recorded by ground
 * cell, and finishing the scenery makes one object per filled cell, whose mesh is expanded from
 * the recorded props later. Cones and parked cars are objects of their own, with a collider and a
 * mesh shared through a static cache. Throughout, the material list has to follow the order of the
 * sub-meshes, which is the order of the surfaces in the part map.
 */
#include "content/Props.h"

#include "content/cars/CarContent.h"
#include "garage/ColorCode.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Material.h"
#include "platform/render/Lod.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace backlot::content::props {

using art::Surface;
using engine::Mat4;
using engine::MeshKind;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// Unit primitives, built once: props copy their vertices.
const engine::MeshData& Unit(MeshKind kind, int segments) {
  // The cache holds its meshes until the program ends, so the returned reference stays valid. The
  // key gives each kind a block of 1000 numbers, which keeps keys apart as long as segments stay
  // below 1000.
  static std::unordered_map<int, std::shared_ptr<engine::Mesh>> cache;
  const int key = static_cast<int>(kind) * 1000 + segments;
  auto& mesh = cache[key];
  if (!mesh) mesh = std::make_shared<engine::Mesh>(fmt::format("PropUnit_{}", key), kind, Vec3(1.0f), segments);
  return mesh->Data();
}

Mat4 Pose(Vec3 position, Vec3 euler, Vec3 scale = Vec3(1.0f)) { return engine::TRS(position, engine::FromEuler(euler), scale); }

// The SplitMix64 step: it spreads neighbouring seeds over the whole 64-bit range, so obstacles
// numbered in a row don't get cars in a row. Unsigned overflow wraps and is part of the
// calculation.
uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

}  // namespace

// --- mesh parts ------------------------------------------------------------------------------------

void PropMesh::AddData(Surface s, const engine::MeshData& data, const Mat4& m, bool planarUv) {
  // The vertex count before this piece is added becomes the offset for its indices, which count
  // from zero in the source data.
  Part& p = For(s);
  const auto base = static_cast<uint32_t>(p.positions.size());
  // Normals need the inverse transpose to stay perpendicular when a box is stretched unevenly. It
  // exists only for a matrix that can be inverted, so no scale may be zero.
  const glm::mat3 turn = glm::transpose(glm::inverse(glm::mat3(m)));
  const float tile = std::max(art::MetresPerTile(s), 0.01f);
  for (size_t i = 0; i < data.positions.size(); ++i) {
    const Vec3 pos = Vec3(m * engine::Vec4(data.positions[i], 1.0f));
    const Vec3 n = glm::normalize(turn * data.normals[i]);
    p.positions.push_back(pos);
    p.normals.push_back(n);
    if (planarUv) {
      // Projected on the face's main plane, in metres over the tile size: one density everywhere.
      const Vec3 a = glm::abs(n);
      // The largest component of the normal picks the plane, with ties going to y and then x. A
      // top face point at x 4, z 6 with a 2 m tile gets (2, 3), so a longer box repeats its
      // texture and doesn't stretch it. Positions are taken before the prop is posed in the world,
      // so the pattern turns with the prop.
      Vec2 uv = a.y >= a.x && a.y >= a.z ? Vec2(pos.x, pos.z) : (a.x >= a.z ? Vec2(pos.z, pos.y) : Vec2(pos.x, pos.y));
      p.uvs.push_back(uv / tile);
    } else {
      p.uvs.push_back(data.uvs[i]);
    }
  }
  for (uint32_t index : data.indices) p.indices.push_back(base + index);
}

void PropMesh::Box(Surface s, Vec3 centre, Vec3 size, Vec3 euler) {
  AddData(s, Unit(MeshKind::Box, 24), Pose(centre, euler, size), true);
}

// Reshapes a copy of the unit cylinder, since the unit mesh is shared. Heights y0 and y1 are
// measured from the base point; r0 is the radius at y0 and r1 the one at y1.
void PropMesh::Frustum(Surface s, Vec3 base, float y0, float y1, float r0, float r1, int segments) {
  const engine::MeshData& unit = Unit(MeshKind::Cylinder, segments);
  engine::MeshData d = unit;
  const float rise = y1 - y0;
  // The upward part of the side normal is the radius lost per metre of height: the traffic cone
  // has (0.16 - 0.03) / 0.66, about 0.2. The lower limit avoids a division by zero when both
  // heights are equal.
  const float lean = (r0 - r1) / std::max(std::abs(rise), 0.001f);
  for (size_t i = 0; i < d.positions.size(); ++i) {
    Vec3& p = d.positions[i];
    const float t = p.y + 0.5f;
    // The unit cylinder has radius 0.5, hence the factor 2. At the top of the cone t is 1 and r is
    // 0.06, which takes an x of 0.5 to 0.03, the wanted top radius.
    const float r = (r0 + (r1 - r0) * t) * 2.0f;
    p = Vec3(p.x * r, y0 + rise * t, p.z * r);
    Vec3& n = d.normals[i];
    // End caps have normals pointing straight up or down and keep them; the test picks out the
    // side's vertices.
    if (std::abs(n.y) < 0.5f) n = glm::normalize(Vec3(n.x, lean, n.z));  // the side leans in
  }
  AddData(s, d, glm::translate(Mat4(1.0f), base), false);
}

// The cylinder stands along y, and the quarter turn about z lays it along x, the axle's direction.
// The scale applies before the turn, which is why the width sits in its y component.
void PropMesh::Wheel(Surface s, Vec3 centre, float radius, float width, int segments) {
  AddData(s, Unit(MeshKind::Cylinder, segments), Pose(centre, {0, 0, 90}, {2 * radius, width, 2 * radius}), false);
}

void PropMesh::Sphere(Surface s, Vec3 centre, Vec3 size, int segments) {
  AddData(s, Unit(MeshKind::Sphere, segments), Pose(centre, Vec3(0.0f), size), true);
}

void PropMesh::Decal(Surface s, Vec3 centre, Vec2 size, float yaw) {
  // The plane's own texture range: a painted picture (an arrow) covers the decal once, +v ahead.
  AddData(s, Unit(MeshKind::Plane, 3), Pose(centre, {0, yaw, 0}, {size.x, 1.0f, size.y}), false);
}

// Copies the parts of another mesh under a pose, keeping their texture coordinates as they were
// made. The other mesh must not be this one: the loop would read from the lists it is adding to
// and never reach their end.
void PropMesh::Append(const PropMesh& other, const Mat4& pose) {
  const glm::mat3 turn = glm::transpose(glm::inverse(glm::mat3(pose)));
  for (const auto& [s, src] : other.parts_) {
    Part& p = For(s);
    const auto base = static_cast<uint32_t>(p.positions.size());
    for (size_t i = 0; i < src.positions.size(); ++i) {
      const Vec3 world = Vec3(pose * engine::Vec4(src.positions[i], 1.0f));
      p.positions.push_back(world);
      p.normals.push_back(glm::normalize(turn * src.normals[i]));
      p.uvs.push_back(src.uvs[i]);
    }
    for (uint32_t index : src.indices) p.indices.push_back(base + index);
  }
}

std::vector<Surface> PropMesh::Surfaces() const {
  std::vector<Surface> out;
  for (const auto& [s, p] : parts_) out.push_back(s);
  return out;
}

size_t PropMesh::VertexCount() const {
  size_t n = 0;
  for (const auto& [s, p] : parts_) n += p.positions.size();
  return n;
}

// Joins the parts into one vertex list and one index list. The sub-mesh notes where its indices
// start before they are appended, and the indices are shifted by the vertices of the parts already
// joined.
engine::MeshData PropMesh::BuildData() const {
  engine::MeshData data;
  for (const auto& [s, p] : parts_) {
    const auto base = static_cast<uint32_t>(data.positions.size());
    engine::SubMesh sub{static_cast<uint32_t>(data.indices.size()), static_cast<uint32_t>(p.indices.size())};
    data.positions.insert(data.positions.end(), p.positions.begin(), p.positions.end());
    data.normals.insert(data.normals.end(), p.normals.begin(), p.normals.end());
    data.uvs.insert(data.uvs.end(), p.uvs.begin(), p.uvs.end());
    for (uint32_t index : p.indices) data.indices.push_back(base + index);
    data.subMeshes.push_back(sub);
  }
  return data;
}

std::pair<Vec3, Vec3> PropMesh::Extent() const {
  Vec3 lo(1e30f), hi(-1e30f);
  for (const auto& [s, p] : parts_)
    for (const Vec3& v : p.positions) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
  // The limits are still crossed only when there was no vertex; a point at the origin replaces
  // them.
  if (lo.x > hi.x) return {Vec3(0.0f), Vec3(0.0f)};
  return {lo, hi};
}

std::shared_ptr<engine::Mesh> PropMesh::Build(const std::string& name,
                                              std::vector<std::shared_ptr<engine::Material>>* materials) const {
  // Callers that cache a mesh beyond one scene pass null here and look the materials up themselves
  // from the surface list.
  if (materials) {
    materials->clear();
    for (Surface s : Surfaces()) materials->push_back(art::Material(s));
  }
  return engine::Mesh::FromData(name, BuildData());
}

// --- the props -------------------------------------------------------------------------------------

namespace {

// Indexed by the value of PropKind, so the rows must keep the order of that enumeration. The size
// is width, height and length in metres, and the flag says whether the prop can get a collider.
const PropInfo kInfo[] = {
    {"Cone", {0.4f, 0.7f, 0.4f}, true},
    {"Barrier", {2.0f, 1.0f, 0.3f}, true},
    {"Bollard", {0.2f, 1.0f, 0.2f}, true},
    {"LampPost", {0.35f, 6.5f, 0.35f}, true},
    {"Tree", {0.4f, 3.0f, 0.4f}, true},
    {"Building", {12.0f, 6.0f, 20.0f}, true},
    {"Wall", {0.3f, 1.2f, 6.0f}, true},
    {"Fence", {0.2f, 1.4f, 10.0f}, true},
    {"Kerb", {0.3f, 0.15f, 6.0f}, true},
    {"Sign", {0.2f, 2.6f, 0.2f}, true},
    {"Planter", {1.2f, 0.5f, 1.2f}, true},
};

void ConeParts(PropMesh& m) {
  m.Box(Surface::Rubber, {0, 0.02f, 0}, {0.4f, 0.04f, 0.4f});
  m.Frustum(Surface::ConeOrange, {0, 0, 0}, 0.04f, 0.7f, 0.16f, 0.03f);
  // Reflective bands a hair proud of the cone.
  auto radius = [](float y) { return 0.16f + (0.03f - 0.16f) * (y - 0.04f) / 0.66f + 0.004f; };
  // The bands take their radius from the cone's own slope plus 4 mm, so they don't flicker against
  // it. At 0.26 m that is 0.16 - 0.13 * 0.22 / 0.66 + 0.004, about 0.121.
  m.Frustum(Surface::Reflective, {0, 0, 0}, 0.26f, 0.36f, radius(0.26f), radius(0.36f));
  m.Frustum(Surface::Reflective, {0, 0, 0}, 0.45f, 0.52f, radius(0.45f), radius(0.52f));
}

}  // namespace

const PropInfo& Info(PropKind kind) { return kInfo[static_cast<size_t>(kind)]; }

// Builds the shape in the prop's own frame, standing on y = 0 around the origin; position and yaw
// are left to the caller. The surfaces used by a kind must not depend on its size, because
// KindSurfaces finds them from the default size and Finish counts materials with them.
void BuildProp(const Prop& prop, PropMesh& m) {
  const Vec3 d = Info(prop.kind).defaultSize;
  // Each axis falls back to the default by itself, so a prop may set its length and leave the
  // height at zero.
  const Vec3 s(prop.size.x > 0 ? prop.size.x : d.x, prop.size.y > 0 ? prop.size.y : d.y, prop.size.z > 0 ? prop.size.z : d.z);
  switch (prop.kind) {
    case PropKind::Cone: ConeParts(m); break;
    case PropKind::Barrier:
      for (float x : {-0.42f, 0.42f}) {
        m.Box(Surface::Metal, {x * s.x, s.y * 0.45f, 0}, {0.06f, s.y * 0.9f, 0.06f});
        m.Box(Surface::Rubber, {x * s.x, 0.03f, 0}, {0.1f, 0.06f, s.z});
      }
      m.Box(Surface::BarrierRed, {0, s.y * 0.78f, 0}, {s.x, s.y * 0.22f, 0.05f});
      m.Box(Surface::BarrierRed, {0, s.y * 0.42f, 0}, {s.x, s.y * 0.16f, 0.05f});
      break;
    case PropKind::Bollard:
      m.Frustum(Surface::Metal, {0, 0, 0}, 0.0f, s.y, s.x * 0.5f, s.x * 0.42f);
      // The post has narrowed to 0.44 of the width at this height, so a band starting at 0.45
      // stands about 2 mm out on a 0.2 m bollard.
      m.Frustum(Surface::Reflective, {0, 0, 0}, s.y * 0.75f, s.y * 0.85f, s.x * 0.45f, s.x * 0.44f);
      break;
    case PropKind::LampPost: {
      const float h = s.y;
      m.Frustum(Surface::Concrete, {0, 0, 0}, 0.0f, 0.4f, 0.2f, 0.17f, 8);
      m.Frustum(Surface::Metal, {0, 0, 0}, 0.4f, h, 0.08f, 0.055f, 8);
      // The arm runs from the post to 1.2 m along +z, so the prop's yaw decides where the light
      // hangs. The glowing plate reaches 2.5 cm below the head, or it would be hidden inside it.
      m.Box(Surface::Metal, {0, h - 0.05f, 0.6f}, {0.08f, 0.08f, 1.2f});
      m.Box(Surface::Metal, {0, h - 0.12f, 1.2f}, {0.34f, 0.14f, 0.6f});
      m.Box(Surface::LampGlow, {0, h - 0.2f, 1.2f}, {0.28f, 0.03f, 0.5f});
      break;
    }
    case PropKind::Tree:
      m.Frustum(Surface::Bark, {0, 0, 0}, 0.0f, s.y, 0.2f, 0.12f, 8);
      m.Sphere(Surface::Leaves, {0, s.y + 0.9f, 0}, {3.0f, 2.8f, 3.0f});
      m.Sphere(Surface::Leaves, {0.5f, s.y + 1.9f, 0.3f}, {2.1f, 2.0f, 2.1f});
      m.Sphere(Surface::Leaves, {-0.6f, s.y + 1.4f, -0.4f}, {1.8f, 1.7f, 1.8f});
      break;
    case PropKind::Building:
      m.Box(Surface::Building, {0, s.y * 0.5f, 0}, s);
      m.Box(Surface::Concrete, {0, s.y + 0.15f, 0}, {s.x + 0.4f, 0.3f, s.z + 0.4f});
      m.Box(Surface::Concrete, {0, 0.25f, 0}, {s.x + 0.1f, 0.5f, s.z + 0.1f});
      break;
    case PropKind::Wall:
      m.Box(Surface::Concrete, {0, s.y * 0.5f, 0}, s);
      m.Box(Surface::Concrete, {0, s.y + 0.04f, 0}, {s.x + 0.08f, 0.08f, s.z});
      break;
    case PropKind::Fence: {
      // A 10 m fence gets ceil(10 / 2.5) + 1 = 5 posts, 2.5 m apart; a 9 m one also gets 5, at
      // 2.25 m. The first and last stand on the ends, and at least two posts keep the division by
      // posts - 1 valid.
      const int posts = std::max(2, static_cast<int>(std::ceil(s.z / 2.5f)) + 1);
      for (int i = 0; i < posts; ++i) {
        const float z = -s.z * 0.5f + s.z * static_cast<float>(i) / static_cast<float>(posts - 1);
        m.Box(Surface::Metal, {0, s.y * 0.5f, z}, {0.07f, s.y, 0.07f});
      }
      for (float y : {0.45f, 0.75f, 0.98f}) m.Box(Surface::Metal, {0, s.y * y, 0}, {0.05f, 0.06f, s.z});
      m.Box(Surface::Concrete, {0, 0.08f, 0}, {0.18f, 0.16f, s.z});
      break;
    }
    case PropKind::Kerb: m.Box(Surface::Kerb, {0, s.y * 0.5f, 0}, s); break;
    case PropKind::Sign:
      m.Frustum(Surface::Metal, {0, 0, 0}, 0.0f, s.y, 0.04f, 0.04f, 8);
      // The panel faces +z. The reflective plate behind it is 4 cm larger on each side and shows
      // as a border.
      m.Box(Surface::SignBlue, {0, s.y - 0.3f, 0.05f}, {0.7f, 0.7f, 0.04f});
      m.Box(Surface::Reflective, {0, s.y - 0.3f, 0.03f}, {0.78f, 0.78f, 0.02f});
      break;
    case PropKind::Planter:
      m.Box(Surface::Concrete, {0, s.y * 0.5f, 0}, s);
      m.Box(Surface::Grass, {0, s.y + 0.01f, 0}, {s.x - 0.16f, 0.02f, s.z - 0.16f});
      m.Sphere(Surface::Leaves, {0, s.y + 0.35f, 0}, {s.x * 0.75f, 0.8f, s.z * 0.75f}, 8);
      break;
  }
}

// --- static scenery --------------------------------------------------------------------------------

StaticScenery::StaticScenery(SceneObject* parent, std::string name, float cellSize)
    : root_(engine::Eng().CreateObject(std::move(name), parent)), cellSize_(std::max(cellSize, 1.0f)) {}

// Rounds down, not towards zero: with 20 m cells, x = -5 belongs to cell -1 and x = 5 to cell 0,
// where a plain cast would put both in 0. The cell is created on first use.
StaticScenery::Cell& StaticScenery::CellAt(Vec3 at) {
  return cells_[{static_cast<int>(std::floor(at.x / cellSize_)), static_cast<int>(std::floor(at.z / cellSize_))}];
}

// The whole mesh goes into the cell that holds the pose's origin, however far its parts spread;
// the cell's bounds grow to cover it.
void StaticScenery::AddParts(const PropMesh& parts, const Mat4& pose) {
  Cell& cell = CellAt(Vec3(pose[3]));
  cell.parts.Append(parts, pose);
  const auto [lo, hi] = cell.parts.Extent();
  cell.lo = glm::min(cell.lo, lo);
  cell.hi = glm::max(cell.hi, hi);
}

// Records the prop for the later mesh and makes its collider at once. The collider has the size of
// the footprint, so a tree stops a car at its trunk and not at its canopy.
void StaticScenery::Add(const Prop& prop, bool collide) {
  const PropInfo& info = Info(prop.kind);
  const Vec3 d = info.defaultSize;
  const Vec3 size(prop.size.x > 0 ? prop.size.x : d.x, prop.size.y > 0 ? prop.size.y : d.y, prop.size.z > 0 ? prop.size.z : d.z);
  Cell& cell = CellAt(prop.position);
  cell.props.push_back(prop);
  // Room for what reaches past the footprint: canopies, lamp arms, roof edges.
  const float reach = 0.5f * std::max(size.x, size.z) + 2.5f;
  // A tree's leaves reach about 1.55 m sideways and 2.9 m above its trunk, and a lamp head 1.5 m
  // out; 2.5 m and 4.5 m cover these. The bounds are given to the mesh before it exists, so a prop
  // with a longer reach needs larger numbers here.
  cell.lo = glm::min(cell.lo, prop.position - Vec3(reach, 0.1f, reach));
  cell.hi = glm::max(cell.hi, prop.position + Vec3(reach, size.y + 4.5f, reach));
  ++props_;
  if (!info.solid || !collide) return;
  AddCollider(prop.position, prop.yaw, size);
}

void StaticScenery::AddCollider(Vec3 foot, float yaw, Vec3 size) {
  SceneObject* o = engine::Eng().CreateObject(fmt::format("Collider_{}", colliders_++), root_);
  o->GetTransform().SetLocalPose(foot, engine::FromEuler({0.0f, yaw, 0.0f}));
  // The object stands at the foot, so the box is raised by half its height to rest on that point.
  o->Add<engine::BoxCollider>(size, Vec3(0.0f, size.y * 0.5f, 0.0f));
  o->SetTag("Obstacle");
}

namespace {

// The surfaces a kind of prop is drawn with (the same at every size), found once.
const std::vector<Surface>& KindSurfaces(PropKind kind) {
  // References into a std::map survive later insertions, so the returned list stays valid while
  // other kinds are added.
  static std::map<PropKind, std::vector<Surface>> known;
  auto it = known.find(kind);
  if (it != known.end()) return it->second;
  PropMesh m;
  BuildProp(Prop{kind}, m);
  return known[kind] = m.Surfaces();
}

}  // namespace

// Call after the last prop and after setting castShadows, which is read here for each cell. The
// cells are emptied at the end, and their contents have moved into the mesh builders.
SceneObject* StaticScenery::Finish() {
  for (auto& [key, cell] : cells_) {
    if (cell.props.empty() && cell.parts.Empty()) continue;
    std::set<Surface> used;
    for (const Prop& p : cell.props)
      for (Surface s : KindSurfaces(p.kind)) used.insert(s);
    for (Surface s : cell.parts.Surfaces()) used.insert(s);
    SceneObject* o = engine::Eng().CreateObject(fmt::format("Scenery_{}_{}", key.first, key.second), root_);
    auto* r = o->Add<engine::Renderer>();
    // The sub-meshes come in surface order (PropMesh keeps them sorted), as the set does.
    for (Surface s : used) r->sharedMaterials.push_back(art::Material(s));
    // The builder owns its props and parts and refers to nothing in the StaticScenery, which may
    // be gone by the time the mesh is needed. It works on a copy of the parts, so running it again
    // gives the same mesh.
    auto build = [props = std::move(cell.props), parts = std::move(cell.parts)]() {
      PropMesh all = parts;
      for (const Prop& p : props) {
        PropMesh one;
        BuildProp(p, one);
        all.Append(one, Pose(p.position, {0, p.yaw, 0}));
      }
      return all.BuildData();
    };
    // Bounds and sub-mesh count are promised ahead of the build, so the set of used surfaces must
    // match what the builder produces.
    r->mesh = engine::Mesh::Deferred(fmt::format("{}_{}_{}", root_->Name(), key.first, key.second),
                                     engine::Bounds::FromMinMax(cell.lo, cell.hi), used.size(), std::move(build));
    r->castShadows = castShadows;
  }
  cells_.clear();
  return root_;
}

// --- cones and parked cars -------------------------------------------------------------------------

void DrawCone(SceneObject* cone) {
  static std::shared_ptr<engine::Mesh> mesh;
  static std::vector<Surface> surfaces;
  if (!mesh) {
    PropMesh parts;
    ConeParts(parts);
    PropMesh centred;
    // Moves the origin from the foot to the middle of the 0.7 m cone, where MakeCone's object and
    // its collider have theirs.
    centred.Append(parts, glm::translate(Mat4(1.0f), Vec3(0.0f, -0.35f, 0.0f)));
    mesh = centred.Build("TrafficCone", nullptr);
    surfaces = centred.Surfaces();
  }
  auto* r = cone->Add<engine::Renderer>();
  r->mesh = mesh;
  // Materials belong to the engine of the scene: asked for each time.
  for (Surface s : surfaces) r->sharedMaterials.push_back(art::Material(s));
}

SceneObject* MakeCone(SceneObject* parent, std::string name, Vec3 foot, float yaw) {
  SceneObject* cone = engine::Eng().CreateObject(std::move(name), parent);
  cone->GetTransform().SetLocalPose(foot + Vec3(0.0f, 0.35f, 0.0f), engine::FromEuler({0.0f, yaw, 0.0f}));
  cone->Add<engine::BoxCollider>(Vec3(0.4f, 0.7f, 0.4f));
  cone->SetTag("Obstacle");
  DrawCone(cone);
  return cone;
}

namespace {

constexpr float kWheelRadius = 0.36f;  // the templates' nominal wheel
// One collider box for all parked cars, whatever their model. LotAreaOf allows for the same 1.9 by
// 4.3 m footprint, so a change here belongs there too.
const Vec3 kParkedBox{1.9f, 1.3f, 4.3f};

// A car template's look, from the same proportions the template builder uses: the body in `m`, the
// small parts a distant or low-detail car leaves out in `detail`.
void CarParts(const cars::CarLook& l, PropMesh& m, PropMesh& detail) {
  // The body is stacked upwards from the ride height: lower body to archTop, upper body to the
  // waist, cabin to the roof. The front is at +z and the wheels touch y = 0.
  const float halfLength = l.length * 0.5f, halfWidth = l.width * 0.5f;
  const float gap = l.rideHeight, archTop = l.rideHeight + l.lowerHeight, waist = archTop + l.upperHeight;
  const float roof = waist + l.cabinHeight;
  const float frontAxle = l.wheelbase * 0.5f, rearAxle = -l.wheelbase * 0.5f;
  const float arch = kWheelRadius * 1.12f;
  m.Box(Surface::CarPaint, {0, (archTop + waist) * 0.5f, 0}, {l.width, l.upperHeight, l.length});
  const float lowerMid = (gap + archTop) * 0.5f;
  // The lower body comes in up to three pieces that leave gaps of 0.40 m either side of each axle
  // for the wheels. A piece of 2 cm or less is dropped, which also covers an axle so near the end
  // that its length is negative.
  auto lower = [&](float zFrom, float zTo) {
    if (zTo - zFrom > 0.02f) m.Box(Surface::CarPaint, {0, lowerMid, (zFrom + zTo) * 0.5f}, {l.width, l.lowerHeight, zTo - zFrom});
  };
  lower(rearAxle + arch, frontAxle - arch);
  lower(frontAxle + arch, halfLength);
  lower(-halfLength, rearAxle - arch);
  detail.Box(Surface::Rubber, {0, gap + 0.04f, 0}, {l.width * 0.7f, 0.08f, l.length * 0.9f});
  m.Box(Surface::Rubber, {0, gap + 0.1f, halfLength + 0.04f}, {l.width * 1.01f, 0.16f, 0.16f});
  m.Box(Surface::Rubber, {0, gap + 0.1f, -halfLength - 0.04f}, {l.width * 1.01f, 0.16f, 0.16f});
  detail.Box(Surface::Rubber, {0, lowerMid + 0.02f, halfLength + 0.005f}, {l.width * 0.45f, l.lowerHeight * 0.45f, 0.03f});
  const float cabinW = l.width * l.cabinWidth;
  const float cabinFront = l.cabinOffset + l.cabinLength * 0.5f, cabinRear = l.cabinOffset - l.cabinLength * 0.5f;
  m.Box(Surface::CarPaint, {0, roof - 0.025f, l.cabinOffset}, {cabinW * 0.94f, 0.05f, l.cabinLength * 0.58f});
  m.Box(Surface::Glass, {0, waist + l.cabinHeight * 0.46f, l.cabinOffset}, {cabinW, l.cabinHeight * 0.92f, l.cabinLength * 0.56f});
  // Roof glass takes 56 % of the cabin's length and each sloping screen 22 %, together the whole.
  // For a cabin 2 m long and 0.5 m high a screen runs 0.44 m back over 0.5 m up: a rake of about
  // 41 degrees and a slant of 0.67 m. Opposite signs make the two screens lean towards each other.
  const float rake = std::atan2(l.cabinLength * 0.22f, l.cabinHeight) * engine::Rad2Deg;
  const float slant = std::sqrt(l.cabinHeight * l.cabinHeight + (l.cabinLength * 0.22f) * (l.cabinLength * 0.22f));
  m.Box(Surface::Glass, {0, waist + l.cabinHeight * 0.5f, cabinFront - l.cabinLength * 0.11f}, {cabinW * 0.96f, slant, 0.03f}, {-rake, 0, 0});
  m.Box(Surface::Glass, {0, waist + l.cabinHeight * 0.5f, cabinRear + l.cabinLength * 0.11f}, {cabinW * 0.94f, slant, 0.03f}, {rake, 0, 0});
  m.Box(Surface::CarPaint, {0, waist + 0.015f, halfLength - l.hoodLength * 0.5f}, {l.width * 0.96f, 0.03f, l.hoodLength});
  m.Box(Surface::CarPaint, {0, waist + 0.015f, -halfLength + l.trunkLength * 0.5f}, {l.width * 0.96f, 0.03f, l.trunkLength});
  const float lampY = archTop + l.upperHeight * 0.45f;
  for (int side = -1; side <= 1; side += 2) {
    const float sx = static_cast<float>(side);
    m.Box(Surface::Metal, {sx * halfWidth * 0.68f, lampY, halfLength + 0.01f}, {l.width * 0.2f, 0.08f, 0.04f});
    m.Box(Surface::TailLamp, {sx * halfWidth * 0.7f, lampY, -halfLength - 0.01f}, {l.width * 0.22f, 0.07f, 0.04f});
    detail.Box(Surface::CarPaint, {sx * (halfWidth + 0.06f), waist + 0.08f, cabinFront - 0.1f}, {0.12f, 0.07f, 0.09f});
    for (float z : {frontAxle, rearAxle}) {
      const float x = sx * l.track * 0.5f;
      m.Wheel(Surface::Rubber, {x, kWheelRadius, z}, kWheelRadius, 0.22f);
      // As wide as the tyre but shifted 1 cm outwards, so the rim's outer face shows.
      detail.Wheel(Surface::Metal, {x + sx * 0.01f, kWheelRadius, z}, kWheelRadius * 0.62f, 0.22f, 10);
    }
  }
}

struct ParkedLook {
  std::shared_ptr<engine::Mesh> mesh, detail;
  std::vector<Surface> surfaces, detailSurfaces;  // of the sub-meshes, in order
};

// Cars that agree in template name and these four proportions share one entry. Surfaces are kept,
// not materials, since the entry outlives a scene's engine. An index past the car list throws.
const ParkedLook& ParkedMesh(size_t carIndex) {
  static std::unordered_map<std::string, ParkedLook> cache;
  const cars::CarDefinition& car = cars::LoadedContent().cars.at(carIndex);
  const cars::CarLook& l = car.look;
  const std::string key = fmt::format("{}_{}_{}_{}_{}", car.templateName, l.length, l.width, l.wheelbase, l.cabinHeight);
  ParkedLook& look = cache[key];
  if (look.mesh) return look;
  PropMesh parts, detail;
  CarParts(l, parts, detail);
  // Fitted into the collider's box (never larger than the car itself), feet on its floor.
  const float fit = std::min({kParkedBox.x / l.width, kParkedBox.z / (l.length + 0.16f), 1.0f});
  // The smallest ratio scales all three axes, so wheels stay round: a width of 2.0 gives 0.95, a
  // length of 4.84 gives 4.3 / 5.0 = 0.86, and 0.86 is used. The shift puts the wheels at the
  // bottom of the box, whose middle is the object's origin.
  const Mat4 pose = engine::TRS(Vec3(0.0f, -kParkedBox.y * 0.5f, 0.0f), engine::Quat(1, 0, 0, 0), Vec3(fit));
  PropMesh placed, placedDetail;
  placed.Append(parts, pose);
  placedDetail.Append(detail, pose);
  look.mesh = placed.Build("ParkedCar_" + key, nullptr);
  look.surfaces = placed.Surfaces();
  look.detail = placedDetail.Build("ParkedCarDetail_" + key, nullptr);
  look.detailSurfaces = placedDetail.Surfaces();
  return look;
}

std::shared_ptr<engine::Material> ParkedPaint(size_t code) {
  const auto& codes = cars::LoadedContent().colorCodes;
  const std::string name = fmt::format("ParkedCarPaint_{}", code);
  auto& materials = engine::Eng().GetService<engine::Materials>();
  // One material per colour code in each engine, shared by the cars painted with it.
  if (materials.Has(name)) return materials.Get(name);
  auto m = materials.GetOrCreate(name);
  engine::Color c{0.55f, 0.6f, 0.68f, 1.0f};
  try {
    // The lookup is inside the try, so an index past the list is handled like an unreadable code:
    // it is logged and the grey-blue above stays. The material is kept either way, so the error
    // isn't repeated for the next car.
    c = GetColorFromString(codes.at(code));
  } catch (const std::exception& e) {
    engine::log::Error("Parked car paint {}: {}", code, e.what());
  }
  c.a = 1.0f;
  m->SetColor(c);
  m->SetSmoothness(0.75f);
  m->SetMetallic(0.2f);
  return m;
}

}  // namespace

// The seed alone picks model and paint, so with the same content a car looks the same in each
// build of the scene.
SceneObject* MakeParkedCar(SceneObject* parent, std::string name, Vec3 foot, float yaw, uint64_t seed) {
  SceneObject* car = engine::Eng().CreateObject(std::move(name), parent);
  car->GetTransform().SetLocalPose(foot + Vec3(0.0f, kParkedBox.y * 0.5f, 0.0f), engine::FromEuler({0.0f, yaw, 0.0f}));
  car->Add<engine::BoxCollider>(kParkedBox);
  car->SetTag("Obstacle");
  const auto& content = cars::LoadedContent();
  // Without car content the obstacle still blocks the way through its collider, but has nothing to
  // draw.
  if (content.cars.empty()) return car;
  const uint64_t h = Mix(seed + 0x51ed);
  const ParkedLook& look = ParkedMesh(static_cast<size_t>(h % content.cars.size()));
  // Paint uses higher bits than the model. With 4 cars and 8 colours taken from the same low bits,
  // each model could appear in just two of the colours.
  const auto paint = ParkedPaint(static_cast<size_t>((h >> 20) % content.colorCodes.size()));
  auto* r = car->Add<engine::Renderer>();
  r->mesh = look.mesh;
  for (Surface s : look.surfaces) r->sharedMaterials.push_back(s == Surface::CarPaint ? paint : art::Material(s));
  // Mirrors, grille, underbody and rims: left out far off and at the levels that cap the detail.
  SceneObject* detail = engine::Eng().CreateObject("Detail", car);
  auto* d = detail->Add<engine::Renderer>();
  d->mesh = look.detail;
  d->lodStep = 1;
  for (Surface s : look.detailSurfaces) d->sharedMaterials.push_back(s == Surface::CarPaint ? paint : art::Material(s));
  car->Add<engine::LodGroup>()->distances = {30.0f};
  return car;
}

}  // namespace backlot::content::props
