#pragma once
// The art kit's props: cones, barriers, bollards, lamp posts, trees, low buildings and walls,
// fences, kerbs, signs, planters and parked cars, built from primitives in the cars' style.
//
// A prop is one entry in a table (its kind, footprint and collider) plus a mesh function that
// writes its parts, by kit surface, into a PropMesh. Static props go into a StaticScenery: their
// parts are merged, per surface and per area, into a few meshes (one draw each), and their
// colliders are static boxes the physics merges into its tiles. Props that move or that scripts
// name (cones that topple, parked cars) are single objects from MakeCone / MakeParkedCar.
#include "content/ArtKit.h"
#include "platform/math/Math.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Material;
class Mesh;
class SceneObject;
struct MeshData;
}  // namespace engine

namespace backlot::content::props {

// Mesh parts by kit surface, in the prop's own space (y up, feet at y = 0, +z forward).
class PropMesh {
 public:
  // A box with its centre at `centre`, turned by `euler` (degrees).
  void Box(art::Surface s, engine::Vec3 centre, engine::Vec3 size, engine::Vec3 euler = engine::Vec3(0.0f));
  // An upright truncated cone (or cylinder) from y0 (radius r0) to y1 (radius r1) around `base`.
  void Frustum(art::Surface s, engine::Vec3 base, float y0, float y1, float r0, float r1, int segments = 12);
  // A cylinder lying along x (a wheel), `width` long.
  void Wheel(art::Surface s, engine::Vec3 centre, float radius, float width, int segments = 14);
  void Sphere(art::Surface s, engine::Vec3 centre, engine::Vec3 size, int segments = 10);
  // A flat rectangle facing up at height `y` (paint), turned by `yaw`.
  void Decal(art::Surface s, engine::Vec3 centre, engine::Vec2 size, float yaw = 0.0f);

  // Appends `other` moved by `pose`.
  void Append(const PropMesh& other, const engine::Mat4& pose);
  // One mesh with a sub-mesh per surface used, and the materials in sub-mesh order.
  std::shared_ptr<engine::Mesh> Build(const std::string& name,
                                      std::vector<std::shared_ptr<engine::Material>>* materials) const;
  engine::MeshData BuildData() const;
  // The box around every vertex (min, max); an empty mesh gives zeros.
  std::pair<engine::Vec3, engine::Vec3> Extent() const;
  // The surfaces used, in sub-mesh order.
  std::vector<art::Surface> Surfaces() const;
  bool Empty() const { return parts_.empty(); }
  size_t VertexCount() const;

 private:
  struct Part {
    std::vector<engine::Vec3> positions, normals;
    std::vector<engine::Vec2> uvs;
    std::vector<uint32_t> indices;
  };
  Part& For(art::Surface s) { return parts_[s]; }
  // Adds a unit primitive's data moved by `m`; texture coordinates projected in metres.
  void AddData(art::Surface s, const engine::MeshData& data, const engine::Mat4& m, bool planarUv);

  std::map<art::Surface, Part> parts_;
};

enum class PropKind { Cone, Barrier, Bollard, LampPost, Tree, Building, Wall, Fence, Kerb, Sign, Planter };

// One placed prop. `size` stretches the kinds that have a length or a box (buildings, walls,
// fences, kerbs: width x height x length along z); 0 takes the kind's default.
struct Prop {
  PropKind kind = PropKind::Cone;
  engine::Vec3 position{0.0f};  // the foot, m
  float yaw = 0.0f;             // degrees
  engine::Vec3 size{0.0f};
};

// The kind's table entry: its default size, and whether it has a collider.
struct PropInfo {
  const char* name;
  engine::Vec3 defaultSize;
  bool solid;
};
const PropInfo& Info(PropKind kind);
// The prop's parts, in its own space.
void BuildProp(const Prop& prop, PropMesh& out);

// Static props merged into a few meshes per area (cells `cellSize` metres a side). The merged
// vertices are made when something first draws them: a headless run pays only for the colliders.
class StaticScenery {
 public:
  StaticScenery(engine::SceneObject* parent, std::string name, float cellSize = 48.0f);
  // Whether the merged meshes go into the shadow map. Scenery spread round a whole lot widens the
  // shadow map's rectangle to all of the view: every pixel then pays for the lookups.
  bool castShadows = true;
  // A prop; `collide` false leaves out its collider (props out of reach need none).
  void Add(const Prop& prop, bool collide = true);
  // A static box collider alone (w x h x l, its foot at `foot`), for a run of props out of reach
  // behind one face, such as a fence with its kerb.
  void AddCollider(engine::Vec3 foot, float yaw, engine::Vec3 size);
  // Parts without a prop (paint, a one-off shape) at `pose`.
  void AddParts(const PropMesh& parts, const engine::Mat4& pose);
  // Makes the drawn objects; the colliders are made as props are added.
  engine::SceneObject* Finish();
  size_t PropCount() const { return props_; }

 private:
  engine::SceneObject* root_;
  float cellSize_;
  struct Cell {
    std::vector<Prop> props;
    PropMesh parts;
    engine::Vec3 lo{1e30f}, hi{-1e30f};  // around everything in it
  };
  Cell& CellAt(engine::Vec3 at);
  std::map<std::pair<int, int>, Cell> cells_;
  size_t props_ = 0;
  int colliders_ = 0;
};

// A traffic cone standing at `foot`: a square rubber base and an orange cone with two reflective
// bands. DrawCone draws it on an object whose origin is the cone's middle (0.35 m up).
void DrawCone(engine::SceneObject* cone);
engine::SceneObject* MakeCone(engine::SceneObject* parent, std::string name, engine::Vec3 foot, float yaw);

// A parked car: the look of one of the garage's cars (picked, with its paint from the colour
// codes, by `seed`, so a run repeats), fitted into the 1.9 x 1.3 x 4.3 m box of its static
// collider. No controller: it never drives.
engine::SceneObject* MakeParkedCar(engine::SceneObject* parent, std::string name, engine::Vec3 foot, float yaw,
                                   uint64_t seed);

}  // namespace backlot::content::props
