#include "content/ParkingLot.h"

#include "content/ArtKit.h"
#include "content/Props.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace backlot::content {

using art::Surface;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using props::Prop;
using props::PropKind;

namespace {

// Room around everything a mission uses, m. The bay's lead-in (where the autopilot and most
// drivers line up) is part of what it uses.
constexpr float kMargin = 8.0f;
constexpr float kLeadIn = 17.0f;  // beyond either end of a bay: straight run-in plus room to turn
constexpr float kLine = 0.12f;    // painted line width, m
constexpr float kPaintLift = 0.02f;

Vec2 Forward(float yawDegrees) {
  const float r = yawDegrees * engine::Deg2Rad;
  return {std::sin(r), std::cos(r)};
}

void Grow(LotArea& a, Vec2 p, Vec2 half = Vec2(0.0f)) {
  a.minX = std::min(a.minX, p.x - half.x);
  a.maxX = std::max(a.maxX, p.x + half.x);
  a.minZ = std::min(a.minZ, p.y - half.y);
  a.maxZ = std::max(a.maxZ, p.y + half.y);
}

// The half extents in x/z of a w x l rectangle turned by yaw.
Vec2 TurnedHalf(float w, float l, float yaw) {
  const Vec2 f = Forward(yaw);
  return {0.5f * (std::abs(f.y) * w + std::abs(f.x) * l), 0.5f * (std::abs(f.x) * w + std::abs(f.y) * l)};
}

bool Inside(const LotArea& a, Vec2 p, float grow = 0.0f) {
  return p.x > a.minX - grow && p.x < a.maxX + grow && p.y > a.minZ - grow && p.y < a.maxZ + grow;
}

bool Overlaps(const LotArea& a, const LotArea& b) {
  return a.minX < b.maxX && b.minX < a.maxX && a.minZ < b.maxZ && b.minZ < a.maxZ;
}

// A straight painted line from a to b on height y.
void Line(props::PropMesh& paint, Surface s, Vec2 a, Vec2 b, float y, float width = kLine) {
  const Vec2 d = b - a;
  const float length = glm::length(d);
  if (length < 0.01f) return;
  const float yaw = std::atan2(d.x, d.y) * engine::Rad2Deg;
  const Vec2 mid = 0.5f * (a + b);
  paint.Decal(s, {mid.x, y, mid.y}, {width, length}, yaw);
}

// The four sides of a bay w x l around `centre` turned by `yaw`, on height y.
void BayOutline(props::PropMesh& paint, Surface s, Vec2 centre, float yaw, float w, float l, float y, float width) {
  const Vec2 f = Forward(yaw), r(f.y, -f.x);
  const Vec2 c[4] = {centre - r * (w * 0.5f) - f * (l * 0.5f), centre + r * (w * 0.5f) - f * (l * 0.5f),
                     centre + r * (w * 0.5f) + f * (l * 0.5f), centre - r * (w * 0.5f) + f * (l * 0.5f)};
  for (int i = 0; i < 4; ++i) Line(paint, s, c[i], c[(i + 1) % 4], y, width);
}

// White bay lines beside the target, along the row it stands in: bays side by side, or end to
// end for a long (parallel) bay. Only on the ground; a deck's bay gets only its own outline.
void RowLines(props::PropMesh& paint, const ParkingMissionLayout& m) {
  const float floor = m.spotPosition.y - m.spotSize.y * 0.5f;
  if (floor > 0.1f) return;
  const Vec2 centre(m.spotPosition.x, m.spotPosition.z);
  const Vec2 f = Forward(m.spotYaw), r(f.y, -f.x);
  const float w = m.spotSize.x, l = m.spotSize.z;
  const bool parallel = l > 7.0f;
  for (int k = -3; k <= 3; ++k) {
    const Vec2 c = centre + (parallel ? f * (l * static_cast<float>(k)) : r * (w * static_cast<float>(k)));
    if (parallel) {
      Line(paint, Surface::LinePaint, c - f * (l * 0.5f) - r * (w * 0.5f), c - f * (l * 0.5f) + r * (w * 0.5f), kPaintLift);
      Line(paint, Surface::LinePaint, c - r * (w * 0.5f) - f * (l * 0.5f), c - r * (w * 0.5f) + f * (l * 0.5f), kPaintLift);
    } else {
      // Side lines, and the bay's back line.
      Line(paint, Surface::LinePaint, c - r * (w * 0.5f) - f * (l * 0.5f), c - r * (w * 0.5f) + f * (l * 0.5f), kPaintLift);
      Line(paint, Surface::LinePaint, c - r * (w * 0.5f) + f * (l * 0.5f), c + r * (w * 0.5f) + f * (l * 0.5f), kPaintLift);
    }
  }
}

// The lot's edge: kerbs just inside, the fence on the line, lamps, trees and planters outside,
// none of them inside another lot. Only the sides collide: what stands beyond them is out of reach.
void Edge(props::StaticScenery& scenery, const LotArea& a, const std::vector<LotArea>& lots) {
  auto free = [&](Vec2 p) {
    for (const LotArea& other : lots)
      if (Inside(other, p, 1.0f)) return false;
    return true;
  };
  struct Side {
    Vec2 from, to;  // along the side
    Vec2 out;       // away from the lot
  };
  const Side sides[4] = {{{a.minX, a.minZ}, {a.minX, a.maxZ}, {-1, 0}},
                         {{a.maxX, a.minZ}, {a.maxX, a.maxZ}, {1, 0}},
                         {{a.minX, a.minZ}, {a.maxX, a.minZ}, {0, -1}},
                         {{a.minX, a.maxZ}, {a.maxX, a.maxZ}, {0, 1}}};
  for (const Side& s : sides) {
    const Vec2 along = s.to - s.from;
    const float length = glm::length(along);
    const Vec2 dir = along / length;
    const float yaw = std::atan2(dir.x, dir.y) * engine::Rad2Deg;
    const float inward = std::atan2(-s.out.x, -s.out.y) * engine::Rad2Deg;
    const int segments = std::max(1, static_cast<int>(std::ceil(length / 10.0f)));
    const float seg = length / static_cast<float>(segments);
    for (int i = 0; i < segments; ++i) {
      const Vec2 mid = s.from + dir * (seg * (static_cast<float>(i) + 0.5f));
      scenery.Add(Prop{PropKind::Fence, {mid.x + s.out.x * 0.1f, 0.0f, mid.y + s.out.y * 0.1f}, yaw, {0.2f, 1.4f, seg}}, false);
      const Vec2 kerb = mid - s.out * 0.25f;
      scenery.Add(Prop{PropKind::Kerb, {kerb.x, 0.0f, kerb.y}, yaw, {0.3f, 0.15f, seg - 0.02f}}, false);
    }
    // One collider for the whole side, from the kerb's inner face to the fence's outer one;
    // everything beyond it is out of reach and needs none.
    const Vec2 mid = 0.5f * (s.from + s.to) - s.out * 0.1f;
    scenery.AddCollider({mid.x, 0.0f, mid.y}, yaw, {0.6f, 1.4f, length + 0.6f});
    // Lamps every ~18 m just outside, their heads reaching over the lot; trees between them further out.
    const int lamps = std::max(1, static_cast<int>(std::round(length / 18.0f)));
    for (int i = 0; i < lamps; ++i) {
      const Vec2 p = s.from + dir * (length * (static_cast<float>(i) + 0.5f) / static_cast<float>(lamps)) + s.out * 0.8f;
      if (free(p)) scenery.Add(Prop{PropKind::LampPost, {p.x, 0.0f, p.y}, inward}, false);
      const Vec2 t = s.from + dir * (length * static_cast<float>(i) / static_cast<float>(lamps)) + s.out * 3.2f;
      if (i > 0 && free(t)) scenery.Add(Prop{PropKind::Tree, {t.x, 0.0f, t.y}, static_cast<float>(i * 47 % 360)}, false);
    }
  }
  // Planters at the corners, a sign by the first.
  const Vec2 corners[4] = {{a.minX - 1.6f, a.minZ - 1.6f}, {a.maxX + 1.6f, a.minZ - 1.6f}, {a.minX - 1.6f, a.maxZ + 1.6f},
                           {a.maxX + 1.6f, a.maxZ + 1.6f}};
  for (const Vec2& c : corners)
    if (free(c)) scenery.Add(Prop{PropKind::Planter, {c.x, 0.0f, c.y}, 0.0f}, false);
  const Vec2 sign{a.minX - 1.0f, a.minZ + 3.0f};
  if (free(sign)) scenery.Add(Prop{PropKind::Sign, {sign.x, 0.0f, sign.y}, 90.0f}, false);
}

// The building the lot belongs to, behind the first side with room for it.
void Building(props::StaticScenery& scenery, const LotArea& a, const std::vector<LotArea>& lots, int index) {
  const float depth = 10.0f, gap = 5.0f;
  const float w = std::min(a.maxX - a.minX, 40.0f), l = std::min(a.maxZ - a.minZ, 40.0f);
  const float cx = 0.5f * (a.minX + a.maxX), cz = 0.5f * (a.minZ + a.maxZ);
  struct Option {
    LotArea box;
    float yaw;
    Vec3 size;
  };
  const Option options[4] = {
      {{cx - w * 0.4f, a.maxZ + gap, cx + w * 0.4f, a.maxZ + gap + depth}, 0.0f, {w * 0.8f, 0.0f, depth}},
      {{a.maxX + gap, cz - l * 0.4f, a.maxX + gap + depth, cz + l * 0.4f}, 90.0f, {l * 0.8f, 0.0f, depth}},
      {{a.minX - gap - depth, cz - l * 0.4f, a.minX - gap, cz + l * 0.4f}, 90.0f, {l * 0.8f, 0.0f, depth}},
      {{cx - w * 0.4f, a.minZ - gap - depth, cx + w * 0.4f, a.minZ - gap}, 0.0f, {w * 0.8f, 0.0f, depth}},
  };
  for (const Option& o : options) {
    bool clear = true;
    for (const LotArea& other : lots)
      if (Overlaps(LotArea{o.box.minX - 1, o.box.minZ - 1, o.box.maxX + 1, o.box.maxZ + 1}, other)) clear = false;
    if (!clear) continue;
    const Vec3 size(o.size.x, 5.0f + 2.0f * static_cast<float>(index % 3), o.size.z);
    scenery.Add(Prop{PropKind::Building, {0.5f * (o.box.minX + o.box.maxX), 0.0f, 0.5f * (o.box.minZ + o.box.maxZ)}, o.yaw, size}, false);
    return;
  }
}

}  // namespace

