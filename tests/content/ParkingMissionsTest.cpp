// Every shipped parking mission, played from its start point with every car of the catalogue: the
// engine start hands the camera back to the player, the autopilot parks in the mission's spot with
// the whole car inside the painted lines and the fill wins it; a car standing half out of the bay,
// at either end, never starts the fill. This is what keeps the mission layouts drivable and fair
// as they change.
#include "app/Game.h"
#include "content/Gameplay_Parking.h"
#include "content/cars/CarContent.h"
#include "garage/Data_Info_Handler.h"
#include "modes/Parking_Missions_Manager.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleCamera.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "shell/PrefKeys.h"
#include "tests/support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace backlot {
namespace {

namespace fs = std::filesystem;

struct MissionRun {
  int mission;
  int car;
};
void PrintTo(const MissionRun& r, std::ostream* os) { *os << "mission " << r.mission << ", car " << r.car; }

class EveryMission : public ::testing::TestWithParam<MissionRun> {
 public:
  void StartMission() {
    engine::Prefs().Set(keys::PlayerVehicleID, GetParam().car);
    engine::Prefs().Set(keys::CurrentSelectedParkingEvent, GetParam().mission);
    engine::Prefs().Set(keys::TotalUnlockedEvents_Parking, GetParam().mission);
    game_->Boot();
    Run(0.1);
  }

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
  testsupport::ScratchFolder dir_{"bl_missions"};
  std::unique_ptr<Game> game_;
};

TEST_P(EveryMission, TheAutopilotParksAndWins) {
  const MissionRun run = GetParam();
  engine::Engine& e = game_->GetEngine();
  StartMission();

  Parking_Missions_Manager* c = Parking_Missions_Manager::instance.Get();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->CurrentMission(), run.mission);
  engine::CarController* car = c->car_Controller.Get();
  ASSERT_NE(car, nullptr);
  auto* camera = e.FindComponent<engine::VehicleCamera>();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->ViewMode(), engine::VehicleCameraMode::Cinematic);

  auto* start = e.Find("EngineStart_Btn");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(e.GetService<engine::EventSystem>().Click(*start->Get<engine::Button>()), "");
  EXPECT_EQ(camera->ViewMode(), engine::VehicleCameraMode::Behind) << "the engine start hands the camera back";
  EXPECT_TRUE(car->EngineRunning());

  engine::SceneObject* spot = e.Find(fmt::format("ParkingSpot_{}", run.mission));
  ASSERT_NE(spot, nullptr);
  auto* pilot = car->Owner()->Add<engine::Autopilot>();
  pilot->DriveTo(spot);
  double driven = 0;
  std::string trail;  // where it went, for the failure message
  while (!pilot->Arrived() && driven < 120.0) {
    Run(0.5);
    driven += 0.5;
    const engine::Vec3 p = car->GetTransform().Position();
    trail += fmt::format(" ({:.1f} {:.1f} {:.1f} {} {})", p.x, p.y, p.z, engine::AutopilotStateName(pilot->State()),
                         pilot->ApproachPointsLeft());
  }
  ASSERT_TRUE(pilot->Arrived()) << fmt::format("car {} is {:.1f} m from the spot of mission {} after {} s ({} reversals); went{}",
                                               run.car, pilot->DistanceToTarget(), run.mission, driven, pilot->Reversals(), trail);
  Run(3.5);
  EXPECT_TRUE(c->MissionCompleteScreen->ActiveInHierarchy()) << "the fill did not win it";
  // Won with the whole body inside the painted bay, not just its volume touched.
  const auto* body = car->Owner()->GetInChildren<engine::BoxCollider>(true);
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(engine::FootprintInside(*body, *spot->Get<engine::BoxCollider>())) << "parked across the lines";
  const auto& layout = content::LoadedParkingMissions()[static_cast<size_t>(run.mission)];
  EXPECT_EQ(engine::Prefs().Get(keys::TotalCash), layout.cash);
  EXPECT_EQ(engine::Prefs().Get(keys::TotalUnlockedEvents_Parking), run.mission + 1);
  RecordProperty("driven_seconds", std::to_string(driven));
}

