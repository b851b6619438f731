// The parking scene as it ships, around the player's car: the brake lights and the cabin light
// reached through the game's links, the speed gauge and the dashboard (each number shown once,
// the rev bar filling with the engine speed), the next mission after a clamped stored number, the
// guidance (title and goal, the arrow in the frame, the pointer to a bay out of sight), hits (the
// impact sound, the camera shake, cones that topple) and the peak of the metered mix.
#include "app/Game.h"
#include "content/ParkingMissions.h"
#include "modes/ParkingMission_Handler.h"
#include "modes/Parking_Missions_Manager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleCamera.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "shell/PrefKeys.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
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
  void Start(int mission = -1) {
    if (mission >= 0) engine::Prefs().Set(keys::CurrentSelectedParkingEvent, mission);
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
  // Runs until the impact sound has a voice (at most `seconds`); its one-shot level, or -1.
  float RunUntilImpact(double seconds) {
    engine::AudioSource* impact = Parking_Missions_Manager::instance->ImpactAudio.Get();
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
      game_->Frame(1.0 / 60.0);
      if (impact && !impact->Voices().empty()) return impact->Voices().back().volumeScale;
    }
    return -1.0f;
  }
  const content::ParkingMissionLayout& Layout(int mission) {
    return content::LoadedParkingMissions()[static_cast<size_t>(mission)];
  }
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

// Mission 2 runs straight from its start into a parked car: flat out the hit sounds loud and the
// camera shakes, and the shake dies away.
TEST_F(ParkingScreen, AFullSpeedHitSoundsAndShakesTheCamera) {
  Start(1);
  auto* camera = E().FindComponent<engine::VehicleCamera>();
  ASSERT_NE(camera, nullptr);
  car_->SetInputs({1.0f, 0.0f, 0.0f, false, 0.0f});
  const float level = RunUntilImpact(8.0);
  ASSERT_GT(level, 0.0f) << "no impact sound";
  EXPECT_GT(level, 0.6f) << "a hit at " << car_->SpeedKmh() << " km/h";
  EXPECT_TRUE(camera->Shaking());
  game_->Frame(1.0 / 60.0);
  EXPECT_GT(camera->ShakeOffset(), 0.0f);
  car_->SetInputs({0.0f, 1.0f, 0.0f, false, 0.0f});
  Run(1.0);
  EXPECT_FALSE(camera->Shaking());
  EXPECT_EQ(camera->ShakeOffset(), 0.0f);
}

TEST(ParkingImpactLevel, SilentBelowAFeltTouchAndFullFromAHardHit) {
  EXPECT_EQ(ParkingImpacts::Level(0.0f), 0.0f);
  EXPECT_EQ(ParkingImpacts::Level(ParkingImpacts::kFelt * 0.9f), 0.0f);
  EXPECT_GT(ParkingImpacts::Level(ParkingImpacts::kFelt), 0.0f);
  EXPECT_LT(ParkingImpacts::Level(3.0f), ParkingImpacts::Level(6.0f));
  EXPECT_EQ(ParkingImpacts::Level(ParkingImpacts::kFull), 1.0f);
  EXPECT_EQ(ParkingImpacts::Level(40.0f), 1.0f);
  EXPECT_EQ(ParkingImpacts::Level(std::nanf("")), 0.0f);
}

// Mission 3's cones stand as scenery until the car comes near; driven into, one is knocked over.
TEST_F(ParkingScreen, AConeStandsStillUntilTheCarHitsItAndThenTopples) {
  Start(2);
  engine::SceneObject* cone = nullptr;
  for (ParkingCone* each : E().FindComponents<ParkingCone>()) {
    const engine::Vec3 p = each->GetTransform().Position();
    if (std::fabs(p.x - 162.0f) < 0.01f && std::fabs(p.z - 20.0f) < 0.01f) cone = each->Owner()->Parent();
  }
  ASSERT_NE(cone, nullptr);
  EXPECT_EQ(cone->Get<engine::RigidBody>(), nullptr) << "scenery at the start";
  const engine::Vec3 stood = cone->GetTransform().Position();
  car_->Teleport({162.0f, 0.05f, 8.0f}, engine::Identity());
  Run(0.2);
  EXPECT_EQ(cone->Get<engine::RigidBody>(), nullptr) << "the car is still 12 m away";
  car_->SetInputs({1.0f, 0.0f, 0.0f, false, 0.0f});
  EXPECT_GT(RunUntilImpact(6.0), 0.0f) << "the cone's hit sounds too";
  ASSERT_NE(cone->Get<engine::RigidBody>(), nullptr);
  Run(1.0);
  const engine::Transform& t = cone->GetTransform();
  EXPECT_GT(engine::Distance(t.Position(), stood), 0.5f) << "knocked away";
  EXPECT_LT(t.Up().y, 0.9f) << "toppled";
}