LotArea LotAreaOf(const ParkingMissionLayout& m) {
  LotArea a{m.startPosition.x, m.startPosition.z, m.startPosition.x, m.startPosition.z};
  const Vec2 spot(m.spotPosition.x, m.spotPosition.z);
  Grow(a, spot, TurnedHalf(m.spotSize.x, m.spotSize.z, m.spotYaw));
  const Vec2 f = Forward(m.spotYaw);
  for (float end : {-1.0f, 1.0f}) Grow(a, spot + f * (end * (m.spotSize.z * 0.5f + kLeadIn)));
  for (const ParkingObstacle& ob : m.obstacles) {
    const Vec2 p(ob.position.x, ob.position.z);
    switch (ob.kind) {
      case ObstacleKind::Wall: Grow(a, p, TurnedHalf(ob.size.x, ob.size.z, ob.yaw)); break;
      case ObstacleKind::Ramp: Grow(a, p + Forward(ob.yaw) * (ob.size.z * 0.5f), TurnedHalf(ob.size.x, ob.size.z, ob.yaw)); break;
      case ObstacleKind::Car: Grow(a, p, TurnedHalf(1.9f, 4.3f, ob.yaw)); break;
      case ObstacleKind::Cone: Grow(a, p, Vec2(0.2f)); break;
    }
  }
  a.minX -= kMargin;
  a.minZ -= kMargin;
  a.maxX += kMargin;
  a.maxZ += kMargin;
  return a;
}