// The car stood still in the bay, lined up with it, its centre `along` m from the bay's middle
// along the bay's axis (the car's own length decides how much of it sticks out).
void Stand(engine::CarController& car, const content::ParkingMissionLayout& l, float along) {
  const engine::Quat heading = engine::FromEuler({0.0f, l.spotYaw, 0.0f});
  const engine::Vec3 ground = l.spotPosition - engine::Vec3(0.0f, l.spotSize.y * 0.5f - 0.05f, 0.0f);
  car.Teleport(ground + engine::Rotate(heading, engine::Vec3(0.0f, 0.0f, along)), heading);
}

// Half out of the bay at its far end, then at its near end, the fill never starts; lined up in
// the middle it does (so the check can tell the two apart). Where a wall or a parked car stands
// closer than half a car past the line, the car sticks out as far as there is room for.
TEST_P(EveryMission, HalfOutOfTheBayTheFillDoesNotStart) {
  const MissionRun run = GetParam();
  StartMission();
  Parking_Missions_Manager* c = Parking_Missions_Manager::instance.Get();
  ASSERT_NE(c, nullptr);
  engine::CarController* car = c->car_Controller.Get();
  ASSERT_NE(car, nullptr);
  c->StartVehicleEngine();
  car->externallyDriven = true;
  const auto* body = car->Owner()->GetInChildren<engine::BoxCollider>(true);
  ASSERT_NE(body, nullptr);
  const float halfCar = body->Size().z * 0.5f;
  const auto& layout = content::LoadedParkingMissions()[static_cast<size_t>(run.mission)];
  const float halfBay = layout.spotSize.z * 0.5f;  // the painted line at each end
  const engine::Quat heading = engine::FromEuler({0.0f, layout.spotYaw, 0.0f});
  const engine::Vec3 axis = engine::Rotate(heading, engine::Vec3(0.0f, 0.0f, 1.0f));
  const engine::Vec3 ground = layout.spotPosition - engine::Vec3(0.0f, layout.spotSize.y * 0.5f, 0.0f);
  for (float end : {1.0f, -1.0f}) {
    engine::RaycastHit hit;
    float room = halfCar + 1.0f;
    if (engine::Physics::Of(*car).Raycast(ground + axis * (end * halfBay) + engine::Vec3(0.0f, 0.5f, 0.0f), axis * end, room,
                                          engine::AllLayers, hit, engine::QueryTriggers::Ignore, car->Body()))
      room = hit.distance;
    const float out = std::min(halfCar, room - 0.25f);
    ASSERT_GT(out, 0.3f) << "no room past the line at " << (end > 0 ? "the far end" : "the near end");
    Stand(*car, layout, end * (halfBay - halfCar + out));
    Run(1.5);
    const char* where = end > 0 ? "out of the far end" : "out of the near end";
    EXPECT_TRUE(c->StartFilling) << where << ": the body touches the spot's volume";
    EXPECT_EQ(c->ParkingFillEffect->FillAmount(), 0.0f) << where << " by " << out << " m";
    EXPECT_FALSE(c->MissionCompleteScreen->ActiveInHierarchy());
  }
  Stand(*car, layout, 0.0f);
  Run(1.0);
  EXPECT_GT(c->ParkingFillEffect->FillAmount(), 0.2f) << "in the middle of the bay the fill runs";
}

std::vector<MissionRun> AllRuns() {
  std::vector<MissionRun> runs;
  const int missions = static_cast<int>(content::LoadedParkingMissions().size());
  const int cars = static_cast<int>(content::cars::LoadedContent().cars.size());
  for (int m = 0; m < missions; ++m)
    for (int c = 0; c < cars; ++c) runs.push_back({m, c});
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryMission, ::testing::ValuesIn(AllRuns()),
                         [](const auto& p) { return fmt::format("Mission{}_Car{}", p.param.mission, p.param.car); });

