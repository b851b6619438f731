// The parking scene as it ships, around the player's car: the brake lights and the cabin light
// reached through the game's links, the speed gauge and the dashboard (each number shown once,
// the rev bar filling with the engine speed) and the next mission after a clamped stored number.
#include "app/Game.h"
#include "modes/Parking_Missions_Manager.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleCamera.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "shell/PrefKeys.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace backlot {
namespace {

namespace fs = std::filesystem;

class ParkingScreen : public ::testing::Test {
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
  void Start() {
    game_->Boot();
    Run(0.1);
    ASSERT_NE(Parking_Missions_Manager::instance.Get(), nullptr);
    car_ = Parking_Missions_Manager::instance->car_Controller.Get();
    ASSERT_NE(car_, nullptr);
    ASSERT_EQ(E().GetService<engine::EventSystem>().Click(*E().Find("EngineStart_Btn")->Get<engine::Button>()), "");
    car_->externallyDriven = true;
  }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) game_->Frame(1.0 / 60.0);
  }
  engine::Engine& E() { return game_->GetEngine(); }
  engine::SceneObject& Only(const std::string& path) {
    auto found = E().FindPath(path);
    EXPECT_EQ(found.size(), 1u) << path;
    return *found.at(0);
  }
  // The shown texts that read exactly `text`.
  int Showing(const std::string& text) {
    int n = 0;
    for (engine::Text* t : E().FindComponents<engine::Text>())
      if (t->IsLive() && t->text == text) ++n;
    return n;
  }

  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_parking_screen"};
  std::unique_ptr<Game> game_;
  engine::CarController* car_ = nullptr;
};

TEST_F(ParkingScreen, TheBrakeLightsFollowTheBrake) {
  Start();
  engine::SceneObject& flares = Only("PlayerCar/Rare_Flares");
  car_->SetInputs({0.0f, 1.0f, 0.0f, false, 0.0f});
  Run(0.5);
  EXPECT_TRUE(flares.ActiveInHierarchy()) << "braking";
  car_->SetInputs({0.0f, 0.0f, 0.0f, false, 0.0f});
  Run(0.2);
  EXPECT_FALSE(flares.ActiveInHierarchy()) << "brake released";
  car_->SetInputs({0.0f, 0.0f, 0.0f, true, 0.0f});
  Run(0.2);
  EXPECT_TRUE(flares.ActiveInHierarchy()) << "handbrake";
}

TEST_F(ParkingScreen, TheHoodViewLightsTheCabin) {
  Start();
  engine::SceneObject& cabin = Only("PlayerCar/InnerLight");
  auto* camera = E().FindComponent<engine::VehicleCamera>();
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(camera->ViewMode(), engine::VehicleCameraMode::Behind);
  EXPECT_FALSE(cabin.ActiveInHierarchy());
  camera->ChangeCamera();
  EXPECT_EQ(camera->ViewMode(), engine::VehicleCameraMode::Hood);
  EXPECT_TRUE(cabin.ActiveInHierarchy());
  camera->ChangeCamera();
  EXPECT_FALSE(cabin.ActiveInHierarchy());
}

// Under way: the speed reads once (the dashboard's big number), the rpm once (the rev bar, full
// at the car's maximum engine speed), and the speed bar follows the dashboard.
TEST_F(ParkingScreen, SpeedAndRevsAreEachShownOnceAndTheRevBarFills) {
  Start();
  car_->SetInputs({1.0f, 0.0f, 0.0f, false, 0.0f});
  Run(1.5);
  const int speed = engine::DashboardSpeed();
  const float rpm = car_->EngineRpm();
  ASSERT_GT(speed, 5);
  ASSERT_GT(rpm, 1500.0f);
  EXPECT_EQ(Showing(std::to_string(speed)), 1) << speed << " km/h";
  EXPECT_EQ(Showing(std::to_string(std::lround(rpm))), 0) << rpm << " rpm is shown by the bar";

  auto* revs = Only("SpeedMeterContainer/RpmMeter").Get<engine::Slider>();
  auto* bar = Only("SpeedMeterContainer/SpeedMeter").Get<engine::Slider>();
  ASSERT_NE(revs, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(revs->Owner()->ActiveInHierarchy());
  EXPECT_EQ(revs->MaxValue(), car_->MaxEngineRpm());
  EXPECT_FLOAT_EQ(revs->Value(), rpm);
  EXPECT_GT(revs->NormalizedValue(), 0.2f);
  EXPECT_EQ(bar->Value(), static_cast<float>(speed));
}

TEST_F(ParkingScreen, NextAfterAClampedStoredMissionStoresThePlayedOnePlusOne) {
  engine::Prefs().Set(keys::CurrentSelectedParkingEvent, -5);
  Start();
  EXPECT_EQ(Parking_Missions_Manager::instance->CurrentMission(), 0);
  EXPECT_TRUE(Only("Mission_0").ActiveInHierarchy());
  Parking_Missions_Manager::instance->Next();
  EXPECT_EQ(engine::Prefs().Get(keys::CurrentSelectedParkingEvent), 1);
  Run(11.0);  // the loading panel shows for ten seconds
  ASSERT_NE(Parking_Missions_Manager::instance.Get(), nullptr);
  EXPECT_EQ(Parking_Missions_Manager::instance->CurrentMission(), 1);
}

}  // namespace
}  // namespace backlot
