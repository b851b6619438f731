#include "content/CityWorld.h"

#include "content/ArtKit.h"
#include "content/Props.h"
#include "modes/RestartTrigger.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace backlot::content {

using art::Surface;
using engine::Mat4;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using props::Prop;
using props::PropKind;
using props::PropMesh;
using props::StaticScenery;

namespace {

constexpr float kCell = 120.0f;       // m a side of the merged scenery's cells
constexpr float kPaintLift = 0.02f;   // m: road paint above the asphalt
constexpr float kLine = 0.14f;        // m: painted line width
constexpr float kLampEvery = 45.0f;   // m between street lamps
constexpr Vec3 kLampBox{0.35f, 6.5f, 0.35f};
constexpr Vec3 kTrunkBox{0.5f, 3.0f, 0.5f};

Mat4 At(Vec2 p, float y = 0.0f, float yaw = 0.0f) { return engine::TRS({p.x, y, p.y}, engine::FromEuler({0.0f, yaw, 0.0f}), Vec3(1.0f)); }

// What the city is built into.
struct Kit {
  StaticScenery city;   // solid, shadow-casting: buildings, benches, containers, pier blocks
  StaticScenery paint;  // flat: pavements, road paint, grass, quay surface (receives shadows only)
  StaticScenery trees;  // the park's trees (drawn only)
  StaticScenery cranes;
  StaticScenery skyline;
  StaticScenery lamps;
  std::vector<engine::Vec3> roofs;  // the middle of every roof, at roof height
};

// --- streets -----------------------------------------------------------------------------------------

// The paint of one stretch of road between two crossings, the road along local z over `length`
// m (clear of both crossings), `width` m wide; traffic keeps to the right (local +x going +z).
void StretchPaint(PropMesh& m, float length, float width, engine::RoadKind kind) {
  const float half = 0.5f * length;
  if (length < 2.0f) return;
  if (kind == engine::RoadKind::Street) {
    for (float z = -half + 1.5f; z + 1.5f <= half; z += 9.0f) m.Decal(Surface::LinePaint, {0.0f, kPaintLift, z + 1.5f}, {kLine, 3.0f});
  } else {
    // Two solid lines down the middle, and the edge lines.
    for (float x : {-0.16f, 0.16f}) m.Decal(Surface::LinePaint, {x, kPaintLift, 0.0f}, {kLine, length});
    for (float x : {-0.5f * width + 0.5f, 0.5f * width - 0.5f}) m.Decal(Surface::LinePaint, {x, kPaintLift, 0.0f}, {kLine, length});
  }
  // At each end a zebra crossing, and a stop line across the lane that comes up to it.
  for (float end : {-1.0f, 1.0f}) {
    const float zebra = end * (half - 2.0f);
    for (float x = -0.5f * width + 0.8f; x <= 0.5f * width - 0.8f; x += 1.1f)
      m.Decal(Surface::LinePaint, {x, kPaintLift, zebra}, {0.55f, 3.0f});
    const float stop = end * (half - 4.2f);
    const float from = end > 0 ? 0.3f : -0.5f * width + 0.3f, to = end > 0 ? 0.5f * width - 0.3f : -0.3f;
    m.Decal(Surface::LinePaint, {0.5f * (from + to), kPaintLift, stop}, {to - from, 0.4f});
  }
}

void Streets(Kit& kit, const CityLayout& l) {
  const auto xs = StreetLinesX(l), zs = StreetLinesZ(l);
  // Lines of constant x run along z (yaw 0); lines of constant z along x (yaw 90).
  for (const auto& [along, across, yaw] : {std::tuple{&xs, &zs, 0.0f}, std::tuple{&zs, &xs, 90.0f}})
    for (const StreetLine& line : *along)
      for (size_t k = 0; k + 1 < across->size(); ++k) {
        const StreetLine& a = (*across)[k];
        const StreetLine& b = (*across)[k + 1];
        const float from = a.at + 0.5f * a.width, to = b.at - 0.5f * b.width;
        PropMesh m;
        StretchPaint(m, to - from, line.width, line.kind);
        const float mid = 0.5f * (from + to);
        kit.paint.AddParts(m, yaw == 0.0f ? At({line.at, mid}) : At({mid, line.at}, 0.0f, 90.0f));
      }
}

// --- blocks ----------------------------------------------------------------------------------------

float BuildingHeight(const CityLayout& l, engine::Random& rng, Vec2 centre, bool outer) {
  if (outer) return l.minHeight + rng.Range(0.0f, std::min(8.0f, l.maxHeight - l.minHeight));
  const float reach = 0.5f * static_cast<float>(l.blocks) * l.pitch;
  const float near = std::clamp(1.0f - glm::length(centre) / reach, 0.0f, 1.0f);  // taller towards the middle
  const float u = rng.Value();
  return l.minHeight + (l.maxHeight - l.minHeight) * u * u * (0.3f + 0.7f * near);
}

// Buildings round the block's edge, behind the pavement: rows along the north and south sides,
// then along the east and west sides between them. Frontages, depths and heights from the seed.
void Buildings(Kit& kit, const CityLayout& l, const GroundRect& b, engine::Random& rng, bool outer) {
  const float in = l.pavementWidth + l.setback;
  const GroundRect r{b.minX + in, b.minZ + in, b.maxX - in, b.maxZ - in};
  if (r.Width() < 12.0f || r.Length() < 12.0f) return;
  const float deepZ = std::min(l.maxDepth, 0.5f * r.Length() - 1.0f), deepX = std::min(l.maxDepth, 0.5f * r.Width() - 1.0f);
  auto row = [&](float from, float to, auto place) {
    float at = from;
    while (to - at >= 0.6f * l.minFrontage) {
      float f = rng.Range(l.minFrontage, l.maxFrontage);
      if (to - (at + f) < 0.6f * l.minFrontage) f = to - at;  // the last one takes what is left
      place(at, f);
      at += f;
    }
  };
  const Vec2 centre = b.Centre();
  auto add = [&](Vec2 foot, float yaw, float frontage, float depth) {
    const float h = BuildingHeight(l, rng, centre, outer);
    kit.city.Add(Prop{PropKind::Building, {foot.x, l.kerbHeight, foot.y}, yaw, {frontage - 1.2f, h, depth}});
    kit.roofs.push_back({foot.x, l.kerbHeight + h, foot.y});
  };
  for (float side : {-1.0f, 1.0f})
    row(r.minX, r.maxX, [&](float x, float f) {
      const float d = rng.Range(std::min(l.minDepth, deepZ), deepZ);
      add({x + 0.5f * f, side < 0 ? r.minZ + 0.5f * d : r.maxZ - 0.5f * d}, 0.0f, f, d);
    });
  for (float side : {-1.0f, 1.0f})
    row(r.minZ + deepZ + 2.0f, r.maxZ - deepZ - 2.0f, [&](float z, float f) {
      const float d = rng.Range(std::min(l.minDepth, deepX), deepX);
      add({side < 0 ? r.minX + 0.5f * d : r.maxX - 0.5f * d, z + 0.5f * f}, 90.0f, f, d);
    });
}

// Lamps along the block's kerbs, their heads reaching over the street.
void Lamps(Kit& kit, const GroundRect& b) {
  struct Side {
    Vec2 from, to;
    float yaw;  // the way the head reaches
  };
  const float in = 0.6f;
  const Side sides[4] = {{{b.minX, b.minZ + in}, {b.maxX, b.minZ + in}, 180.0f},
                         {{b.minX, b.maxZ - in}, {b.maxX, b.maxZ - in}, 0.0f},
                         {{b.minX + in, b.minZ}, {b.minX + in, b.maxZ}, -90.0f},
                         {{b.maxX - in, b.minZ}, {b.maxX - in, b.maxZ}, 90.0f}};
  for (const Side& s : sides) {
    const float length = glm::length(s.to - s.from);
    const int count = std::max(1, static_cast<int>(std::floor(length / kLampEvery)));
    for (int i = 0; i < count; ++i) {
      const Vec2 p = s.from + (s.to - s.from) * ((static_cast<float>(i) + 0.5f) / static_cast<float>(count));
      kit.lamps.Add(Prop{PropKind::LampPost, {p.x, 0.0f, p.y}, s.yaw}, false);
      kit.city.AddCollider({p.x, 0.0f, p.y}, s.yaw, kLampBox);
    }
  }
}

// A block's pavement: a raised slab with kerb stones round it (the park's is grass inside a
// ring of pavement).
void Slab(Kit& kit, const CityLayout& l, const GroundRect& b, bool park) {
  const float kh = l.kerbHeight, pw = l.pavementWidth;
  const float w = b.Width(), len = b.Length();
  kit.city.AddCollider({b.Centre().x, 0.0f, b.Centre().y}, 0.0f, {w, kh, len});
  PropMesh m;
  if (park) {
    m.Box(Surface::Grass, {0.0f, 0.5f * kh, 0.0f}, {w - 2.0f * pw, kh, len - 2.0f * pw});
    for (float s : {-1.0f, 1.0f}) {
      m.Box(Surface::Pavement, {0.0f, 0.5f * kh, s * 0.5f * (len - pw)}, {w, kh, pw});
      m.Box(Surface::Pavement, {s * 0.5f * (w - pw), 0.5f * kh, 0.0f}, {pw, kh, len - 2.0f * pw});
    }
  } else {
    m.Box(Surface::Pavement, {0.0f, 0.5f * kh, 0.0f}, {w, kh, len});
  }
  for (float s : {-1.0f, 1.0f}) {
    m.Box(Surface::Kerb, {0.0f, 0.5f * kh + 0.005f, s * (0.5f * len - 0.15f)}, {w, kh + 0.01f, 0.3f});
    m.Box(Surface::Kerb, {s * (0.5f * w - 0.15f), 0.5f * kh + 0.005f, 0.0f}, {0.3f, kh + 0.01f, len});
  }
  kit.paint.AddParts(m, At(b.Centre()));
}

// The park: grass, paths crossing at a round pond, trees and benches.
void Park(Kit& kit, const CityLayout& l, const GroundRect& b, engine::Random& rng) {
  const Vec2 c = b.Centre();
  const float y = l.kerbHeight;
  const float inner = std::min(b.Width(), b.Length()) * 0.5f - l.pavementWidth;
  const float ring = l.pondRadius + 3.5f;
  PropMesh m;
  // Paths from each side's middle to the path round the pond.
  for (float s : {-1.0f, 1.0f}) {
    const float run = inner - ring;
    m.Box(Surface::Pavement, {0.0f, y + 0.01f, s * (ring + 0.5f * run)}, {4.0f, 0.02f, run});
    m.Box(Surface::Pavement, {s * (ring + 0.5f * run), y + 0.01f, 0.0f}, {run, 0.02f, 4.0f});
  }
  constexpr int kRingParts = 24;
  for (int i = 0; i < kRingParts; ++i) {
    const float a = 360.0f * static_cast<float>(i) / kRingParts;
    const float r = a * engine::Deg2Rad;
    const float chord = 2.0f * ring * std::sin(engine::Pi / kRingParts) + 0.6f;
    m.Box(Surface::Pavement, {ring * std::sin(r), y + 0.01f, ring * std::cos(r)}, {chord, 0.02f, 4.0f}, {0.0f, a + 90.0f, 0.0f});
  }
  m.Frustum(Surface::Concrete, {0.0f, 0.0f, 0.0f}, y, y + 0.3f, l.pondRadius + 0.8f, l.pondRadius + 0.8f, 36);
  m.Frustum(Surface::Water, {0.0f, 0.0f, 0.0f}, y + 0.3f, y + 0.32f, l.pondRadius, l.pondRadius, 36);
  kit.paint.AddParts(m, At(c));
  kit.city.AddCollider({c.x, 0.0f, c.y}, 0.0f, {2.0f * l.pondRadius, y + 0.3f, 2.0f * l.pondRadius});

  // Benches facing the paths.
  for (int i = 0; i < l.parkBenches; ++i) {
    const int arm = i % 4;
    const float along = ring + 8.0f + 9.0f * static_cast<float>(i / 4);
    if (along > inner - 3.0f) break;
    const Vec2 dir = arm == 0 ? Vec2(0, 1) : arm == 1 ? Vec2(1, 0) : arm == 2 ? Vec2(0, -1) : Vec2(-1, 0);
    const Vec2 side(dir.y, -dir.x);
    const Vec2 p = c + dir * along + side * 3.4f;
    const float yaw = std::atan2(-side.x, -side.y) * engine::Rad2Deg;  // facing the path
    PropMesh bench;
    bench.Box(Surface::Bark, {0.0f, 0.45f, 0.0f}, {1.8f, 0.08f, 0.5f});
    bench.Box(Surface::Bark, {0.0f, 0.8f, -0.22f}, {1.8f, 0.4f, 0.06f});
    for (float x : {-0.75f, 0.75f}) bench.Box(Surface::Metal, {x, 0.22f, 0.0f}, {0.08f, 0.45f, 0.45f});
    kit.city.AddParts(bench, At(p, y, yaw));
    kit.city.AddCollider({p.x, y, p.y}, yaw, {1.8f, 0.9f, 0.6f});
  }
  // Trees on the grass, clear of the paths and the pond.
  int placed = 0;
  for (int tries = 0; placed < l.parkTrees && tries < l.parkTrees * 30; ++tries) {
    const Vec2 p(rng.Range(-inner + 4.0f, inner - 4.0f), rng.Range(-inner + 4.0f, inner - 4.0f));
    if (glm::length(p) < ring + 5.0f || std::abs(p.x) < 4.5f || std::abs(p.y) < 4.5f) continue;
    const Vec2 at = c + p;
    kit.trees.Add(Prop{PropKind::Tree, {at.x, y, at.y}, rng.Range(0.0f, 360.0f), {0.0f, rng.Range(2.6f, 4.2f), 0.0f}}, false);
    kit.city.AddCollider({at.x, y, at.y}, 0.0f, kTrunkBox);
    ++placed;
  }
}

void Blocks(Kit& kit, const CityLayout& l) {
  engine::Random rng(l.buildingSeed);
  const int columns = static_cast<int>(StreetLinesX(l).size()) - 1, rows = static_cast<int>(StreetLinesZ(l).size()) - 1;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const GroundRect b = BlockRect(l, c, r);
      const bool park = c == l.parkColumn && r == l.parkRow;
      const bool outer = c == 0 || r == 0 || c == columns - 1 || r == rows - 1;
      Slab(kit, l, b, park);
      Lamps(kit, b);
      if (park) Park(kit, l, b, rng);
      else Buildings(kit, l, b, rng, outer);
    }
}

