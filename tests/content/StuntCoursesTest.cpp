// The stunt courses file and the shipped courses: the reader's refusals, the layout rules every
// course keeps (length, opening straight, checkpoints, pickups, a flat finish clear of drops),
// every course driven by the built-in driver's route with every car of the catalogue to a finish
// without a fall, and casts down over each course: wherever there is no road within 3 m, a fail
// volume lies below.
#include "app/Game.h"
#include "content/StuntCourse.h"
#include "content/StuntCourses.h"
#include "content/cars/CarContent.h"
#include "garage/VehicleDataManager.h"
#include "modes/FinishPoint_Parkour.h"
#include "modes/MovingFloors.h"
#include "modes/StuntsLevelFailed_Trigger.h"
#include "modes/StuntsMissionManager.h"
#include "scenery/AmbientMotion.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Renderer.h"
#include "platform/physics/Physics.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "shell/PrefKeys.h"
#include "tests/support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

namespace backlot {
namespace {

using content::StuntCourseLayout;
using engine::Vec3;

// --- the file ------------------------------------------------------------------------------------

std::string Course(const std::string& extra, const std::string& roads = R"([{"z": [0, 300], "width": 10}])",
                   const std::string& route = R"([{"to": [0, 0, 290], "kmh": 40}])") {
  // Doubled braces are fmt's way of writing a literal brace. The extra text lands after the route,
  // so it must start with its own comma, and an empty one still leaves valid JSON. The
  // placeholders take roads, route, extra, which is not the order of the parameters.
  return fmt::format(R"({{"courses": [{{"name": "T", "reward": {{"cash": 5, "diamond": 1}}, "start": [0, 0, 5],
    "roads": {}, "checkpoints": [[0, 0, 100], [0, 0, 200]], "finish": [0, 0, 280], "route": {} {}}}]}})",
                     roads, route, extra);
}

// One text uses each optional part once and leaves some members out, so both the values read and
// the defaults are checked.
TEST(StuntCoursesFile, ReadsEveryPartOfACourse) {
  std::string error;
  auto courses = content::ParseStuntCourses(
      Course(R"(, "floors": [{"points": [[0, 0, 1], [0, 0, 2], [0, 0, 3]], "size": [8, 0.5, 12], "speed": 0.25, "wait": 0,
         "platform": true}], "hammers": [{"pivot": [0, 8, 50], "length": 6, "rotation": 70}],
         "spinners": [{"hub": [-7, 5, 60], "length": 10, "rotation": 20, "timer": 1}], "pickups": [[0, 1, 30]],
         "drops": [{"x": [-5, 5], "z": [10, 20], "top": -3}])",
             R"([{"z": [0, 100], "width": 10}, {"z": [100, 110], "width": 10, "rise": 1.5}])",
             R"([{"to": [0, 0, 40], "kmh": 30, "hold": {"floor": "Platform_0_0", "point": 2, "restLeft": 4}},
                 {"to": [0, 0, 45], "kmh": 30, "hold": {"hammer": "Hammer_0_0"}}, {"to": [0, 0, 290], "kmh": 50}])"),
      &error);
  ASSERT_TRUE(courses) << error;
  const StuntCourseLayout& c = courses->front();
  EXPECT_EQ(c.cash, 5);
  ASSERT_EQ(c.roads.size(), 2u);
  // What makes a ramp is its "rise": the first road has none and is flat, the second has 1.5.
  EXPECT_FALSE(c.roads[0].ramp);
  EXPECT_TRUE(c.roads[1].ramp);
  EXPECT_FLOAT_EQ(c.roads[1].rise, 1.5f);
  ASSERT_EQ(c.floors.size(), 1u);
  EXPECT_TRUE(c.floors[0].platform);
  EXPECT_EQ(c.floors[0].points[2], Vec3(0, 0, 3));
  // The hammer gives no timer and gets 0; the spinner gives 1.
  EXPECT_FLOAT_EQ(c.hammers[0].timer, 0.0f);
  EXPECT_FLOAT_EQ(c.spinners[0].timer, 1.0f);
  EXPECT_EQ(c.drops.size(), 1u);
  ASSERT_EQ(c.route.size(), 3u);
  // The kind of hold follows from which name the leg carries, a floor or a hammer, and a leg
  // without a hold gets None.
  EXPECT_EQ(c.route[0].hold.kind, content::StuntHoldKind::Floor);
  EXPECT_EQ(c.route[0].hold.point, 2);
  EXPECT_FLOAT_EQ(c.route[0].hold.restLeft, 4.0f);
  EXPECT_EQ(c.route[1].hold.kind, content::StuntHoldKind::Hammer);
  EXPECT_EQ(c.route[2].hold.kind, content::StuntHoldKind::None);
}

