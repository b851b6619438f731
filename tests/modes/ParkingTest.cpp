// The parking mode on a small fixture: a flat lot, a plain fixture car as car 0 of the catalogue
// and a row of missions, each with its spot 12 m ahead of its start. The car is put into and out of
// the spot by hand, so the timings are exact.
#include "garage/Data_Info_Handler.h"
#include "modes/ModeController.h"
#include "modes/ParkingMission_Handler.h"
#include "modes/ParkingOuterTrigger.h"
#include "modes/Parking_Missions_Manager.h"
#include "modes/SpeedMeterContainer.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/CarRig.h"
#include "shell/PrefKeys.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace backlot {
namespace {

using testsupport::LoggedError;

// Drives the parking mode through a real engine, then checks the per-mode car tuning and the speed
// meter's colour bands as plain function calls. A parking test stores its mission number and
// unlock count, loads a small scene built in code, teleports the car and steps frames, then reads
// the outcome from UI objects and stored values. The stored values must be written before the
// scene loads, because they pick the mission. The helpers reach the manager and the current
// mission through their static instances, so they work only once a scene is loaded.
constexpr double kFrame = 1.0 / 60.0;
// Other expectations depend on this count: the "4 missions" log text, the clamped index 3 and the
// win case without a next button.
constexpr int kMissionCount = 4;
// Each mission pays a different sum, so a wrong payout shows up as another mission's reward.
const int kCash[kMissionCount] = {200, 300, 400, 500};

class ParkingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e_ = std::make_unique<engine::Engine>();
    // The store is opened before anything is written, so each test starts from its own scratch
    // folder. A failed ASSERT here makes gtest skip the test body.
    ASSERT_TRUE(e_->GetService<engine::PrefService>().OpenInFolder(dir_.Path().string()));
    e_->RegisterTemplate("FixtureCar", [](engine::SceneObject& root) { engine::BuildSimpleCar(root); });
    // This only registers the builder; it runs at LoadScene, after Play has stored the mission.
    e_->RegisterScene("ParkingFixture", [](engine::Scene&) { BuildFixture(); });
  }
  void TearDown() override {
    e_.reset();
  }

  static void BuildFixture() {
    engine::Engine& e = engine::Eng();
    engine::SceneObject* ground = e.CreateObject("Ground");
    const float h = 500.0f;
    // Both triangles are wound so that their right-hand normals point up: (0,0,2h) x (2h,0,2h) has
    // a positive y.
    ground->Add<engine::MeshCollider>(std::vector<engine::Vec3>{{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}},
                                      std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
    auto* holder = e.CreateObject("Holder")->Add<Data_Info_Handler>();
    holder->garageData = std::make_shared<GarageData>();
    holder->garageData->Cars = {TemplateRef{"FixtureCar"}};

    // The manager's references are filled in after it is added, so it must not read them before
    // the builder gets to the end.
    auto* c = e.CreateObject("Parking_Missions_Manager")->Add<Parking_Missions_Manager>();
    engine::SceneObject* ui = e.CreateObject("UI");
    c->PlayerControls = e.CreateObject("PlayerControls", ui);
    c->PauseScreen = e.CreateObject("PauseScreen", ui);
    c->PauseScreen->Hide();
    c->MissionCompleteScreen = e.CreateObject("MissionCompleteScreen", ui);
    c->NextBtn = e.CreateObject("NextBtn", c->MissionCompleteScreen.Get())->Add<engine::Button>();
    c->MissionCompleteScreen->Hide();
    c->VictoryEffects = e.CreateObject("VictoryEffects", ui);
    c->VictoryEffects->Hide();
    c->ParkingFillEffect = e.CreateObject("ParkingFillEffect", ui)->Add<engine::Image>();
    c->Cash_Reward_Txt = e.CreateObject("Cash_Reward_Txt", ui)->Add<engine::Text>();
    c->Diamond_Reward_Txt = e.CreateObject("Diamond_Reward_Txt", ui)->Add<engine::Text>();
    for (int n = 0; n < kMissionCount; ++n) {
      engine::SceneObject* m = e.CreateObject("Mission_" + std::to_string(n));
      auto* handler = m->Add<ParkingMission_Handler>();
      // Missions stand 40 m apart, so a car in one spot cannot touch the next one's trigger.
      const float x = 40.0f * n;
      handler->MissionStartPosition = e.CreateObject("MissionStartPosition", m);
      handler->MissionStartPosition->GetTransform().SetPosition({x, 0.05f, 0.0f});
      handler->Arrow_3D = e.CreateObject("Arrow_3D", m);
      handler->MissionCompleteReward_Cash = kCash[n];
      handler->MissionCompleteReward_Diamond = n + 1;
      engine::SceneObject* spot = e.CreateObject("ParkingSpot_" + std::to_string(n), m);
      spot->GetTransform().SetPosition({x, 1.0f, 12.0f});
      // The volume reaches from z = 9 to z = 15 and from the ground to 2 m up, which leaves the
      // start at z = 0 well outside.
      spot->Add<engine::BoxCollider>(engine::Vec3(3.4f, 2.0f, 6.0f))->SetTrigger(true);
      spot->Add<ParkingOuterTrigger>();
      // All missions start hidden, so one that is visible after loading was shown by the manager.
      m->Hide();
      c->Missions.emplace_back(m);
    }
  }

  void Play(int mission, int unlocked = 0) {
    engine::Prefs().Set(keys::CurrentSelectedParkingEvent, mission);
    engine::Prefs().Set(keys::TotalUnlockedEvents_Parking, unlocked);
    e_->LoadScene("ParkingFixture");
    Run(0.1);
  }
  // Advances by game time, so it would never return while the clock is frozen; use RunReal during
  // a pause.
  void Run(double seconds) {
    // The small allowance keeps rounding in the summed frame times from adding one frame too many.
    const double end = e_->GetTime().GameTime() + seconds - 1e-9;
    while (e_->GetTime().GameTime() < end) e_->Frame(kFrame);
  }
  // Runs frames for `seconds` of real (unscaled) time, the clock frozen or not.
  void RunReal(double seconds) {
    // Counts frames instead of watching the clock: 5 s is about 300 frames, with any fraction
    // dropped.
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) e_->Frame(kFrame);
  }
  Parking_Missions_Manager& C() { return *Parking_Missions_Manager::instance; }
  engine::CarController& Car() { return *C().car_Controller; }
  // Puts the car at rest into its mission's spot (or 12 m back at the start).
  void PutCar(bool inSpot) {
    const engine::Vec3 spot = ParkingMission_Handler::instance->MissionStartPosition->GetTransform().Position();
    // The 12 m must match the spot's offset in BuildFixture.
    Car().Teleport(spot + engine::Vec3(0.0f, 0.0f, inSpot ? 12.0f : 0.0f), engine::Quat(1, 0, 0, 0));
    // Three frames let physics notice the entry or exit. They count towards the fill, so a
    // following Run(3.0) means about 3.05 s in the spot.
    Run(0.05);
  }
  bool Won() { return C().MissionCompleteScreen->ActiveInHierarchy(); }
  float Fill() { return C().ParkingFillEffect->FillAmount(); }

  // Members are destroyed in reverse order, so the engine goes before its folder, and the log
  // capture outlives both.
  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_modes"};
  std::unique_ptr<engine::Engine> e_;
};

