#include "content/CityScenery.h"

#include "content/ArtKit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace backlot::content {

namespace {

using engine::Vec3;

const StreetLine* AvenueOf(const std::vector<StreetLine>& lines) {
  for (const StreetLine& line : lines)
    if (line.kind == engine::RoadKind::Avenue) return &line;
  return nullptr;
}

// A billboard in the middle of every inner block's pavement along an avenue, sides alternating,
// each turned towards the traffic that comes at it on its side of the road (traffic keeps right):
// its board lies 28 degrees off the road's line, which keeps its 8.1 m width on the 4 m pavement.
// `alongX`: the avenue is a line of constant x (it runs along z) and the blocks lie between the
// lines of `across`.
void AlongAvenue(const CityLayout& l, const StreetLine& avenue, const std::vector<StreetLine>& across, bool alongX,
                 std::vector<ScenerySpot>& out) {
  constexpr float kOffRoadLine = glm::radians(28.0f);
  const float off = 0.5f * avenue.width + 0.5f * l.pavementWidth;  // the pavement's middle
  for (size_t k = 1; k + 2 < across.size(); ++k) {  // the blocks between the ring's strips
    const float mid = 0.5f * (across[k].at + across[k + 1].at);
    const float side = (k % 2 == 0) ? 1.0f : -1.0f;
    const Vec3 at = alongX ? Vec3(avenue.at + side * off, 0.0f, mid) : Vec3(mid, 0.0f, avenue.at + side * off);
    // Towards the road's middle, and the way the traffic on this side comes from.
    const Vec3 toRoad = alongX ? Vec3(-side, 0.0f, 0.0f) : Vec3(0.0f, 0.0f, -side);
    const Vec3 oncoming = alongX ? Vec3(0.0f, 0.0f, -side) : Vec3(side, 0.0f, 0.0f);
    const Vec3 facing = toRoad * std::cos(kOffRoadLine) + oncoming * std::sin(kOffRoadLine);
    out.push_back({Vec3(at.x, l.kerbHeight, at.z), BillboardYawFacing(at, at + facing * 50.0f)});
  }
}

}  // namespace

CitySceneryPlan CitySceneryPlanFor(const CityLayout& l, const CityWorld& world, engine::SceneObject* parent) {
  CitySceneryPlan plan;
  plan.parent = parent;
  const std::vector<StreetLine> xs = StreetLinesX(l), zs = StreetLinesZ(l);
  const StreetLine* avenueX = AvenueOf(xs);
  const StreetLine* avenueZ = AvenueOf(zs);
  if (avenueX) AlongAvenue(l, *avenueX, zs, true, plan.billboards);
  if (avenueZ) AlongAvenue(l, *avenueZ, xs, false, plan.billboards);

  // The verge beyond the ring road: turbines to the north, cranes at two building sites to the east.
  const float ring = 0.5f * static_cast<float>(l.blocks) * l.pitch + l.ringOffset;
  const float verge = ring + 0.5f * l.ringWidth + 0.5f * l.verge;
  for (float x : {-0.5f * ring, 0.0f, 0.5f * ring}) plan.turbines.push_back({Vec3(x, 0.0f, verge), 180.0f});
  for (float z : {-0.3f * ring, 0.3f * ring}) plan.cranes.push_back({Vec3(verge, 0.0f, z), -90.0f});

  // A turning sign on the tallest roof of each quarter of the city.
  std::array<const Vec3*, 4> tallest{};
  for (const Vec3& roof : world.roofs) {
    const size_t quarter = (roof.x < 0.0f ? 0u : 1u) + (roof.z < 0.0f ? 0u : 2u);
    if (!tallest[quarter] || roof.y > tallest[quarter]->y) tallest[quarter] = &roof;
  }
  for (const Vec3* roof : tallest)
    if (roof) plan.rooftopSigns.push_back({*roof, 0.0f});

  // The ticker on the tallest roof beside the spawn avenue, 200 m or more ahead of the spawn,
  // facing back down the avenue.
  const Vec3* ticker = nullptr;
  for (const Vec3& roof : world.roofs) {
    if (avenueX && std::abs(roof.x - avenueX->at) > 0.5f * avenueX->width + 40.0f) continue;
    if (roof.z < l.spawnPosition.z + 200.0f) continue;
    if (!ticker || roof.y > ticker->y) ticker = &roof;
  }
  plan.newsTicker = {ticker ? *ticker + Vec3(0.0f, 3.0f, 0.0f) : l.spawnPosition + Vec3(0.0f, 12.0f, 400.0f), 0.0f};

  plan.centre = Vec3(0.0f);
  const GroundRect land = LandRect(l);
  plan.radius = 0.5f * std::max(land.Width(), land.Length());
  plan.harbourWater = art::Material(art::Surface::Water);  // the one water material the harbour draws with
  return plan;
}

}  // namespace backlot::content