// --- the harbour ---------------------------------------------------------------------------------------

void Harbour(Kit& kit, const CityLayout& l, SceneObject* root) {
  engine::Engine& e = engine::Eng();
  const GroundRect land = LandRect(l), water = WaterRect(l);
  const StreetLine south = StreetLinesZ(l).front();
  const float edge = land.minZ, quayTop = south.at - 0.5f * south.width;
  auto onPier = [&](float x, float room) {
    for (const CityPier& p : l.piers)
      if (std::abs(x - p.x) < 0.5f * p.width + room) return true;
    return false;
  };
  auto byCrane = [&](float x) {
    for (float c : l.cranes)
      if (std::abs(x - c) < 14.0f) return true;
    return false;
  };
  // The quay's surface and its face down to the seabed, in 100 m lengths.
  for (float x = land.minX; x < land.maxX; x += 100.0f) {
    const float w = std::min(100.0f, land.maxX - x);
    PropMesh m;
    m.Box(Surface::Concrete, {0.0f, 0.01f, 0.5f * (quayTop - edge)}, {w, 0.02f, quayTop - edge});
    m.Box(Surface::Concrete, {0.0f, 0.5f * l.seabed, -0.5f}, {w, -l.seabed, 1.0f});
    kit.paint.AddParts(m, At({x + 0.5f * w, edge}));
  }
  // Bollards along the edge, where no pier starts.
  for (float x = land.minX + 6.0f; x < land.maxX - 6.0f; x += 12.0f)
    if (!onPier(x, 1.0f)) kit.city.Add(Prop{PropKind::Bollard, {x, 0.0f, edge + 0.8f}, 0.0f, {0.4f, 0.8f, 0.4f}});
  // Piers: solid blocks from the seabed up to the quay's level, bollards along both sides.
  for (const CityPier& p : l.piers) {
    const Vec2 mid(p.x, edge - 0.5f * p.length);
    kit.city.AddCollider({mid.x, l.seabed, mid.y}, 0.0f, {p.width, -l.seabed, p.length});
    PropMesh m;
    m.Box(Surface::Concrete, {0.0f, 0.5f * l.seabed, 0.0f}, {p.width, -l.seabed, p.length});
    kit.city.AddParts(m, At(mid));
    for (float z = edge - 8.0f; z > edge - p.length + 2.0f; z -= 15.0f)
      for (float s : {-1.0f, 1.0f}) kit.city.Add(Prop{PropKind::Bollard, {p.x + s * (0.5f * p.width - 0.6f), 0.0f, z}, 0.0f, {0.4f, 0.8f, 0.4f}});
  }
  // Containers in two rows behind the edge, leaving a way onto every pier and round the cranes.
  engine::Random rng(l.buildingSeed + 7);
  const Surface paints[4] = {Surface::BarrierRed, Surface::SignBlue, Surface::Metal, Surface::ConeOrange};
  for (float z : {edge + 30.0f, edge + 44.0f}) {
    if (z + 4.0f > quayTop - 6.0f) continue;
    for (float x = land.minX + 20.0f; x < land.maxX - 20.0f; x += 10.0f) {
      if (onPier(x, 14.0f) || byCrane(x)) continue;
      const int high = rng.Range(1, 4);
      PropMesh m;
      for (int k = 0; k < high; ++k)
        m.Box(paints[rng.Range(0, 4)], {0.0f, 1.3f + 2.6f * static_cast<float>(k), 0.0f}, {2.44f, 2.59f, 6.06f});
      kit.city.AddParts(m, At({x, z}, 0.0f, 90.0f));
      kit.city.AddCollider({x, 0.0f, z}, 90.0f, {2.5f, 2.6f * static_cast<float>(high), 6.1f});
    }
  }
  // Cranes on the quay, booms out over the water; their legs can be hit.
  for (float x : l.cranes) {
    const Vec2 base(x, edge + 12.0f);
    PropMesh m;
    for (float sx : {-6.0f, 6.0f})
      for (float sz : {-6.0f, 6.0f}) {
        m.Box(Surface::BarrierRed, {sx, 16.0f, sz}, {1.0f, 32.0f, 1.0f});
        kit.city.AddCollider({base.x + sx, 0.0f, base.y + sz}, 0.0f, {1.0f, 32.0f, 1.0f});
      }
    m.Box(Surface::BarrierRed, {0.0f, 32.5f, 0.0f}, {14.0f, 1.6f, 14.0f});
    m.Box(Surface::Metal, {0.0f, 35.0f, -20.0f}, {1.6f, 1.8f, 70.0f});
    m.Box(Surface::SignBlue, {0.0f, 34.5f, 4.0f}, {4.0f, 3.0f, 4.0f});
    m.Box(Surface::Concrete, {0.0f, 35.0f, 13.0f}, {5.0f, 3.5f, 5.0f});
    kit.cranes.AddParts(m, At(base));
  }
  // The water, and the seabed under it.
  const Vec2 wc = water.Centre();
  SceneObject* sea = e.CreateObject("HarbourWater", root);
  sea->GetTransform().SetLocalPosition({wc.x, l.waterLevel, wc.y});
  auto* r = sea->Add<engine::Renderer>();
  r->mesh = e.GetService<engine::Meshes>().Primitive(engine::MeshKind::Plane, {water.Width(), 1.0f, water.Length()});
  auto wet = art::Material(Surface::Water);
  wet->SetTextureScale(engine::Material::MainTex, {water.Width() / art::MetresPerTile(Surface::Water),
                                                    water.Length() / art::MetresPerTile(Surface::Water)});
  r->sharedMaterials = {wet};
  r->castShadows = false;
  SceneObject* bed = e.CreateObject("Seabed", root);
  bed->GetTransform().SetLocalPosition({wc.x, l.seabed - 0.5f, wc.y});
  bed->Add<engine::BoxCollider>(Vec3(water.Width(), 1.0f, water.Length()));
}