TEST_F(ParkingTest, SpawnsTheStoredMissionsCarTunedForParking) {
  Play(2, 2);
  EXPECT_TRUE(C().Missions[2]->ActiveInHierarchy());
  EXPECT_FALSE(C().Missions[1]->ActiveInHierarchy());
  ASSERT_TRUE(C().currentPlayer);
  EXPECT_EQ(C().currentPlayer->Name(), "PlayerCar");
  // Mission 2 starts at x = 2 * 40 = 80.
  EXPECT_NEAR(C().currentPlayer->GetTransform().Position().x, 80.0f, 0.1f);
  EXPECT_EQ(C().Cash_Reward_Txt->text, "400");
  EXPECT_EQ(C().Diamond_Reward_Txt->text, "3");
  EXPECT_FALSE(C().PlayerControls->ActiveInHierarchy());
  const engine::CarSetup& s = Car().Setup();
  EXPECT_EQ(s.topSpeedKmh, 40.0f);
  EXPECT_TRUE(s.antiLockBrakes);
  EXPECT_EQ(s.drivenWheels, engine::DrivenWheels::Front);
  EXPECT_EQ(s.engineTorque, 250.0f);
  EXPECT_EQ(s.idleRpm, 1000.0f);
}

TEST_F(ParkingTest, WinNeedsThreePointThreeSecondsWithoutABreak) {
  Play(0);
  PutCar(true);
  // About 3.05 s of the 3.33 s needed, a fill near 0.92.
  Run(3.0);
  EXPECT_FALSE(Won());
  EXPECT_GT(Fill(), 0.85f);
  PutCar(false);  // leaving drops the fill
  EXPECT_EQ(Fill(), 0.0f);
  EXPECT_TRUE(ParkingMission_Handler::instance->Arrow_3D->ActiveInHierarchy());
  PutCar(true);
  EXPECT_FALSE(ParkingMission_Handler::instance->Arrow_3D->ActiveInHierarchy());
  Run(3.0);
  EXPECT_FALSE(Won()) << "the fill must start again from 0";
  // Brings the second stay to about 3.45 s, past the limit.
  Run(0.4);
  EXPECT_TRUE(Won());
}