// The words at the start come from the mission file and go when the engine starts.
TEST_F(ParkingScreen, TheTitleAndGoalShowUntilTheEngineStarts) {
  engine::Prefs().Set(keys::CurrentSelectedParkingEvent, 3);
  game_->Boot();
  Run(0.1);
  auto* c = Parking_Missions_Manager::instance.Get();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->MissionIntro->ActiveInHierarchy());
  EXPECT_EQ(c->MissionTitle_Txt->text, Layout(3).title);
  EXPECT_EQ(c->MissionGoal_Txt->text, Layout(3).goal);
  EXPECT_FALSE(Layout(3).goal.empty());
  EXPECT_FALSE(c->BayPointer->ActiveInHierarchy()) << "not during the opening";
  ASSERT_EQ(E().GetService<engine::EventSystem>().Click(*E().Find("EngineStart_Btn")->Get<engine::Button>()), "");
  EXPECT_FALSE(c->MissionIntro->ActiveInHierarchy());
}

// Mission 4's bay lies behind the start: the pointer sits at the screen's edge.
TEST_F(ParkingScreen, ThePointerShowsTheBayBehindTheStart) {
  Start(3);
  auto* c = Parking_Missions_Manager::instance.Get();
  Run(0.5);
  ASSERT_TRUE(c->BayPointer->ActiveInHierarchy()) << "the bay behind the start has a pointer";
  const engine::Vec2 at = c->BayPointer->Get<engine::UIRect>()->anchorMin;
  EXPECT_TRUE(at.x < 0.1f || at.x > 0.9f || at.y < 0.1f || at.y > 0.9f) << at.x << " " << at.y;
}

// Mission 1's bay lies ahead in the frame: no pointer; driving up to it, the arrow comes down and
// stays in the frame.
TEST_F(ParkingScreen, TheArrowComesDownAndStaysInTheFrameOnTheFinalApproach) {
  Start(0);
  auto* c = Parking_Missions_Manager::instance.Get();
  const auto& l = Layout(0);
  engine::SceneObject& arrow = Only("Mission_0/Arrow_3D");
  Run(0.5);
  EXPECT_FALSE(c->BayPointer->ActiveInHierarchy()) << "the bay lies ahead, in the frame";
  EXPECT_NEAR(arrow.GetTransform().Position().y, l.spotPosition.y + ParkingMission_Handler::kArrowHigh, 0.01f);
  // From 20 m out to the bay's line, behind the car as it closes in: the arrow is in the frame.
  const engine::Vec2 screen = E().GetService<engine::Screen>().Size();
  for (float out : {20.0f, 12.0f, 8.0f, 5.5f}) {
    car_->Teleport(l.spotPosition - engine::Vec3(0.0f, l.spotSize.y * 0.5f - 0.05f, out), engine::Identity());
    E().FindComponent<engine::VehicleCamera>()->Snap();
    Run(0.3);
    EXPECT_NEAR(arrow.GetTransform().Position().y, l.spotPosition.y + ParkingMission_Handler::ArrowHeight(out), 0.3f) << out;
    for (const engine::SceneObject* part : {&Only("Mission_0/Arrow_3D/Bob/HeadA"), &Only("Mission_0/Arrow_3D/Bob/Shaft")}) {
      const engine::Vec3 p = engine::Camera::Main()->WorldToScreen(part->GetTransform().Position());
      EXPECT_GT(p.z, 0.0f) << out;
      EXPECT_TRUE(p.x >= 0.0f && p.x <= screen.x && p.y >= 0.0f && p.y <= screen.y) << out << " m out: " << part->Name() << " at " << p.x << ", " << p.y;
    }
  }
  EXPECT_LT(ParkingMission_Handler::ArrowHeight(5.5f), ParkingMission_Handler::ArrowHeight(20.0f));
}