TEST(StuntCoursesFile, RefusesWhatWouldPlayWrongNamingTheCourseAndMember) {
  // A floor that the reader accepts. It serves beside the misspelt member, and alone in the
  // closing check.
  const std::string floor = R"(, "floors": [{"points": [[0, 0, 1], [0, 0, 2], [0, 0, 3]], "size": [8, 0.5, 12], "speed": 0.5, "wait": 3}])";
  struct Case {
    std::string text;
    std::string message;
  };
  // A message may be just the telling part of the error, since it is searched for as a substring.
  // The first case spells out the whole path from the file down to the member.
  const Case cases[] = {
      {Course(R"(, "floors": [{"points": [[0, 0, 1], [0, 0, 2]], "size": [8, 0.5, 12], "speed": 0.5, "wait": 3}])"),
       "stunts.json: course 0: floor 0: member 'points' must hold three points (start, mid, final), not 2"},
      {Course(R"(, "floors": [{"points": [[0, 0, 1], [0, 0, 2], [0, 0, 3]], "size": [8, 0.5, 12], "speed": 0, "wait": 3}])"),
       "floor 0: member 'speed' must lie between"},
      {Course(R"(, "floors": [{"points": [[0, 0, 1], [0, 0, 2], [0, 0, 3]], "size": [8, 0.5, 12], "speed": 0.5, "wait": -1}])"),
       "floor 0: member 'wait' must lie between 0"},
      {Course("", R"([{"z": [0, 300], "width": 10}])", R"([{"to": [0, 0, 290], "kmh": 0}])"), "leg 0: member 'kmh' must lie between"},
      {Course("", R"([{"z": [0, 300], "width": 10}])",
              R"([{"to": [0, 0, 290], "kmh": 10, "hold": {"floor": "F", "point": 1, "restLeft": -2}}])"),
       "leg 0: hold: member 'restLeft' must lie between 0"},
      {Course("", R"([{"z": [0, 300], "width": 10}])", R"([{"to": [0, 0, 290], "kmh": 10, "hold": {"floor": "F", "point": 3}}])"),
       "hold: member 'point' must lie between 0 and 2"},
      {Course("", R"([{"z": [0, 300], "width": 10}])", R"([{"to": [0, 0, 290], "kmh": 10, "hold": {"floor": "F", "hammer": "H", "point": 0}}])"),
       "hold: must name one floor or one hammer"},
      {Course("", R"([{"z": [300, 0], "width": 10}])"), "road 0: member 'z' must run from lower to higher"},
      {Course(R"(, "pickups": [[0, 1]])"), "course 0: member 'pickups' entry 0 must be a list of 3 numbers"},
      {Course(floor + R"(, "hamers": [])"), "course 0: member 'hamers' is not a known member"},
      {R"({"courses": [{"name": "T", "reward": {"cash": -1, "diamond": 0}}]})", "reward: member 'cash' must lie between 0"},
      {R"({"courses": [{"name": "T", "reward": {"cash": 1, "diamond": -3}}]})", "reward: member 'diamond' must lie between 0"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(content::ParseStuntCourses(c.text, &error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
  }
  std::string error;
  // The same kind of floor with values in range must be read, so the refusals above can't come
  // from the frame that the helper builds.
  EXPECT_TRUE(content::ParseStuntCourses(Course(floor), &error)) << error;
}

// --- the shipped courses ---------------------------------------------------------------------------

// The road (or ramp) under the point (x, z), if any.
const content::StuntRoad* RoadAt(const StuntCourseLayout& l, float x, float z, float margin = 0.0f) {
  // Edges count as on the road and the first match in file order wins, so a point on the seam of
  // two roads belongs to the one listed first. The margin widens all four sides: a road 10 m wide
  // at x 0 with a margin of 3 takes in x from -8 to 8. Height is ignored. The result points into
  // the layout and is good only as long as that lives.
  for (const auto& r : l.roads)
    if (z >= r.z0 - margin && z <= r.z1 + margin && std::fabs(x - r.x) <= r.width * 0.5f + margin) return &r;
  return nullptr;
}

TEST(ShippedStuntCourses, EightOrMoreHarderOneByOneEachKeepingTheLayoutRules) {
  const auto& courses = content::LoadedStuntCourses();
  // Must stop the test when it fails, as the first course is read straight after.
  ASSERT_GE(courses.size(), 8u);
  EXPECT_EQ(courses[0].cash, 500);
  EXPECT_EQ(courses[0].diamond, 2);
  for (size_t n = 0; n < courses.size(); ++n) {
    const StuntCourseLayout& l = courses[n];
    SCOPED_TRACE(l.name);
    // Cash has to rise with every course, while the diamonds may stay level but never drop.
    if (n > 0) {
      EXPECT_GT(l.cash, courses[n - 1].cash);
      EXPECT_GE(l.diamond, courses[n - 1].diamond);
    }
    // The length is the span from the lowest to the highest road end, gaps included: roads at 0 to
    // 100 and 120 to 400 make 400 m, not 380.
    float z0 = 1e9f, z1 = -1e9f;
    for (const auto& r : l.roads) z0 = std::min(z0, r.z0), z1 = std::max(z1, r.z1);
    EXPECT_GE(z1 - z0, 300.0f);
    EXPECT_LE(z1 - z0, 1000.0f);
    // It opens with a straight flat road of 50 m or more from the start.
    const content::StuntRoad* first = RoadAt(l, l.start.x, l.start.z);
    ASSERT_NE(first, nullptr) << "the start is on no road";
    EXPECT_FALSE(first->ramp);
    // Measured to the end of the one piece under the start. An opening laid as two flat pieces
    // fails if the first ends within 50 m, even when the second carries straight on.
    EXPECT_GE(first->z1 - l.start.z, 50.0f);
    EXPECT_GE(l.checkpoints.size(), 2u);
    for (const Vec3& c : l.checkpoints) EXPECT_NE(RoadAt(l, c.x, c.z), nullptr) << "a checkpoint off the road";
    // The finish on flat road that goes on 20 m more, with no drop within 20 m past it.
    const content::StuntRoad* under = RoadAt(l, l.finish.x, l.finish.z);
    ASSERT_NE(under, nullptr) << "the finish is on no road";
    EXPECT_FALSE(under->ramp);
    EXPECT_GE(under->z1 - l.finish.z, 20.0f);
    // This is an overlap test over z alone. With the finish at 280, a drop from 290 to 300 is
    // refused, since 300 > 279 and 290 < 300, while one from 260 to 279 passes. Drops to the side
    // of the road count as well.
    for (const auto& d : l.drops) EXPECT_FALSE(d.z1 > l.finish.z - 1.0f && d.z0 < l.finish.z + 20.0f) << "a drop past the finish";
    // Pickups: six or more, 5 m or more apart, two or more on risky lines (over no road, or
    // within 1.5 m of a narrow road's edge).
    EXPECT_GE(l.pickups.size(), 6u);
    int risky = 0;
    for (size_t i = 0; i < l.pickups.size(); ++i) {
      const Vec3 p = l.pickups[i];
      // Starting at i + 1 looks at each pair once. The distance includes height, so two pickups
      // one above the other may be fine.
      for (size_t j = i + 1; j < l.pickups.size(); ++j) EXPECT_GE(engine::Distance(p, l.pickups[j]), 5.0f);
      const content::StuntRoad* r = RoadAt(l, p.x, p.z);
      // The null check comes first, as a pickup over a gap has no road to measure. On a road 4 m
      // wide the line is 2 - 1.5 = 0.5 m from the middle; a road wider than 5 m is never risky.
      if (!r || (r->width <= 5.0f && std::fabs(p.x - r->x) >= r->width * 0.5f - 1.5f)) ++risky;
    }
    EXPECT_GE(risky, 2);
    // Both parts must hold: the last leg ends beyond the finish along z, so that the car drives
    // through it instead of stopping short, and less than 30 m from it.
    EXPECT_EQ(engine::Distance(l.route.back().to, l.finish) < 30.0f && l.route.back().to.z > l.finish.z, true)
        << "the route ends just past the finish";
  }
}

// --- the courses in the scene ----------------------------------------------------------------------

struct CourseRun {
  // Both numbers are zero-based places in the loaded courses and cars.
  int course;
  int car;
};
// GoogleTest finds this by its name and argument type, and prints a failing run's parameter in
// words instead of raw bytes.
void PrintTo(const CourseRun& r, std::ostream* os) { *os << "course " << r.course << ", car " << r.car; }

// Boots the stunt scene for one course and one car. The choice travels through the preferences, as
// the game is built without being told of it.
class StuntScene : public ::testing::Test {
 protected:
  void Start(int course, int car) {
    GameOptions o;
    o.headless = true;
    o.dataDir = dir_.Path().string();
    o.startScene = "Gameplay_Stunts";
    game_ = std::make_unique<Game>(o);
    std::string error;
    // A failed ASSERT leaves Start alone, not the test that called it, which is why a test needs
    // its own checks on what it fetches from the scene.
    ASSERT_TRUE(game_->Setup(&error)) << error;
    // Written between Setup and Boot, so the scene finds the choice when it comes up.
    engine::Prefs().Set(keys::PlayerVehicleID, car);
    engine::Prefs().Set(keys::CurrentSelectedStuntEvent, course);
    // Progress is set to the chosen course itself, making it the furthest one unlocked. Finishing
    // it can then be seen as a step to course + 1.
    engine::Prefs().Set(keys::TotalUnlockedEvents_Stunts, course);
    game_->Boot();
    Run(0.1);
  }
  void TearDown() override { game_.reset(); }
  void Run(double seconds) {
    // Adding 0.5 rounds to the nearest whole frame, so 0.1 s is 6 frames even if the product falls
    // just short of 6.
    for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) game_->Frame(1.0 / 60.0);
  }
  engine::Engine& E() { return game_->GetEngine(); }

  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_stunt_courses"};
  std::unique_ptr<Game> game_;
};

// Each pairing of course and car is a test of its own with a fresh game, so one failing car
// doesn't hide the others.
class EveryCourse : public StuntScene, public ::testing::WithParamInterface<CourseRun> {};

TEST_P(EveryCourse, TheRouteFinishesWithoutAFall) {
  const CourseRun run = GetParam();
  Start(run.course, run.car);
  StuntsMissionManager* c = StuntsMissionManager::instance.Get();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->CurrentMission(), run.course);
  engine::SceneObject* course = c->RunningCourse();
  ASSERT_NE(course, nullptr);
  engine::CarController* car = c->car_Controller.Get();
  ASSERT_NE(car, nullptr);
  engine::SceneObject* start = E().Find("EngineStart_Btn");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(E().GetService<engine::EventSystem>().Click(*start->Get<engine::Button>()), "");

  auto* finish = course->GetInChildren<FinishPoint_Parkour>(true);
  ASSERT_NE(finish, nullptr);
  const auto fails = course->GetAllInChildren<StuntsLevelFailed_Trigger>(true);
  // With no fail volume the loop below could never notice a fall.
  ASSERT_GE(fails.size(), 1u);
  auto* pilot = car->Owner()->Add<engine::Autopilot>();
  const StuntCourseLayout& layout = content::LoadedStuntCourses()[static_cast<size_t>(run.course)];
  pilot->FollowRoute(content::StuntRoute(*course, layout));
  double driven = 0;
  std::string trail;
  const engine::SceneObject* fell = nullptr;
  // Runs in half-second steps until the finish, a fall, or 300 s of game time. If the finish and a
  // fail volume both fire within one step, the fall still fails the test below.
  while (!finish->Fired() && !fell && driven < 300.0) {
    Run(0.5);
    driven += 0.5;
    for (auto* f : fails)
      if (f->Fired()) fell = f->Owner();
    // Twice the seconds counts the steps, so a note is taken at every fourth one, that is at 2 s,
    // 4 s, 6 s. It records the car's place, speed and leg, and where each moving floor is, so a
    // failure can be followed from its message.
    if (static_cast<int>(driven * 2) % 4 == 0) {
      const Vec3 p = car->GetTransform().Position();
      trail += fmt::format(" ({:.0f} {:.1f} {:.1f} {:.0f} leg {}{})", p.x, p.y, p.z, car->SpeedKmh(), pilot->RouteLegIndex(),
                           pilot->Holding() ? " hold" : "");
      for (auto* f : course->GetAllInChildren<MovingFloors>(true))
        trail += fmt::format("[{} at {} {}]", f->Owner()->Name(), f->CurrentPoint(), f->Resting() ? "resting" : "moving");
    }
  }
  // The streamed message is built only when the check fails, so the name is read only when there
  // is a volume to name.
  EXPECT_EQ(fell, nullptr) << "fell into " << fell->Name() << " after " << driven << " s; went" << trail;
  ASSERT_TRUE(finish->Fired()) << "no finish after " << driven << " s; went" << trail;
  // Start left the progress at the course's own number, so the finish must have raised it by
  // exactly one.
  EXPECT_EQ(engine::Prefs().Get(keys::TotalUnlockedEvents_Stunts), run.course + 1);
  // Puts the time into the test report, where a slower run shows even though it passes.
  RecordProperty("driven_seconds", std::to_string(driven));
}

// Called while the tests are being set up, before any game has been started, so both content lists
// must load without one. With 8 courses and 3 cars it gives 24 runs, the first three on course 0.
std::vector<CourseRun> AllRuns() {
  std::vector<CourseRun> runs;
  const int courses = static_cast<int>(content::LoadedStuntCourses().size());
  const int cars = static_cast<int>(content::cars::LoadedContent().cars.size());
  for (int n = 0; n < courses; ++n)
    for (int c = 0; c < cars; ++c) runs.push_back({n, c});
  return runs;
}

// The name function gives names such as Course3_Car1, by which a single run can be picked.
INSTANTIATE_TEST_SUITE_P(Shipped, EveryCourse, ::testing::ValuesIn(AllRuns()),
                         [](const auto& p) { return fmt::format("Course{}_Car{}", p.param.course, p.param.car); });

// Every ramp of a course carries chevrons up its slope in the material the course scrolls.
TEST_F(StuntScene, EveryRampCarriesTheScrollingChevrons) {
  // Looks at the first course alone, with the first car.
  Start(0, 0);
  engine::SceneObject* course = StuntsMissionManager::instance.Get()->RunningCourse();
  ASSERT_NE(course, nullptr);
  engine::SceneObject* scroller = course->FindDescendant("RampChevronScroll");
  ASSERT_NE(scroller, nullptr);
  auto* scroll = scroller->Get<Scroll_Texture>();
  ASSERT_NE(scroll, nullptr);
  int ramps = 0;
  // Only direct children whose names start with "Ramp_" are taken as ramps. The scroller above may
  // sit at any depth.
  for (size_t i = 0; i < course->ChildCount(); ++i) {
    engine::SceneObject* ramp = course->Child(i);
    if (!ramp->Name().starts_with("Ramp_")) continue;
    ++ramps;
    engine::SceneObject* chevrons = ramp->FindChild("RampChevrons");
    ASSERT_NE(chevrons, nullptr) << ramp->Name();
    auto* draw = chevrons->Get<engine::Renderer>();
    ASSERT_NE(draw, nullptr);
    // The chevrons must share the very material that the scroller moves; a copy would look the
    // same but stand still.
    EXPECT_EQ(draw->sharedMaterials.at(0), scroll->material) << ramp->Name();
    // On a ramp rising towards +z the surface normal leans back towards -z. Chevrons lying flat
    // have an up vector with z 0 and fail.
    EXPECT_LT(chevrons->GetTransform().Up().z, 0.0f) << "tilted up the slope, towards the lip";
  }
  // Keeps the loop from passing without having met a ramp.
  EXPECT_GE(ramps, 2);
}

// The parameter is the car's number; the course is the first one each time.
class StuntCar : public StuntScene, public ::testing::WithParamInterface<int> {};

// The car the stunt scene spawns and tunes, flat out on a long straight laid beside the course:
// all four wheels driven, only its record's braking aid on, and it tops out at its record's top
// speed.
TEST_P(StuntCar, ReachesItsRecordsTopSpeedWithAllWheelsDrivenAndOnlyItsOwnAid) {
  Start(0, GetParam());
  StuntsMissionManager* c = StuntsMissionManager::instance.Get();
  ASSERT_NE(c, nullptr);
  engine::CarController* car = c->car_Controller.Get();
  ASSERT_NE(car, nullptr);
  const VehicleData& record = *car->Owner()->GetInChildren<VehicleDataManager>(true)->data;
  const engine::CarSetup& s = car->ActiveSetup();
  EXPECT_EQ(s.drivenWheels, engine::DrivenWheels::All);
  // The record names a single aid, so at most one of these three comparisons expects true. For a
  // car with ABS the other two aids must be off.
  EXPECT_EQ(s.antiLockBrakes, record.Breakes == Breaking::ABS);
  EXPECT_EQ(s.tractionControl, record.Breakes == Breaking::TCS);
  EXPECT_EQ(s.stabilityControl, record.Breakes == Breaking::ESP);

  engine::SceneObject* straight = E().CreateObject("TestStraight");
  // The box is 1 m thick and centred at -0.5, which puts its top at height 0. It runs along z from
  // 0 to 5000, so from z 10 the car has 4990 m ahead, enough for 45 s at an average of up to about
  // 399 km/h.
  straight->GetTransform().SetPosition({3000.0f, -0.5f, 2500.0f});
  straight->Add<engine::BoxCollider>(Vec3(30.0f, 1.0f, 5000.0f));
  // Lets a few frames pass with the new ground in the scene before the car is set down on it.
  Run(0.1);
  car->Teleport({3000.0f, 0.05f, 10.0f}, engine::Identity());
  car->StartEngine();
  car->externallyDriven = true;
  // Full throttle is given once and has to last for the whole run, so the car is first marked as
  // driven from outside.
  car->SetInputs({1.0f, 0.0f, 0.0f, false, 0.0f});
  Run(45.0);
  const float top = static_cast<float>(record.TopSpeed);
  // The margins differ on purpose: the car may stay 4 km/h short, as the last few come slowly, but
  // pass the record by only 1. For a record of 200 that means 196 to 201.
  EXPECT_GE(car->SpeedKmh(), top - 4.0f) << "record top speed " << top;
  EXPECT_LE(car->SpeedKmh(), top + 1.0f) << "record top speed " << top;
}

// The end of Range is left out, so the count of cars gives the numbers 0 to count - 1.
INSTANTIATE_TEST_SUITE_P(Shipped, StuntCar,
                         ::testing::Range(0, static_cast<int>(content::cars::LoadedContent().cars.size())),
                         [](const auto& p) { return fmt::format("Car{}", p.param); });

// The parameter is the course's number. The car stays the first one, since only the ground is
// looked at.
class CourseGround : public StuntScene, public ::testing::WithParamInterface<int> {};

// Casts down from just under the road slabs on a 2 m grid over the course and 10 m round it:
// wherever no road lies within 3 m, the first thing below is a fail volume.
TEST_P(CourseGround, NoRoadWithinThreeMetresMeansAFailVolumeBelow) {
  const int n = GetParam();
  Start(n, 0);
  StuntsMissionManager* c = StuntsMissionManager::instance.Get();
  ASSERT_NE(c, nullptr);
  engine::SceneObject* course = c->RunningCourse();
  ASSERT_NE(course, nullptr);
  const StuntCourseLayout& l = content::LoadedStuntCourses()[static_cast<size_t>(n)];
  // The x bounds start at 0, so the grid takes in the line x = 0 even if all roads lie to one
  // side. The z bounds start at far extremes and come from the roads alone.
  float x0 = 0, x1 = 0, z0 = 1e9f, z1 = -1e9f;
  for (const auto& r : l.roads)
    x0 = std::min(x0, r.x - r.width * 0.5f), x1 = std::max(x1, r.x + r.width * 0.5f), z0 = std::min(z0, r.z0),
    z1 = std::max(z1, r.z1);
  engine::Physics& physics = engine::Physics::Of(*c);
  const engine::Transform& root = course->GetTransform();
  int cast = 0, open = 0;
  std::string misses;
  for (float x = x0 - 10.0f; x <= x1 + 10.0f; x += 2.0f)
    for (float z = z0 - 10.0f; z <= z1 + 10.0f; z += 2.0f) {
      ++cast;
      if (RoadAt(l, x, z, 3.0f)) continue;
      ++open;
      engine::RaycastHit hit;
      // The layout's numbers are relative to the course, so the point goes through the course's
      // transform before the cast, which works in world space.
      const Vec3 from = root.TransformPoint({x, -1.5f, z});
      // The fail volumes are triggers, so the cast has to ask for triggers by name. It takes the
      // first thing hit within 40 m, so anything else lying above a fail volume counts as a miss.
      const bool found = physics.Raycast(from, {0, -1, 0}, 40.0f, engine::AllLayers, hit, engine::QueryTriggers::Collide);
      // Misses are gathered, not reported one by one, so a single failure lists each bad spot in
      // course coordinates with what was found there.
      if (!found || !hit.object || !hit.object->Get<StuntsLevelFailed_Trigger>())
        misses += fmt::format(" ({} {}: {})", x, z, found && hit.object ? hit.object->Name() : "nothing");
    }
  EXPECT_TRUE(misses.empty()) << "no fail volume below" << misses;
  // Without this, a margin or bounds that left no open point would let the test pass unchecked. Of
  // 1000 casts more than 100 must be over open ground.
  EXPECT_GT(open, cast / 10) << "the grid found the drops";
}

// One test for each shipped course, so a hole in one is reported under its own name.
INSTANTIATE_TEST_SUITE_P(Shipped, CourseGround,
                         ::testing::Range(0, static_cast<int>(content::LoadedStuntCourses().size())),
                         [](const auto& p) { return fmt::format("Course{}", p.param); });

}  // namespace
}  // namespace backlot
