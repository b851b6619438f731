/*
 * Turns the JSON text of the stunt courses into layout structs and holds the lists the scenes
 * build from. ParseStuntCourses walks from the top object down to ReadCourse, which hands roads,
 * floors and route holds to their own readers and fills the simpler entries in place. A refused
 * value surfaces as a ContentError that unwinds the whole walk, so the caller gets either the full
 * list or nothing. LoadedStuntCourses and UseStuntCourses share one store, whose newest list is
 * the one in play.
 */
#include "content/StuntCourses.h"

#include "content/ContentReader.h"

#include <fmt/format.h>

#include <cmath>
#include <list>

namespace backlot::content {

namespace {

constexpr int kMostReward = 1000000;
constexpr Range kCourseMetres{-5000.0, 5000.0, "m"};  // a position on a course
constexpr Range kWidth{1.0, 200.0, "m"};
constexpr Range kRise{-50.0, 50.0, "m"};
constexpr Range kFloorSize{0.1, 200.0, "m"};
constexpr Range kLegSpeed{0.001, 400.0, "km/h"};     // above 0
constexpr Range kFloorSpeed{0.0001, 100.0, "legs/s"};  // above 0
constexpr Range kRest{0.0, 3600.0, "s"};             // at least 0
constexpr Range kArm{0.1, 100.0, "m"};
constexpr Range kTimer{-100000.0, 100000.0, "s"};

// A list of [x, y, z] points in member `member`, at least `minCount` of them.
std::vector<engine::Vec3> Points(const ContentObject& c, std::string_view member, size_t minCount) {
  const auto& list = c.List(member, minCount);
  std::vector<engine::Vec3> out;
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& p = list[i];
    // The shape is checked before p[k] is read below. Entries count from 0, so the first bad point
    // is reported as "entry 0".
    if (!p.is_array() || p.size() != 3) c.Fail(member, fmt::format("entry {} must be a list of 3 numbers (m)", i));
    engine::Vec3 v;
    for (int k = 0; k < 3; ++k) {
      if (!p[k].is_number()) c.Fail(member, fmt::format("entry {} must be a list of 3 numbers (m)", i));
      const double d = p[k].get<double>();
      // The test runs on the double, before narrowing: 5000.0001 is refused here, though as a
      // float it would round to 5000 and pass. The bounds themselves are allowed.
      if (!std::isfinite(d) || d < kCourseMetres.min || d > kCourseMetres.max)
        c.Fail(member, fmt::format("entry {} must lie between {} and {} m (it holds {})", i, kCourseMetres.min,
                                   kCourseMetres.max, d));
      v[k] = static_cast<float>(d);
    }
    out.push_back(v);
  }
  return out;
}

// A [from, to] pair along an axis, from below to.
std::pair<float, float> Span(const ContentObject& c, std::string_view member) {
  const std::vector<float> v = c.Numbers(member, 2, kCourseMetres);
  // Equal ends are refused too, so [10, 10] fails. StuntRoad's z1 > z0 rests on this check.
  if (!(v[0] < v[1])) c.Fail(member, fmt::format("must run from lower to higher ({} is not below {})", v[0], v[1]));
  return {v[0], v[1]};
}

StuntRoad ReadRoad(const ContentObject& r) {
  StuntRoad road;
  std::tie(road.z0, road.z1) = Span(r, "z");
  road.x = r.Number("x", kCourseMetres, 0.0f);
  road.y = r.Number("y", kCourseMetres, 0.0f);
  road.width = r.Number("width", kWidth);
  // Presence of the member makes a ramp, not its value: "rise": 0 still gives a ramp, while a road
  // without it is flat with a rise of 0.
  road.ramp = r.Has("rise");
  road.rise = r.Number("rise", kRise, 0.0f);
  return road;
}

StuntFloor ReadFloor(const ContentObject& f) {
  StuntFloor floor;
  const auto& list = f.List("points");
  // Points only asks for a minimum, so a fourth point has to be refused here.
  if (list.size() != 3)
    f.Fail("points", fmt::format("must hold three points (start, mid, final), not {}", list.size()));
  const std::vector<engine::Vec3> points = Points(f, "points", 3);
  for (int i = 0; i < 3; ++i) floor.points[i] = points[static_cast<size_t>(i)];
  floor.size = f.Vec3("size", kFloorSize);
  floor.speed = f.Number("speed", kFloorSpeed);
  floor.wait = f.Number("wait", kRest);
  floor.platform = f.Has("platform") && f.Bool("platform");
  return floor;
}

StuntHold ReadHold(const ContentObject& h) {
  StuntHold hold;
  const bool floor = h.Has("floor"), hammer = h.Has("hammer");
  // The two flags are equal when both members are given and when neither is; exactly one gets
  // past.
  if (floor == hammer) h.Fail("must name one floor or one hammer to wait for");
  if (floor) {
    hold.kind = StuntHoldKind::Floor;
    hold.name = h.String("floor");
    hold.point = h.Int("point", 0, 2);
    hold.restLeft = h.Number("restLeft", kRest, 0.0f);
  } else {
    hold.kind = StuntHoldKind::Hammer;
    hold.name = h.String("hammer");
    // ReadCourse admits all four hold members for either kind, so the ones meant for floors have
    // to be refused here. A hammer hold keeps the defaults, point 0 and restLeft 0.
    for (std::string_view member : {"point", "restLeft"})
      if (h.Has(member)) h.Fail(member, "is not used by a hammer");
  }
  return hold;
}

// Members guarded by Has are optional and leave their list empty when absent; the others are asked
// for unconditionally. Entries keep the order of the file, which for the route is the order of
// driving.
StuntCourseLayout ReadCourse(const ContentObject& c) {
  StuntCourseLayout l;
  l.name = c.String("name");
  const ContentObject reward = c.Object("reward", {"cash", "diamond"});
  l.cash = reward.Int("cash", 0, kMostReward);
  l.diamond = reward.Int("diamond", 0, kMostReward);
  l.start = c.Vec3("start", kCourseMetres);
  for (const ContentObject& r : c.Entries("roads", "road", {"z", "x", "y", "width", "rise"}, 1)) l.roads.push_back(ReadRoad(r));
  if (c.Has("floors"))
    for (const ContentObject& f : c.Entries("floors", "floor", {"points", "size", "speed", "wait", "platform"}))
      l.floors.push_back(ReadFloor(f));
  if (c.Has("hammers"))
    for (const ContentObject& h : c.Entries("hammers", "hammer", {"pivot", "length", "rotation", "timer"})) {
      StuntHammer hammer;
      hammer.pivot = h.Vec3("pivot", kCourseMetres);
      hammer.length = h.Number("length", kArm);
      hammer.rotation = h.Number("rotation", kDegrees);
      hammer.timer = h.Number("timer", kTimer, 0.0f);
      l.hammers.push_back(hammer);
    }
  if (c.Has("spinners"))
    for (const ContentObject& s : c.Entries("spinners", "spinner", {"hub", "length", "rotation", "timer"})) {
      StuntSpinner spinner;
      spinner.hub = s.Vec3("hub", kCourseMetres);
      spinner.length = s.Number("length", kArm);
      spinner.rotation = s.Number("rotation", kDegrees);
      spinner.timer = s.Number("timer", kTimer, 0.0f);
      l.spinners.push_back(spinner);
    }
  l.checkpoints = Points(c, "checkpoints", 2);
  l.finish = c.Vec3("finish", kCourseMetres);
  // With a minimum of 0, an empty pickups list means the same as leaving the member out.
  if (c.Has("pickups")) l.pickups = Points(c, "pickups", 0);
  if (c.Has("drops"))
    for (const ContentObject& d : c.Entries("drops", "drop", {"x", "z", "top"})) {
      StuntDrop drop;
      std::tie(drop.x0, drop.x1) = Span(d, "x");
      std::tie(drop.z0, drop.z1) = Span(d, "z");
      drop.top = d.Number("top", kCourseMetres);
      l.drops.push_back(drop);
    }
  for (const ContentObject& g : c.Entries("route", "leg", {"to", "kmh", "hold"}, 1)) {
    StuntLeg leg;
    leg.to = g.Vec3("to", kCourseMetres);
    leg.kmh = g.Number("kmh", kLegSpeed);
    // Without the member, kind stays None and the driver does not wait at the end of the leg.
    if (g.Has("hold")) leg.hold = ReadHold(g.Object("hold", {"floor", "hammer", "point", "restLeft"}));
    l.route.push_back(std::move(leg));
  }
  return l;
}

// A std::list does not move its elements when it grows, so references handed out by
// LoadedStuntCourses survive later additions; a vector of lists could reallocate and leave them
// dangling. Nothing here removes an entry, so replaced lists stay in memory until the program
// ends.
std::list<std::vector<StuntCourseLayout>>& InPlay() {
  static std::list<std::vector<StuntCourseLayout>> kept;
  return kept;
}

}  // namespace