std::vector<LotArea> LotAreas(const std::vector<ParkingMissionLayout>& missions) {
  constexpr float kRun = 140.0f, kApart = 6.0f;
  std::vector<LotArea> base, lots;
  for (const auto& m : missions) base.push_back(LotAreaOf(m));
  for (size_t i = 0; i < missions.size(); ++i) {
    LotArea a = base[i];
    const Vec2 f = Forward(missions[i].startYaw);
    const Vec2 start(missions[i].startPosition.x, missions[i].startPosition.z);
    const bool alongZ = std::abs(f.y) >= std::abs(f.x);
    const float sign = (alongZ ? f.y : f.x) >= 0.0f ? 1.0f : -1.0f;
    float reach = (alongZ ? start.y : start.x) + sign * (kRun + kMargin);
    for (size_t k = 0; k < base.size(); ++k) {
      if (k == i) continue;
      const LotArea& o = base[k];
      const bool across = alongZ ? (o.minX < a.maxX && a.minX < o.maxX) : (o.minZ < a.maxZ && a.minZ < o.maxZ);
      if (!across) continue;
      if (alongZ && sign > 0 && o.minZ >= a.maxZ) reach = std::min(reach, o.minZ - kApart);
      if (alongZ && sign < 0 && o.maxZ <= a.minZ) reach = std::max(reach, o.maxZ + kApart);
      if (!alongZ && sign > 0 && o.minX >= a.maxX) reach = std::min(reach, o.minX - kApart);
      if (!alongZ && sign < 0 && o.maxX <= a.minX) reach = std::max(reach, o.maxX + kApart);
    }
    if (alongZ && sign > 0) a.maxZ = std::max(a.maxZ, reach);
    if (alongZ && sign < 0) a.minZ = std::min(a.minZ, reach);
    if (!alongZ && sign > 0) a.maxX = std::max(a.maxX, reach);
    if (!alongZ && sign < 0) a.minX = std::min(a.minX, reach);
    lots.push_back(a);
  }
  return lots;
}