// Any car, in the parking tuning: flat out on the open lot it shows 40 on the dashboard and never
// more, and its anti-lock brakes are on whatever braking aid its record names.
using ParkingCar = EveryMission;

TEST_P(ParkingCar, TopsOutAtFortyWithAntiLockBrakes) {
  StartMission();
  Parking_Missions_Manager* c = Parking_Missions_Manager::instance.Get();
  ASSERT_NE(c, nullptr);
  engine::CarController* car = c->car_Controller.Get();
  ASSERT_NE(car, nullptr);
  c->StartVehicleEngine();
  car->StartEngine();
  Run(0.1);
  EXPECT_TRUE(car->Setup().antiLockBrakes);
  car->externallyDriven = true;
  car->SetInputs({1.0f, 0.0f, 0.0f, false, 0.0f});
  int fastest = 0;
  for (int i = 0; i < 12 * 60; ++i) {
    game_->Frame(1.0 / 60.0);
    fastest = std::max(fastest, engine::DashboardSpeed());
  }
  EXPECT_EQ(fastest, 40);
  EXPECT_EQ(engine::DashboardSpeed(), 40);
}

// The car as the mission spawns it: its engine sound starts with the engine, goes up with the
// revs and feeds the mixer's driving group; the boost control pushes it on and shows the streaks.
TEST_P(ParkingCar, EngineSoundAndBoostAreFitted) {
  StartMission();
  Parking_Missions_Manager* c = Parking_Missions_Manager::instance.Get();
  ASSERT_NE(c, nullptr);
  engine::CarController* car = c->car_Controller.Get();
  ASSERT_NE(car, nullptr);
  engine::SceneObject* voice = car->Owner()->FindChild("EngineSound");
  ASSERT_NE(voice, nullptr);
  engine::AudioSource* sound = voice->Get<engine::AudioSource>();
  ASSERT_NE(sound, nullptr);
  Run(0.3);
  ASSERT_NE(sound->outputGroup, nullptr) << "routed 0.2 s after the car woke";

  engine::Engine& e = game_->GetEngine();
  ASSERT_EQ(e.GetService<engine::EventSystem>().Click(*e.Find("EngineStart_Btn")->Get<engine::Button>()), "");
  Run(0.2);
  EXPECT_TRUE(sound->IsPlaying());
  EXPECT_EQ(sound->outputGroup->Name(), "Driving");
  const float idlePitch = sound->pitch;
  car->externallyDriven = true;
  car->SetInputs({1.0f, 0.0f, 0.0f, false, 0.0f});
  Run(2.0);
  EXPECT_GT(sound->pitch, idlePitch + 0.1f) << "the tone follows the revs";

  const float before = car->ForwardSpeed();
  EXPECT_FALSE(c->speedParticles->ActiveInHierarchy());
  ASSERT_EQ(e.GetService<engine::EventSystem>().Click(*e.Find("ApplyNOS")->Get<engine::Button>()), "");
  Run(0.1);
  EXPECT_TRUE(c->speedParticles->ActiveInHierarchy());
  EXPECT_GT(car->ForwardSpeed(), before + 3.0f) << "the boost pushes the car on";
}

std::vector<MissionRun> EveryCarOnTheOpenLot() {
  std::vector<MissionRun> runs;
  for (int c = 0; c < static_cast<int>(content::cars::LoadedContent().cars.size()); ++c) runs.push_back({0, c});
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Shipped, ParkingCar, ::testing::ValuesIn(EveryCarOnTheOpenLot()),
                         [](const auto& p) { return fmt::format("Car{}", p.param.car); });

TEST(ShippedMissions, TwelveOrMoreWithRewardsRisingFromMissionToMission) {
  const auto& missions = content::LoadedParkingMissions();
  ASSERT_GE(missions.size(), 12u);
  for (size_t i = 1; i < missions.size(); ++i) {
    EXPECT_GT(missions[i].cash, missions[i - 1].cash) << i;
    EXPECT_GE(missions[i].diamond, missions[i - 1].diamond) << i;
  }
}

}  // namespace
}  // namespace backlot