std::optional<std::vector<StuntCourseLayout>> ParseStuntCourses(std::string_view json, std::string* error,
                                                                std::string_view file) {
  try {
    const engine::ordered_json root = ParseContentFile(json, file);
    const ContentObject top(root, std::string(file), {"comment", "courses"});
    std::vector<StuntCourseLayout> out;
    for (const ContentObject& c :
         top.Entries("courses", "course",
                     {"name", "reward", "start", "roads", "floors", "hammers", "spinners", "checkpoints", "finish",
                      "pickups", "drops", "route"},
                     1))
      out.push_back(ReadCourse(c));
    return out;
  } catch (const ContentError& e) {
    // `error` may be null, and then only the empty result tells of the refusal. On success it is
    // left untouched.
    if (error) *error = e.what();
    return std::nullopt;
  }
}

const std::vector<StuntCourseLayout>& LoadedStuntCourses() {
  auto& kept = InPlay();
  if (kept.empty()) {
    std::string error;
    auto parsed = ParseStuntCourses(ShippedStuntsJson(), &error);
    // There is no list to fall back on, so this throws. Nothing has been stored at that point, and
    // the next call parses again.
    if (!parsed) throw ContentError("the built-in " + error);
    kept.push_back(std::move(*parsed));
  }
  // The last entry wins: if the built-in list was loaded first, a later UseStuntCourses lands
  // behind it and takes over.
  return kept.back();
}

// An empty vector also counts as being in play, because LoadedStuntCourses tests whether the store
// has entries, not whether the newest one has courses.
void UseStuntCourses(std::vector<StuntCourseLayout> courses) { InPlay().push_back(std::move(courses)); }

}  // namespace backlot::content