void DressParkingLot(SceneObject* world, const std::vector<ParkingMissionLayout>& missions) {
  engine::Engine& e = engine::Eng();
  art::ApplyOutdoorLook(e.GetService<engine::RenderSettings>());
  if (SceneObject* ground = world->FindChild("Ground"))
    if (auto* r = ground->Get<engine::Renderer>()) {
      const float size = r->mesh ? r->mesh->Size().x : 1200.0f;
      r->sharedMaterials = {art::GroundAsphalt(size)};
    }

  const std::vector<LotArea> lots = LotAreas(missions);
  props::StaticScenery scenery(world, "LotDressing");
  // The lot's edge casts no shadow: the software renderer keeps its frame rate only while the
  // shadow map covers the few casters near the car.
  scenery.castShadows = false;
  props::PropMesh paint;
  for (size_t i = 0; i < missions.size(); ++i) {
    const ParkingMissionLayout& m = missions[i];
    std::vector<LotArea> others;
    for (size_t k = 0; k < lots.size(); ++k)
      if (k != i) others.push_back(lots[k]);
    Edge(scenery, lots[i], others);
    Building(scenery, lots[i], lots, static_cast<int>(i));
    RowLines(paint, m);
    // An arrow painted ahead of the start, the way the car faces.
    const Vec2 f = Forward(m.startYaw);
    const Vec2 at = Vec2(m.startPosition.x, m.startPosition.z) + f * 6.0f;
    if (m.startPosition.y < 0.5f) paint.Decal(Surface::Arrow, {at.x, kPaintLift, at.y}, {1.1f, 2.4f}, m.startYaw);
  }
  scenery.AddParts(paint, engine::Mat4(1.0f));
  scenery.Finish();
}

void PaintTargetBay(SceneObject* spot, const ParkingMissionLayout& m) {
  // The spot object is turned with the bay; its floor is the bottom of the volume. A double
  // outline (a wide coloured band and a thin white one inside it) reads on a dark lot and a light deck.
  const float floor = -m.spotSize.y * 0.5f + 2.0f * kPaintLift;
  props::PropMesh paint;
  BayOutline(paint, Surface::BayPaint, Vec2(0.0f), 0.0f, m.spotSize.x, m.spotSize.z, floor, 0.22f);
  BayOutline(paint, Surface::LinePaint, Vec2(0.0f), 0.0f, m.spotSize.x - 0.5f, m.spotSize.z - 0.5f, floor, 0.06f);
  paint.Decal(Surface::Arrow, {0.0f, floor, 0.0f}, {1.0f, 2.2f}, 0.0f);
  SceneObject* mark = engine::Eng().CreateObject("SpotMark", spot);
  auto* r = mark->Add<engine::Renderer>();
  std::vector<std::shared_ptr<engine::Material>> materials;
  r->mesh = paint.Build(fmt::format("SpotMark_{}", spot->Name()), &materials);
  r->sharedMaterials = std::move(materials);
  r->castShadows = false;
}

}  // namespace backlot::content