TEST(BayPointer, SitsOnTheEdgeTowardsASpotOutOfTheFrame) {
  const engine::Vec2 size(1920.0f, 1080.0f);
  engine::Vec2 at;
  float angle = 0.0f;
  EXPECT_FALSE(ParkingMission_Handler::PointerPlace({960.0f, 540.0f, 10.0f}, size, at, angle)) << "in the middle";
  EXPECT_FALSE(ParkingMission_Handler::PointerPlace({200.0f, 900.0f, 10.0f}, size, at, angle)) << "inside the frame";
  const struct {
    engine::Vec3 screen;
    bool left, right, low, high;
    float angle;
  } cases[] = {
      {{3000.0f, 540.0f, 10.0f}, false, true, false, false, 0.0f},    // off to the right
      {{-500.0f, 540.0f, 10.0f}, true, false, false, false, 180.0f},  // off to the left
      {{960.0f, 1600.0f, 10.0f}, false, false, false, true, 90.0f},   // above
      {{960.0f, 540.0f, -10.0f}, false, false, true, false, -90.0f},  // straight behind: down
      {{1500.0f, 540.0f, -10.0f}, true, false, false, false, 180.0f}, // behind, to the right of the mirror: left
  };
  for (const auto& k : cases) {
    ASSERT_TRUE(ParkingMission_Handler::PointerPlace(k.screen, size, at, angle)) << k.screen.x;
    EXPECT_EQ(at.x < 0.1f, k.left) << k.screen.x;
    EXPECT_EQ(at.x > 0.9f, k.right) << k.screen.x;
    EXPECT_EQ(at.y < 0.1f, k.low) << k.screen.x;
    EXPECT_EQ(at.y > 0.9f, k.high) << k.screen.x;
    EXPECT_NEAR(std::fabs(angle), std::fabs(k.angle), 0.5f) << k.screen.x;
  }
}

// A mission with a hit, the boost and the win music, metered: the limited mix never reaches full
// scale.
TEST_F(ParkingScreen, TheMixOfAHitTheBoostAndTheWinMusicStaysBelowFullScale) {
  auto& audio = E().GetService<engine::AudioSystem>();
  audio.SetMetering(true);
  Start(1);
  car_->SetInputs({1.0f, 0.0f, 0.0f, false, 0.0f});
  Run(0.8);
  ASSERT_EQ(E().GetService<engine::EventSystem>().Click(*E().Find("ApplyNOS")->Get<engine::Button>()), "");
  ASSERT_GT(RunUntilImpact(8.0), 0.5f);
  Run(0.5);
  const auto& l = Layout(1);
  car_->SetInputs({0.0f, 1.0f, 0.0f, false, 0.0f});
  car_->Teleport(l.spotPosition - engine::Vec3(0.0f, l.spotSize.y * 0.5f - 0.05f, 0.0f), engine::Identity());
  Run(4.0);
  auto* c = Parking_Missions_Manager::instance.Get();
  ASSERT_TRUE(c->MissionCompleteScreen->ActiveInHierarchy());
  ASSERT_TRUE(c->FinishPoint_Music->IsPlaying());
  Run(1.0);
  const engine::LevelMeter& m = audio.Meter();
  EXPECT_GT(m.samples, 44100u * 5);
  EXPECT_GT(m.peak, 0.1f) << "something was heard";
  EXPECT_LT(m.peak, 1.0f);
  EXPECT_EQ(m.fullScale, 0u);
  RecordProperty("peak", std::to_string(m.peak));
  RecordProperty("unlimited_peak", std::to_string(audio.UnlimitedMeter().peak));
  RecordProperty("unlimited_full_scale", std::to_string(audio.UnlimitedMeter().fullScale));
}

}  // namespace
}  // namespace backlot