TEST_F(ParkingTest, PauseFreezesTheFillAndResumeCarriesOn) {
  Play(0);
  PutCar(true);
  Run(1.0);
  const float before = Fill();
  // 1.05 / 3.33 is about 0.315, inside the tolerance.
  EXPECT_NEAR(before, 0.3f, 0.03f);
  C().Pause();
  EXPECT_TRUE(C().PauseScreen->ActiveInHierarchy());
  EXPECT_FALSE(C().PlayerControls->ActiveInHierarchy());
  RunReal(5.0);
  // Compared exactly, since a frozen fill must not move at all.
  EXPECT_EQ(Fill(), before);
  EXPECT_FALSE(Won());
  C().Resume();
  EXPECT_EQ(e_->GetTime().TimeScale(), 1.0);
  EXPECT_TRUE(C().PlayerControls->ActiveInHierarchy());
  // 1.05 + 2.23 = 3.28 s, just short of the win. The next 0.2 s passes it, which a fill restarted
  // on resume would not.
  Run(3.33 - 1.0 - 0.1);
  EXPECT_FALSE(Won());
  Run(0.2);
  EXPECT_TRUE(Won());
}

// One win: the mission played, the stored unlock count before and after it, and whether the next
// button shows.
struct WinCase {
  int mission, unlockedBefore, unlockedAfter;
  bool nextShown;
};

class ParkingWin : public ParkingTest, public ::testing::WithParamInterface<WinCase> {};

// The unlock count rises by one when the mission played equals it: 2 with 2 stored gives 3, while
// 1 with 3 stored leaves 3.
TEST_P(ParkingWin, PaysStoresTheStarAndUnlocksOnlyFromTheHighestOpenMission) {
  const WinCase w = GetParam();
  // A starting balance shows that the reward is added rather than written over it: mission 2 ends
  // at 1400.
  engine::Prefs().Set(keys::TotalCash, 1000);
  Play(w.mission, w.unlockedBefore);
  PutCar(true);
  Run(3.4);
  ASSERT_TRUE(Won());
  EXPECT_EQ(engine::Prefs().Get(keys::TotalCash), 1000 + kCash[w.mission]);
  EXPECT_EQ(engine::Prefs().Get(keys::TotalDiamond), w.mission + 1);
  EXPECT_EQ(engine::Prefs().Get(keys::ParkingStarsKey(w.mission)), 1);
  EXPECT_EQ(engine::Prefs().Get(keys::TotalUnlockedEvents_Parking), w.unlockedAfter);
  // The button's parent screen is already known to be active, so false here means the button
  // itself is hidden.
  EXPECT_EQ(C().NextBtn->Owner()->ActiveInHierarchy(), w.nextShown);
  EXPECT_TRUE(C().VictoryEffects->ActiveInHierarchy());
  EXPECT_FALSE(C().PlayerControls->ActiveInHierarchy());
  EXPECT_TRUE(Car().Body()->IsKinematic());
  EXPECT_FALSE(C().parkingTrigger->Enabled());
  // The spot is off: driving out and back in pays nothing more.
  PutCar(false);
  PutCar(true);
  // Longer than a full fill, so a spot still working would pay again. Run also needs the game
  // clock to keep going after a win.
  Run(4.0);
  EXPECT_EQ(engine::Prefs().Get(keys::TotalCash), 1000 + kCash[w.mission]);
}