// --- the edge and beyond -----------------------------------------------------------------------------

void Edge(Kit& kit, const CityLayout& l, engine::Random& rng) {
  const GroundRect land = LandRect(l);
  const auto xs = StreetLinesX(l);
  const float ringOut = xs.back().at + 0.5f * xs.back().width;  // the ring's outer kerb (x and z alike)
  struct Side {
    Vec2 from, to, out;
  };
  const Side sides[3] = {{{land.minX, land.maxZ}, {land.maxX, land.maxZ}, {0, 1}},
                         {{land.maxX, land.minZ}, {land.maxX, land.maxZ}, {1, 0}},
                         {{land.minX, land.minZ}, {land.minX, land.maxZ}, {-1, 0}}};
  // The verge: grass from the ring road's kerb to the fence (the quay takes the south).
  const GroundRect grass[3] = {{land.minX, ringOut, land.maxX, land.maxZ},
                               {ringOut, -ringOut, land.maxX, ringOut},
                               {land.minX, -ringOut, -ringOut, ringOut}};
  for (const GroundRect& g : grass) {
    PropMesh m;
    m.Box(Surface::Grass, {0.0f, 0.01f, 0.0f}, {g.Width(), 0.02f, g.Length()});
    kit.paint.AddParts(m, At(g.Centre()));
  }
  for (const Side& s : sides) {
    const Vec2 along = s.to - s.from;
    const float length = glm::length(along);
    const Vec2 dir = along / length;
    const float yaw = std::atan2(dir.x, dir.y) * engine::Rad2Deg;
    for (float d = 0.0f; d < length; d += 10.0f) {
      const Vec2 p = s.from + dir * (d + 5.0f) - s.out * 0.3f;
      kit.city.Add(Prop{PropKind::Fence, {p.x, 0.0f, p.y}, yaw, {0.2f, 1.4f, 10.0f}}, false);
    }
    const Vec2 mid = 0.5f * (s.from + s.to) - s.out * 0.3f;
    kit.city.AddCollider({mid.x, 0.0f, mid.y}, yaw, {0.6f, 1.4f, length});
    const float verge = land.maxX - ringOut;
    for (float d = 20.0f; d < length - 20.0f; d += 32.0f) {
      const Vec2 p = s.from + dir * d - s.out * (0.45f * verge + rng.Range(-8.0f, 8.0f));
      if (std::abs(p.x) < ringOut + 6.0f && std::abs(p.y) < ringOut + 6.0f) continue;
      kit.city.Add(Prop{PropKind::Tree, {p.x, 0.0f, p.y}, rng.Range(0.0f, 360.0f), {0.0f, rng.Range(2.8f, 4.5f), 0.0f}}, false);
      kit.city.AddCollider({p.x, 0.0f, p.y}, 0.0f, kTrunkBox);
    }
  }
}

