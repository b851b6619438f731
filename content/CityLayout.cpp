/*
 * Reads a city file into a CityLayout, refusing it at the first member that breaks a rule, and
 * works out the street plan from the numbers. The grid is read first, because the checks on park,
 * harbour, spawn, stations, roam points and speed cameras measure against it. A failed check
 * throws ContentError, which ParseCityLayout turns into an empty result. Street lines, rectangles,
 * road tests and the road graph are worked out afresh from the layout on each call, so there is no
 * stored plan to keep in step with it.
 */
#include "content/CityLayout.h"

#include "content/ContentReader.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>

namespace backlot::content {

namespace {

constexpr Range kWidth{2.0, 60.0, "m"};
constexpr Range kPitch{60.0, 400.0, "m"};
constexpr Range kRoom{10.0, 400.0, "m"};
constexpr Range kSpeed{5.0, 130.0, "km/h"};
constexpr Range kHeight{2.0, 300.0, "m"};
constexpr Range kBuildingSpan{4.0, 200.0, "m"};
constexpr Range kSmall{0.0, 20.0, "m"};
constexpr Range kDepth{-50.0, -0.2, "m"};

// A [least, most] pair.
std::pair<float, float> Span(const ContentObject& o, std::string_view member, Range range) {
  const std::vector<float> v = o.Numbers(member, 2, range);
  // Equal ends pass, so [20, 20] pins the value.
  if (v[0] > v[1]) o.Fail(member, "must be [least, most]");
  return {v[0], v[1]};
}

// Has to run before the park, harbour and road checks, which would otherwise measure against the
// struct's default grid.
void ReadGrid(const ContentObject& g, CityLayout& l) {
  l.blocks = g.Int("blocks", 6, 20);
  l.pitch = g.Number("pitch", kPitch);
  l.streetWidth = g.Number("streetWidth", kWidth);
  l.avenueWidth = g.Number("avenueWidth", kWidth);
  l.ringWidth = g.Number("ringWidth", kWidth);
  l.ringOffset = g.Number("ringOffset", kRoom);
  l.verge = g.Number("verge", kRoom);
  l.pavementWidth = g.Number("pavementWidth", {1.0, 10.0, "m"});
  l.kerbHeight = g.Number("kerbHeight", {0.0, 0.3, "m"});
  // There is one more street line than there are blocks, so with 7 blocks the index runs from 0 to
  // 7.
  l.avenueX = g.Int("avenueX", 0, l.blocks);
  l.avenueZ = g.Int("avenueZ", 0, l.blocks);
  const ContentObject speed = g.Object("speedKmh", {"street", "avenue", "ring"});
  l.streetKmh = speed.Number("street", kSpeed);
  l.avenueKmh = speed.Number("avenue", kSpeed);
  l.ringKmh = speed.Number("ring", kSpeed);
  // Every block keeps room for a pavement each side and a building between them.
  const float widest = std::max({l.streetWidth, l.avenueWidth, l.ringWidth});
  // Taking the widest road for both sides covers whichever lines border the block. A pitch of 170,
  // a widest road of 22 and pavements of 4 leave 148 m where 28 m are needed.
  if (l.pitch - widest < 2.0f * l.pavementWidth + 20.0f) g.Fail("pitch", "leaves no room for a block between the streets");
  if (l.ringOffset - 0.5f * (widest + l.ringWidth) < 2.0f * l.pavementWidth + 10.0f)
    g.Fail("ringOffset", "leaves no room for a block between the grid and the ring road");
}

void ReadBuildings(const ContentObject& b, CityLayout& l) {
  l.buildingSeed = static_cast<uint32_t>(b.Int("seed", 0, 1000000));
  std::tie(l.minHeight, l.maxHeight) = Span(b, "height", kHeight);
  std::tie(l.minFrontage, l.maxFrontage) = Span(b, "frontage", kBuildingSpan);
  std::tie(l.minDepth, l.maxDepth) = Span(b, "depth", kBuildingSpan);
  l.setback = b.Number("setback", kSmall);
}

void ReadPark(const ContentObject& p, CityLayout& l) {
  const std::vector<float> block = p.Numbers("block", 2, {0.0, static_cast<double>(l.blocks - 1), ""});
  // Numbers hands back floats, and the casts below would silently cut 4.5 down to 4.
  if (block[0] != std::floor(block[0]) || block[1] != std::floor(block[1])) p.Fail("block", "must be whole numbers");
  // Blocks are counted inside the grid; the plan's columns start with the strip outside it.
  l.parkColumn = static_cast<int>(block[0]) + 1;
  l.parkRow = static_cast<int>(block[1]) + 1;
  l.parkTrees = p.Int("trees", 0, 400);
  l.parkBenches = p.Int("benches", 0, 100);
  l.pondRadius = p.Number("pondRadius", {2.0, 60.0, "m"});
  // The pond's diameter must leave 20 m over between the pavements: 170 - 22 - 8 - 20 allows 120
  // m, a radius of 60.
  if (2.0f * l.pondRadius > l.pitch - std::max(l.streetWidth, l.avenueWidth) - 2.0f * l.pavementWidth - 20.0f)
    p.Fail("pondRadius", "does not fit in the park");
}

void ReadHarbour(const ContentObject& h, CityLayout& l) {
  l.quayDepth = h.Number("quayDepth", {20.0, 300.0, "m"});
  l.waterReach = h.Number("waterReach", {40.0, 1000.0, "m"});
  l.waterLevel = h.Number("waterLevel", kDepth);
  l.seabed = h.Number("seabed", kDepth);
  if (l.seabed >= l.waterLevel - 1.0f) h.Fail("seabed", "must lie a metre or more below the water level");
  // The land reaches equally far east and west, so one side is enough. LandRect also reads
  // quayDepth, set above. The default grid gives 595 + 90 + 9 + 80 = 774.
  const float halfLand = LandRect(l).maxX;
  for (const ContentObject& p : h.Entries("piers", "pier", {"x", "length", "width"})) {
    CityPier pier{p.Number("x", kWorldMetres), p.Number("length", {10.0, 1000.0, "m"}), p.Number("width", {4.0, 60.0, "m"})};
    if (std::abs(pier.x) + pier.width * 0.5f > halfLand) p.Fail("x", "puts the pier beyond the city's side");
    if (pier.length > l.waterReach - 10.0f) p.Fail("length", "reaches the end of the water");
    l.piers.push_back(pier);
  }
  for (float x : h.Numbers("cranes", h.List("cranes").size(), kWorldMetres)) {
    if (std::abs(x) > halfLand - 20.0f) h.Fail("cranes", "puts a crane beyond the city's side");
    l.cranes.push_back(x);
  }
}

// A list of positions, each on a road.
std::vector<engine::Vec3> Places(const ContentObject& top, const CityLayout& l, std::string_view member, size_t least) {
  std::vector<engine::Vec3> out;
  const auto& list = top.List(member, least);
  for (size_t i = 0; i < list.size(); ++i) {
    // A wrong type that reached get<float> would throw the JSON library's own error, which
    // ParseCityLayout does not catch.
    if (!list[i].is_array() || list[i].size() != 3) top.Fail(member, fmt::format("entry {} must be a position [x, y, z]", i));
    engine::Vec3 p;
    for (int k = 0; k < 3; ++k) {
      if (!list[i][static_cast<size_t>(k)].is_number()) top.Fail(member, fmt::format("entry {} must be a position [x, y, z]", i));
      p[k] = list[i][static_cast<size_t>(k)].get<float>();
    }
    if (RoadHalfWidthAt(l, p) <= 0.0f) top.Fail(member, fmt::format("entry {} ({}, {}) is on no road", i, p.x, p.z));
    out.push_back(p);
  }
  return out;
}

// Each camera on a lane, with its run-up behind it and straight road on past it, and far enough
// from the others.
std::vector<CitySpeedCamera> SpeedCameras(const ContentObject& top, const CityLayout& l) {
  std::vector<CitySpeedCamera> out;
  for (const ContentObject& c : top.Entries("speedCameras", "speed camera", {"position", "yaw", "requiredKmh", "reward"})) {
    CitySpeedCamera cam{c.Vec3("position", kWorldMetres), c.Number("yaw", kDegrees), c.Int("requiredKmh", 1, 400),
                        c.Int("reward", 0, 1000000)};
    const engine::Vec3 ahead(std::sin(cam.yaw * engine::Deg2Rad), 0.0f, std::cos(cam.yaw * engine::Deg2Rad));
    // Tests a point every 5 m from 150 m before the camera to 300 m past it, so a yaw that slants
    // off the road fails as well as a road that ends too soon.
    for (float along = -kSpeedCamRunUp; along <= kSpeedCamRunOn; along += 5.0f)
      if (RoadHalfWidthAt(l, cam.position + ahead * along) <= 0.0f)
        c.Fail("position", fmt::format("leaves the road {} m {} it", std::abs(along), along < 0.0f ? "before" : "past"));
    // Comparing with the cameras already accepted covers each pair once.
    for (size_t i = 0; i < out.size(); ++i)
      if (std::hypot(out[i].position.x - cam.position.x, out[i].position.z - cam.position.z) < kSpeedCamSpacing)
        c.Fail("position", fmt::format("is closer than {} m to speed camera {}", kSpeedCamSpacing, i));
    out.push_back(cam);
  }
  return out;
}

// Both index and avenue count the grid's own lines, from 0 to blocks, without the ring road.
StreetLine Line(const CityLayout& l, float at, int index, int avenue) {
  if (index == avenue) return {at, l.avenueWidth, engine::RoadKind::Avenue, l.avenueKmh};
  return {at, l.streetWidth, engine::RoadKind::Street, l.streetKmh};
}

// Centres the grid on 0 and puts a ring line outside each end, in rising order. With 7 blocks of
// 170 m and an offset of 90 the lines stand at -685, -595, -425 and so on to 595 and 685; avenue 3
// is the line at -85, entry 4 of the result.
std::vector<StreetLine> Lines(const CityLayout& l, int avenue) {
  const float half = 0.5f * static_cast<float>(l.blocks) * l.pitch;
  std::vector<StreetLine> lines;
  lines.push_back({-half - l.ringOffset, l.ringWidth, engine::RoadKind::Ring, l.ringKmh});
  for (int k = 0; k <= l.blocks; ++k) lines.push_back(Line(l, -half + static_cast<float>(k) * l.pitch, k, avenue));
  lines.push_back({half + l.ringOffset, l.ringWidth, engine::RoadKind::Ring, l.ringKmh});
  return lines;
}

// A std::list does not move its elements when it grows, which keeps a reference from
// LoadedCityLayout valid after a later UseCityLayout. The last entry is the one in play, and
// earlier ones stay.
struct CityInPlay {
  std::list<CityLayout> kept;
};

CityInPlay& InPlay() {
  static CityInPlay inPlay;
  return inPlay;
}

}  // namespace

std::optional<CityLayout> ParseCityLayout(std::string_view json, std::string* error, std::string_view file) {
  try {
    const engine::ordered_json root = ParseContentFile(json, file);
    const ContentObject top(root, std::string(file),
                            {"comment", "grid", "buildings", "park", "harbour", "spawn", "policeStations", "roamPoints",
                             "speedCameras", "streetLife"});
    CityLayout l;
    ReadGrid(top.Object("grid", {"blocks", "pitch", "streetWidth", "avenueWidth", "ringWidth", "ringOffset", "verge",
                                 "pavementWidth", "kerbHeight", "avenueX", "avenueZ", "speedKmh"}),
             l);
    ReadBuildings(top.Object("buildings", {"seed", "height", "frontage", "depth", "setback"}), l);
    ReadPark(top.Object("park", {"block", "trees", "benches", "pondRadius"}), l);
    ReadHarbour(top.Object("harbour", {"quayDepth", "waterReach", "waterLevel", "seabed", "piers", "cranes"}), l);
    const ContentObject spawn = top.Object("spawn", {"position", "yaw"});
    l.spawnPosition = spawn.Vec3("position", kWorldMetres);
    l.spawnYaw = spawn.Number("yaw", kDegrees);
    if (RoadHalfWidthAt(l, l.spawnPosition) <= 0.0f) spawn.Fail("position", "is on no road");
    l.policeStations = Places(top, l, "policeStations", 4);
    l.roamPoints = Places(top, l, "roamPoints", 8);
    l.speedCameras = SpeedCameras(top, l);
    ReadCityStreetLife(top.Object("streetLife", {"comment", "seed", "pedestrians", "standing", "walkSpeed", "chairs", "busStops", "bins",
                                                 "mirrors", "hitProps", "gateCycleSeconds"}),
                       l.streetLife);
    return l;
  } catch (const ContentError& e) {
    // A caller that does not need the reason may pass null.
    if (error) *error = e.what();
    return std::nullopt;
  }
}

// Parses the built-in text on the first call that finds nothing in play; a layout given earlier
// through UseCityLayout skips that. A refused built-in file throws, as there is no other city to
// fall back on.
const CityLayout& LoadedCityLayout() {
  CityInPlay& inPlay = InPlay();
  if (inPlay.kept.empty()) {
    std::string error;
    auto parsed = ParseCityLayout(ShippedCityJson(), &error);
    if (!parsed) throw ContentError("the built-in " + error);
    inPlay.kept.push_back(std::move(*parsed));
  }
  return inPlay.kept.back();
}

void UseCityLayout(CityLayout layout) { InPlay().kept.push_back(std::move(layout)); }

// --- the street plan ---------------------------------------------------------------------------

std::vector<StreetLine> StreetLinesX(const CityLayout& l) { return Lines(l, l.avenueX); }
std::vector<StreetLine> StreetLinesZ(const CityLayout& l) { return Lines(l, l.avenueZ); }

// Column and row count the plan's lines, ring included; one out of range makes at() throw. With
// the default numbers block 5, 5 runs from x 92 to 248 and from z 96 to 248, as its south side
// borders the 22 m avenue at z = 85.
GroundRect BlockRect(const CityLayout& l, int column, int row) {
  const auto xs = StreetLinesX(l), zs = StreetLinesZ(l);
  const auto& x0 = xs.at(static_cast<size_t>(column));
  const auto& x1 = xs.at(static_cast<size_t>(column) + 1);
  const auto& z0 = zs.at(static_cast<size_t>(row));
  const auto& z1 = zs.at(static_cast<size_t>(row) + 1);
  return {x0.at + 0.5f * x0.width, z0.at + 0.5f * z0.width, x1.at - 0.5f * x1.width, z1.at - 0.5f * z1.width};
}

// The quay takes the place of the verge in the south, so z is not centred on 0: the defaults give
// 774 on the other three sides and -694 - 70 = -764 there.
GroundRect LandRect(const CityLayout& l) {
  const float ring = 0.5f * static_cast<float>(l.blocks) * l.pitch + l.ringOffset;
  const float side = ring + 0.5f * l.ringWidth + l.verge;
  return {-side, -ring - 0.5f * l.ringWidth - l.quayDepth, side, side};
}

GroundRect WaterRect(const CityLayout& l) {
  const GroundRect land = LandRect(l);
  return {land.minX, land.minZ - l.waterReach, land.maxX, land.minZ};
}

float RoadHalfWidthAt(const CityLayout& l, engine::Vec3 p) {
  const auto xs = StreetLinesX(l), zs = StreetLinesZ(l);
  // Every line runs between the two sides of the ring road, kerb to kerb.
  const float reachX = xs.back().at + 0.5f * xs.back().width, reachZ = zs.back().at + 0.5f * zs.back().width;
  // Without this cut the lines would have no end, and a point on the verge in line with a street
  // would count as road.
  if (std::abs(p.x) > reachX || std::abs(p.z) > reachZ) return 0.0f;
  // At a crossing both directions match and the wider road wins: where a 14 m street meets the 22
  // m avenue the answer is 11, not 7.
  float best = 0.0f;
  for (const StreetLine& s : xs)
    if (std::abs(p.x - s.at) <= 0.5f * s.width) best = std::max(best, 0.5f * s.width);
  for (const StreetLine& s : zs)
    if (std::abs(p.z - s.at) <= 0.5f * s.width) best = std::max(best, 0.5f * s.width);
  return best;
}

// Car roads and pavements come out as two separate networks in one graph: no road added here joins
// a pavement node to a car node.
engine::RoadGraph BuildCityRoads(const CityLayout& l) {
  using engine::RoadKind;
  using engine::Vec3;
  engine::RoadGraph g;
  const auto xs = StreetLinesX(l), zs = StreetLinesZ(l);
  const int nx = static_cast<int>(xs.size()), nz = static_cast<int>(zs.size());
  // Crossings first, so node a + b * nx is the crossing of x line a and z line b.
  for (int b = 0; b < nz; ++b)
    for (int a = 0; a < nx; ++a) {
      const bool corner = (a == 0 || a == nx - 1) && (b == 0 || b == nz - 1);
      g.AddNode(Vec3(xs[static_cast<size_t>(a)].at, 0.0f, zs[static_cast<size_t>(b)].at), !corner);
    }
  auto crossing = [nx](int a, int b) { return a + b * nx; };
  // The ends are node ids that also index Nodes(). The middle node cuts the stretch into two
  // roads, and a 14 m street gets lanes of 3.5 m.
  auto stretch = [&g](int from, int to, const StreetLine& line) {
    const Vec3 mid = 0.5f * (g.Nodes()[static_cast<size_t>(from)].position + g.Nodes()[static_cast<size_t>(to)].position);
    const int m = g.AddNode(mid, false);
    const float lane = 0.25f * line.width;
    g.AddRoad(from, m, line.kind, line.speedKmh, lane);
    g.AddRoad(m, to, line.kind, line.speedKmh, lane);
  };
  for (int a = 0; a < nx; ++a)
    for (int b = 0; b + 1 < nz; ++b) stretch(crossing(a, b), crossing(a, b + 1), xs[static_cast<size_t>(a)]);
  for (int b = 0; b < nz; ++b)
    for (int a = 0; a + 1 < nx; ++a) stretch(crossing(a, b), crossing(a + 1, b), zs[static_cast<size_t>(b)]);

  // Pavements: each block's corners (on the pavement's middle), round the block, then across
  // the streets at every crossing to the next block's corner.
  const int bx = nx - 1, bz = nz - 1;
  std::map<std::pair<int, int>, std::array<int, 4>> corners;  // per block: SW, SE, NE, NW
  const float in = 0.5f * l.pavementWidth;
  for (int r = 0; r < bz; ++r)
    for (int c = 0; c < bx; ++c) {
      const GroundRect b = BlockRect(l, c, r);
      std::array<int, 4> k{};
      // Pavement nodes stand at kerb height, while the car nodes lie at 0.
      k[0] = g.AddNode(Vec3(b.minX + in, l.kerbHeight, b.minZ + in));
      k[1] = g.AddNode(Vec3(b.maxX - in, l.kerbHeight, b.minZ + in));
      k[2] = g.AddNode(Vec3(b.maxX - in, l.kerbHeight, b.maxZ - in));
      k[3] = g.AddNode(Vec3(b.minX + in, l.kerbHeight, b.maxZ - in));
      for (int i = 0; i < 4; ++i) g.AddRoad(k[static_cast<size_t>(i)], k[static_cast<size_t>((i + 1) % 4)], RoadKind::Pavement, 5.0f, l.pavementWidth);
      corners[{c, r}] = k;
    }
  // Needs a second pass, because the corners to the east and north exist only once every block has
  // been added; looked up too early, the map would hand back a new entry full of zeros.
  for (int r = 0; r < bz; ++r)
    for (int c = 0; c < bx; ++c) {
      const auto& k = corners[{c, r}];
      // Linking only eastward and northward adds each link once, and the last column has no block
      // further east.
      if (c + 1 < bx) {  // across the x line to the east: SE to SW, NE to NW
        const auto& e = corners[{c + 1, r}];
        g.AddRoad(k[1], e[0], RoadKind::Pavement, 5.0f, l.pavementWidth);
        g.AddRoad(k[2], e[3], RoadKind::Pavement, 5.0f, l.pavementWidth);
      }
      if (r + 1 < bz) {  // across the z line to the north: NW to SW, NE to SE
        const auto& n = corners[{c, r + 1}];
        g.AddRoad(k[3], n[0], RoadKind::Pavement, 5.0f, l.pavementWidth);
        g.AddRoad(k[2], n[1], RoadKind::Pavement, 5.0f, l.pavementWidth);
      }
    }
  return g;
}

}  // namespace backlot::content