// Cases are named by mission alone, and gtest rejects duplicate names, so a second case for the
// same mission needs a different naming scheme.
INSTANTIATE_TEST_SUITE_P(Missions, ParkingWin,
                         ::testing::Values(WinCase{0, 0, 1, true},    // first win
                                           WinCase{1, 3, 3, true},    // an earlier mission again
                                           WinCase{2, 2, 3, true},    // the highest open one
                                           WinCase{3, 3, 4, false}),  // the last: count stored, no next
                         [](const auto& param) { return "Mission" + std::to_string(param.param.mission); });

TEST_F(ParkingTest, StoredMissionOutsideTheListPlaysTheNearestAndLogs) {
  // 4 is the first index past the end, the edge that an off-by-one check would let through.
  for (auto [stored, played] : {std::pair{99, 3}, std::pair{-5, 0}, std::pair{4, 3}}) {
    // Cleared each round so that an earlier round's error cannot satisfy the check.
    engine::log::ClearCaptured();
    Play(stored);
    EXPECT_EQ(C().CurrentMission(), played) << stored;
    EXPECT_TRUE(C().Missions[static_cast<size_t>(played)]->ActiveInHierarchy()) << stored;
    EXPECT_TRUE(C().currentPlayer) << stored;
    EXPECT_TRUE(LoggedError("stored mission " + std::to_string(stored) + " is not one of the 4 missions")) << stored;
  }
}

TEST(ModeCarSetupTest, EachModesColumnAndTheRecordsBrakingAid) {
  struct Case {
    DrivingMode mode;
    Breaking aid;
    float top;
    bool abs, tcs, esp;
    engine::DrivenWheels wheels;
  };
  // Parking fixes 40 km/h, front drive and ABS whatever the record's aid, which comes on top; the
  // other modes take the given top speed and just the one aid. The value 7 is no known aid and
  // switches nothing on.
  const Case cases[] = {
      {DrivingMode::Parking, Breaking::ABS, 40, true, false, false, engine::DrivenWheels::Front},
      {DrivingMode::Parking, Breaking::TCS, 40, true, true, false, engine::DrivenWheels::Front},
      {DrivingMode::Parking, Breaking::ESP, 40, true, false, true, engine::DrivenWheels::Front},
      {DrivingMode::City, Breaking::TCS, 230, false, true, false, engine::DrivenWheels::All},
      {DrivingMode::Stunts, Breaking::ESP, 230, false, false, true, engine::DrivenWheels::All},
      {DrivingMode::City, static_cast<Breaking>(7), 230, false, false, false, engine::DrivenWheels::All},
  };
  engine::CarSetup base;
  // All three aids start on, so a false in the result proves that the mode's setup cleared it.
  base.antiLockBrakes = base.tractionControl = base.stabilityControl = true;
  for (const Case& c : cases) {
    engine::CarSetup s = ModeCarSetup(base, c.mode, 230.0f);
    // Must follow ModeCarSetup, which would otherwise clear the aid again.
    SwitchOnBrakingAid(s, c.aid);
    EXPECT_EQ(s.topSpeedKmh, c.top);
    EXPECT_EQ(s.antiLockBrakes, c.abs);
    EXPECT_EQ(s.tractionControl, c.tcs);
    EXPECT_EQ(s.stabilityControl, c.esp);
    EXPECT_EQ(s.drivenWheels, c.wheels);
    EXPECT_FALSE(s.damageModel);
    EXPECT_EQ(s.steeringWheelMultiplier, 2.0f);
  }
}

// The bands are 0 to 100, 101 to 200 and from 201 up; each upper edge still belongs to the lower
// band.
TEST(SpeedMeterTest, BandColourAtTheEdges) {
  const engine::Color green = SpeedMeterContainer::BandColor(0);
  EXPECT_EQ(SpeedMeterContainer::BandColor(100).g, green.g);
  EXPECT_EQ(SpeedMeterContainer::BandColor(100).r, green.r);
  EXPECT_EQ(SpeedMeterContainer::BandColor(101).r, SpeedMeterContainer::BandColor(200).r);
  EXPECT_EQ(SpeedMeterContainer::BandColor(200).g, SpeedMeterContainer::BandColor(101).g);
  EXPECT_GT(SpeedMeterContainer::BandColor(200).g, 0.5f);  // yellow
  EXPECT_EQ(SpeedMeterContainer::BandColor(201).g, 0.0f);  // red
}

}  // namespace
}  // namespace backlot