// Towers far beyond the edge, rising out of the haze (drawn only).
void Skyline(Kit& kit, const CityLayout& l, engine::Random& rng) {
  const GroundRect land = LandRect(l), water = WaterRect(l);
  const float near = 260.0f, far = 520.0f;
  for (int i = 0; i < 72; ++i) {
    const float t = static_cast<float>(i) / 72.0f;
    const float a = t * 2.0f * engine::Pi;
    const Vec2 dir(std::sin(a), std::cos(a));
    const float scale = 1.0f / std::max(std::abs(dir.x), std::abs(dir.y));  // out to the square's edge
    const float half = dir.y < 0.0f ? -water.minZ : land.maxX;
    const Vec2 p = dir * (half * scale + rng.Range(near, far));
    const float h = rng.Range(90.0f, 220.0f);
    kit.skyline.Add(Prop{PropKind::Building, {p.x, -60.0f, p.y}, rng.Range(0.0f, 90.0f), {rng.Range(30.0f, 60.0f), h, rng.Range(30.0f, 60.0f)}},
                    false);
  }
}

// The police stations' fronts: a blue board on two posts on the pavement beside each station's
// stretch of road, facing it.
void Stations(Kit& kit, const CityLayout& l) {
  const auto xs = StreetLinesX(l), zs = StreetLinesZ(l);
  for (const Vec3& p : l.policeStations) {
    Vec2 at(p.x, p.z);
    float yaw = 0.0f;
    for (const StreetLine& z : zs)
      if (std::abs(p.z - z.at) <= 0.5f * z.width) {
        at = {p.x, z.at + 0.5f * z.width + 1.2f};  // north of a street along x
        yaw = 180.0f;
      }
    if (yaw == 0.0f)
      for (const StreetLine& x : xs)
        if (std::abs(p.x - x.at) <= 0.5f * x.width) {
          at = {x.at + 0.5f * x.width + 1.2f, p.z};  // east of a street along z
          yaw = -90.0f;
        }
    PropMesh m;
    for (float x : {-2.6f, 2.6f}) m.Box(Surface::Metal, {x, 1.7f, 0.0f}, {0.12f, 3.4f, 0.12f});
    m.Box(Surface::SignBlue, {0.0f, 3.2f, 0.0f}, {5.6f, 0.9f, 0.2f});
    m.Box(Surface::Reflective, {0.0f, 3.2f, -0.11f}, {4.6f, 0.3f, 0.02f});
    kit.city.AddParts(m, At(at, l.kerbHeight, yaw));
    kit.city.AddCollider({at.x, l.kerbHeight, at.y}, yaw, {5.6f, 3.6f, 0.4f});
  }
}

