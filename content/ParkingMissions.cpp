/*
 * Turns the text of a missions file into layouts and keeps the lists that scenes are built from.
 * Parsing goes from the file to its missions and on to their obstacles; a refusal at any of these
 * levels travels up as a ContentError, which the parser turns into an empty result and a message.
 * The list in play comes from the built-in text on first use, unless another was put in play
 * before.
 */
#include "content/ParkingMissions.h"

#include "content/ContentReader.h"

#include <array>
#include <list>

namespace backlot::content {

namespace {

constexpr std::array<KindName<ObstacleKind>, 4> kObstacleKinds{{
    {ObstacleKind::Car, "car"},
    {ObstacleKind::Wall, "wall"},
    {ObstacleKind::Cone, "cone"},
    {ObstacleKind::Ramp, "ramp"},
}};

constexpr Range kSpotSize{0.1, 100.0, "m"};
constexpr Range kObstacleSize{0.01, 1000.0, "m"};
constexpr int kMostReward = 1000000;

// The size stays zero for a car or a cone, so code that handles obstacles has to go by the kind
// before it uses the size.
ParkingObstacle ReadObstacle(const ContentObject& o) {
  ParkingObstacle ob;
  ob.kind = o.Kind<ObstacleKind>("kind", kObstacleKinds);
  ob.position = o.Vec3("position", kWorldMetres);
  ob.yaw = o.Number("yaw", kDegrees, 0.0f);
  switch (ob.kind) {
    case ObstacleKind::Wall:
    case ObstacleKind::Ramp: ob.size = o.Vec3("size", kObstacleSize); break;
    case ObstacleKind::Car:
    case ObstacleKind::Cone:
      // Parked cars and cones have one size: a size here would be silently ignored.
      if (o.Has("size")) o.Fail("size", "is not used by a " + o.String("kind"));
      break;
  }
  return ob;
}

ParkingMissionLayout ReadMission(const ContentObject& m) {
  ParkingMissionLayout l;
  l.name = m.String("name");
  l.title = m.String("title");
  l.goal = m.String("goal");
  const ContentObject start = m.Object("start", {"position", "yaw"});
  l.startPosition = start.Vec3("position", kWorldMetres);
  l.startYaw = start.Number("yaw", kDegrees);
  const ContentObject spot = m.Object("spot", {"position", "yaw", "size"});
  l.spotPosition = spot.Vec3("position", kWorldMetres);
  l.spotYaw = spot.Number("yaw", kDegrees);
  l.spotSize = spot.Vec3("size", kSpotSize);
  const ContentObject reward = m.Object("reward", {"cash", "diamond"});
  l.cash = reward.Int("cash", 0, kMostReward);
  l.diamond = reward.Int("diamond", 0, kMostReward);
  // A mission without this member keeps an empty obstacle list; it is not refused.
  if (m.Has("obstacles"))
    for (const ContentObject& o : m.Entries("obstacles", "obstacle", {"kind", "position", "yaw", "size"}))
      l.obstacles.push_back(ReadObstacle(o));
  return l;
}

// The lists put in play, the last one current; none until the first use.
struct MissionsInPlay {
  // A std::list, because adding to it leaves its existing elements where they are. In a vector,
  // growth would move them and break references handed out by LoadedParkingMissions.
  std::list<std::vector<ParkingMissionLayout>> kept;
};

MissionsInPlay& InPlay() {
  static MissionsInPlay inPlay;
  return inPlay;
}

}  // namespace

std::optional<std::vector<ParkingMissionLayout>> ParseParkingMissions(std::string_view json, std::string* error,
                                                                      std::string_view file) {
  try {
    const engine::ordered_json root = ParseContentFile(json, file);
    const ContentObject top(root, std::string(file), {"comment", "missions"});
    std::vector<ParkingMissionLayout> out;
    for (const ContentObject& m : top.Entries("missions", "mission", {"name", "title", "goal", "start", "spot", "reward", "obstacles"}, 1))
      out.push_back(ReadMission(m));
    return out;
  } catch (const ContentError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

const std::vector<ParkingMissionLayout>& LoadedParkingMissions() {
  MissionsInPlay& inPlay = InPlay();
  if (inPlay.kept.empty()) {
    std::string error;
    auto parsed = ParseParkingMissions(ShippedParkingJson(), &error);
    // There is no further list to fall back on, so the failure goes to the caller. Nothing has
    // been kept at this point, and the next call parses again.
    if (!parsed) throw ContentError("the built-in " + error);
    inPlay.kept.push_back(std::move(*parsed));
  }
  return inPlay.kept.back();
}

void UseParkingMissions(std::vector<ParkingMissionLayout> missions) { InPlay().kept.push_back(std::move(missions)); }

}  // namespace backlot::content
