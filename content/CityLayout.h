#pragma once
// The city file (content/data/city.json): the street grid, the building ranges, the park, the
// harbour and the places scripts and drivers use (spawn, police stations, roam points), read by
// the strict content reader; and the plan of the streets worked out from it.
#include "content/CityStreetLifeData.h"
#include "platform/core/SceneObject.h"  // the road graph header needs it whole
#include "platform/math/Math.h"
#include "platform/vehicle/RoadGraph.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backlot::content {

struct CityPier {
  float x = 0;       // m, the pier's middle
  float length = 0;  // m, south from the quay's edge
  float width = 0;   // m
};

// A speed camera by the road: where it measures and what it asks and pays.
struct CitySpeedCamera {
  engine::Vec3 position{0};  // m, on the driving line of the lane it measures (inside its volume)
  float yaw = 0;             // degrees: the way the cars it measures drive (0 along +z)
  int requiredKmh = 0;       // km/h a pass needs at least
  int reward = 0;            // cash paid for a pass
};

// The road a camera needs: its run-up before it and the straight road on past it, m.
inline constexpr float kSpeedCamRunUp = 150.0f, kSpeedCamRunOn = 300.0f;
// The least distance between two cameras, m.
inline constexpr float kSpeedCamSpacing = 100.0f;

struct CityLayout {
  // The grid.
  int blocks = 7;              // city blocks per side, between blocks + 1 street lines
  float pitch = 170;           // m between street centre lines
  float streetWidth = 14;      // m, kerb to kerb
  float avenueWidth = 22;
  float ringWidth = 18;
  float ringOffset = 90;       // m from the outermost street to the ring road
  float verge = 80;            // m of land beyond the ring road (north, east, west)
  float pavementWidth = 4;     // m
  float kerbHeight = 0.15f;    // m
  int avenueX = 3;             // street line of constant x that is an avenue
  int avenueZ = 4;             // street line of constant z that is an avenue
  float streetKmh = 40, avenueKmh = 60, ringKmh = 70;
  // Buildings: [least, most] in m.
  uint32_t buildingSeed = 11;
  float minHeight = 7, maxHeight = 64;
  float minFrontage = 20, maxFrontage = 44;
  float minDepth = 14, maxDepth = 30;
  float setback = 1.5f;        // m behind the pavement
  // The park.
  int parkColumn = 5, parkRow = 5;
  int parkTrees = 40, parkBenches = 12;
  float pondRadius = 20;
  // The harbour.
  float quayDepth = 70, waterReach = 220, waterLevel = -1.4f, seabed = -7;
  std::vector<CityPier> piers;
  std::vector<float> cranes;   // x of each crane on the quay
  // Places.
  engine::Vec3 spawnPosition{0};
  float spawnYaw = 0;
  std::vector<engine::Vec3> policeStations;
  std::vector<engine::Vec3> roamPoints;
  std::vector<CitySpeedCamera> speedCameras;
  // The street life's numbers.
  CityStreetLifeData streetLife;
};

// Reads a city file; nothing and a line in `error` (naming `file` and the member) for a refused one.
std::optional<CityLayout> ParseCityLayout(std::string_view json, std::string* error, std::string_view file = "city.json");

// The city in play: the one UseCityLayout gave (the game's start reads the content files), else
// the built-in file.
const CityLayout& LoadedCityLayout();
// Puts `layout` in play for every later scene build; a reference taken before stays valid.
void UseCityLayout(CityLayout layout);
// The built-in text of content/data/city.json.
std::string_view ShippedCityJson();

// --- the street plan ---------------------------------------------------------------------------

// One street line across the whole city, ring road to ring road (or a side of the ring itself).
struct StreetLine {
  float at = 0;                          // m: its x (a line of constant x) or its z
  float width = 0;                       // m, kerb to kerb
  engine::RoadKind kind = engine::RoadKind::Street;
  float speedKmh = 0;
};

// The street lines of one direction, from -x (or -z) to +x (+z): the ring road, the grid's
// streets (one of them the avenue), the ring road again.
std::vector<StreetLine> StreetLinesX(const CityLayout& l);  // lines of constant x
std::vector<StreetLine> StreetLinesZ(const CityLayout& l);  // lines of constant z

// A rectangle on the ground (x/z), m.
struct GroundRect {
  float minX, minZ, maxX, maxZ;
  float Width() const { return maxX - minX; }
  float Length() const { return maxZ - minZ; }
  engine::Vec2 Centre() const { return {0.5f * (minX + maxX), 0.5f * (minZ + maxZ)}; }
  bool Contains(engine::Vec2 p) const { return p.x >= minX && p.x <= maxX && p.y >= minZ && p.y <= maxZ; }
};

// The block between street lines column, column + 1 (x) and row, row + 1 (z), kerb to kerb;
// columns and rows run 0 .. StreetLinesX().size() - 2, the outermost being the strips between the
// grid and the ring road.
GroundRect BlockRect(const CityLayout& l, int column, int row);
// The land (ground at y = 0), the quay's edge at its south side, and the harbour's water.
GroundRect LandRect(const CityLayout& l);
GroundRect WaterRect(const CityLayout& l);

// The city's roads as a graph: a node at every crossing of two street lines (a junction; the
// ring's corners are plain nodes) and one half way along every stretch between two crossings;
// a road each way along every stretch. A lane is a quarter of its road's width (the kerbside
// quarter is parking room). Pavements: a node at each block's corners, on the pavement, joined
// round the block and across every street at the crossings.
engine::RoadGraph BuildCityRoads(const CityLayout& l);

// The half-width of the car road under `point` (on the ground plane), 0 when it lies on none.
float RoadHalfWidthAt(const CityLayout& l, engine::Vec3 point);

}  // namespace backlot::content