// --- restart volumes ---------------------------------------------------------------------------------

SceneObject* RestartVolume(SceneObject* parent, int index, Vec3 centre, Vec3 size) {
  SceneObject* o = engine::Eng().CreateObject(fmt::format("RestartTrigger_{}", index), parent);
  o->GetTransform().SetLocalPosition(centre);
  o->Add<engine::BoxCollider>(size)->SetTrigger(true);
  o->Add<RestartTrigger>();
  return o;
}

std::vector<SceneObject*> RestartVolumes(const CityLayout& l) {
  const GroundRect land = LandRect(l), water = WaterRect(l);
  SceneObject* group = engine::Eng().CreateObject("RestartTriggers");
  constexpr float kOut = 300.0f, kTop = -2.0f, kBottom = -80.0f;
  const float y = 0.5f * (kTop + kBottom), h = kTop - kBottom;
  const float wide = land.Width() + 2.0f * kOut;
  const float tall = land.maxZ - water.minZ + 2.0f * kOut, midZ = 0.5f * (land.maxZ + water.minZ);
  std::vector<SceneObject*> out;
  // The water: from the seabed to just under its surface, so a car on a pier never touches it.
  out.push_back(RestartVolume(group, 0, {water.Centre().x, 0.5f * (l.seabed + l.waterLevel), water.Centre().y},
                              {water.Width(), l.waterLevel - l.seabed, water.Length()}));
  out.push_back(RestartVolume(group, 1, {0.0f, y, land.maxZ + 0.5f * kOut}, {wide, h, kOut}));
  out.push_back(RestartVolume(group, 2, {land.maxX + 0.5f * kOut, y, midZ}, {kOut, h, tall}));
  out.push_back(RestartVolume(group, 3, {0.0f, y, water.minZ - 0.5f * kOut}, {wide, h, kOut}));
  out.push_back(RestartVolume(group, 4, {land.minX - 0.5f * kOut, y, midZ}, {kOut, h, tall}));
  return out;
}

}  // namespace

