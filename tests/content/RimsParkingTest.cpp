// Every rim of the catalogue on every car: the car still drives, and wins the first parking
// mission with the autopilot (a rim changes the wheel colliders' radius, so a car that sat right
// on one rim could be stuck or bottom out on another).
#include "app/Game.h"
#include "content/ParkingMissions.h"
#include "content/cars/CarContent.h"
#include "garage/VehicleRecords.h"
#include "modes/Parking_Missions_Manager.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "shell/PrefKeys.h"
#include "tests/support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace backlot {
namespace {

// Both numbers are positions in the loaded content's wheels and cars lists.
struct RimRun {
  int rim;
  int car;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of RimRun.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const RimRun& r, std::ostream* os) { *os << "rim " << r.rim << ", car " << r.car; }

// Each pair gets a new game and its own scratch folder, so a saved rim or earned cash cannot carry
// over to the next.
class EveryRim : public ::testing::TestWithParam<RimRun> {
 protected:
  void SetUp() override {
    GameOptions o;
    o.headless = true;
    o.dataDir = dir_.Path().string();
    o.startScene = "Gameplay_Parking";
    game_ = std::make_unique<Game>(o);
    std::string error;
    ASSERT_TRUE(game_->Setup(&error)) << error;
  }
  void TearDown() override { game_.reset(); }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) game_->Frame(1.0 / 60.0);
  }

  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_rims"};
  std::unique_ptr<Game> game_;
};

TEST_P(EveryRim, TheCarWinsTheFirstMission) {
  const RimRun run = GetParam();
  engine::Engine& e = game_->GetEngine();
  // The rim, the car and the mission are stored before Boot, so that the scene is built with them.
  e.GetService<VehicleRecords>().Record(run.car)->SavedRim_index = run.rim;
  engine::Prefs().Set(keys::PlayerVehicleID, run.car);
  engine::Prefs().Set(keys::CurrentSelectedParkingEvent, 0);
  game_->Boot();
  Run(0.1);

  Parking_Missions_Manager* c = Parking_Missions_Manager::instance.Get();
  ASSERT_NE(c, nullptr);
  engine::CarController* car = c->car_Controller.Get();
  ASSERT_NE(car, nullptr);
  // Guards against a false pass: a car that kept some other rim could win the mission without
  // testing this one.
  const std::string& fitted = content::cars::LoadedContent().wheels[static_cast<size_t>(run.rim)].templateName;
  ASSERT_TRUE(car->Owner()->FindDescendant(fitted)) << "the car does not wear " << fitted;
  auto* start = e.Find("EngineStart_Btn");
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(e.GetService<engine::EventSystem>().Click(*start->Get<engine::Button>()), "");
  auto* pilot = car->Owner()->Add<engine::Autopilot>();
  pilot->DriveTo(e.Find("ParkingSpot_0"));
  double driven = 0;
  // Simulated time, checked every 30 frames. A stuck car gives up after 120 s, and the assertion
  // below reports how far it still was.
  while (!pilot->Arrived() && driven < 120.0) {
    Run(0.5);
    driven += 0.5;
  }
  ASSERT_TRUE(pilot->Arrived()) << fmt::format("{:.1f} m from the spot after {} s", pilot->DistanceToTarget(), driven);
  // Arriving does not win by itself; the car has to stand in the spot while the fill completes.
  Run(3.5);
  EXPECT_TRUE(c->MissionCompleteScreen->ActiveInHierarchy()) << "the fill did not win it";
  // Exact equality works because the new data folder starts without earlier winnings.
  EXPECT_EQ(engine::Prefs().Get(keys::TotalCash), content::LoadedParkingMissions()[0].cash);
}

// The full product of rims and cars, taken from the content itself, so a newly added rim or car is
// covered without an edit here.
std::vector<RimRun> AllRuns() {
  std::vector<RimRun> runs;
  const auto& garage = content::cars::LoadedContent();
  for (int r = 0; r < static_cast<int>(garage.wheels.size()); ++r)
    for (int c = 0; c < static_cast<int>(garage.cars.size()); ++c) runs.push_back({r, c});
  return runs;
}

// The list is built before any SetUp runs, so LoadedContent has to work without a Game. Test names
// must be unique and use only letters, digits and underscores: rim 2 on car 0 becomes Rim2_Car0.
INSTANTIATE_TEST_SUITE_P(Shipped, EveryRim, ::testing::ValuesIn(AllRuns()),
                         [](const auto& p) { return fmt::format("Rim{}_Car{}", p.param.rim, p.param.car); });

}  // namespace
}  // namespace backlot