CityWorld BuildCityWorld(const CityLayout& l) {
  engine::Engine& e = engine::Eng();
  SceneObject* root = e.CreateObject("City");

  // The land: one flat ground the streets are painted on (the blocks stand on it).
  const GroundRect land = LandRect(l);
  SceneObject* ground = e.CreateObject("Ground", root);
  ground->GetTransform().SetLocalPosition({land.Centre().x, 0.0f, land.Centre().y});
  // One solid block, 3 m deep, its top the road surface: no seams for a car's body to catch on
  // (a car pressed into the ground at a large physics step meets an edge between blocks, and
  // sinks through a triangle).
  ground->Add<engine::BoxCollider>(Vec3(land.Width(), 3.0f, land.Length()), Vec3(0.0f, -1.5f, 0.0f));
  auto* r = ground->Add<engine::Renderer>();
  r->mesh = e.GetService<engine::Meshes>().Primitive(engine::MeshKind::Plane, {land.Width(), 1.0f, land.Length()});
  r->sharedMaterials = {art::GroundAsphalt(std::max(land.Width(), land.Length()))};
  r->castShadows = false;

  Kit kit{StaticScenery(root, "CityScenery", kCell),
          StaticScenery(root, "CityPaint", kCell),
          StaticScenery(nullptr, "ObjectsToTweek_0", kCell),
          StaticScenery(nullptr, "ObjectsToTweek_1", kCell),
          StaticScenery(nullptr, "ObjectsToTweek_2", 400.0f),
          StaticScenery(nullptr, "ObjectsToTweek_3", kCell),
          {}};
  kit.paint.castShadows = false;
  kit.lamps.castShadows = false;
  kit.skyline.castShadows = false;

  engine::Random rng(l.buildingSeed + 3);
  Streets(kit, l);
  Blocks(kit, l);
  Harbour(kit, l, root);
  Stations(kit, l);
  Edge(kit, l, rng);
  Skyline(kit, l, rng);

  CityWorld world;
  kit.city.Finish();
  kit.paint.Finish();
  for (StaticScenery* s : {&kit.trees, &kit.cranes, &kit.skyline, &kit.lamps}) world.objectsToTweek.push_back(s->Finish());
  world.restartTriggers = RestartVolumes(l);
  world.roofs = std::move(kit.roofs);
  return world;
}

}  // namespace backlot::content
