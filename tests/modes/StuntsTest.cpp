// The stunt mode on a small fixture: a flat road, the first car of the garage content, the UI the
// mode drives and eight course templates. Each course has its start at the controller, two
// checkpoints (z = 40 and 80), a pickup on the road (z = 20), a pickup and a fail volume just
// beside the start, and its finish line 125.5 m ahead. The car is put where a case needs it by
// hand, so the timings are exact. Times are game seconds at 1/60 s frames unless a case says.
#include "content/cars/Garage.h"
#include "garage/VehicleDataManager.h"
#include "modes/Cashcollectorstunts.h"
#include "modes/CheckPoint_Stunts.h"
#include "modes/FinishPoint_Parkour.h"
#include "modes/ParkourMission.h"
#include "modes/StuntsLevelFailed_Trigger.h"
#include "modes/StuntsMissionManager.h"
#include "modes/TimeManager.h"
#include "modes/starFxController.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/sdk/StoreData.h"
#include "platform/storage/Files.h"
#include "platform/storage/Prefs.h"
#include "platform/system/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/CarController.h"
#include "services/AdsManager.h"
#include "shell/LoadingManager.h"
#include "shell/PrefKeys.h"
#include "shell/SceneNames.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace backlot {
namespace {

using engine::Vec3;

// One frame of game time. The 0.9 s of a counted stopwatch second is exactly 54 of these, and the
// 0.5 s between two stars is 30.
constexpr double kFrame = 1.0 / 60.0;
constexpr int kCourses = 8;
// The odd half metre keeps the readout away from a whole number: 125.5, 85.5, 65.5 and 25.5 m are
// expected as 125, 85, 65 and 25, so a few centimetres of drift in the car's position do not
// change the text.
constexpr float kFinishZ = 125.5f;
// Cash and diamonds differ for every course, so a wrong course shows up in the amounts: course 2
// gives 700 and 4, course 3 gives 800 and 5.
int CashOf(int course) { return 500 + 100 * course; }
int DiamondsOf(int course) { return 2 + course; }

// Searches the log captured since the last ClearCaptured for an error line holding `part`. A test
// that plays several times has to clear in between, or an earlier line satisfies a later check.
bool LoggedError(const std::string& part) {
  for (const auto& line : engine::log::Captured())
    if (line.level == engine::LogLevel::Error && line.text.find(part) != std::string::npos) return true;
  return false;
}

std::shared_ptr<engine::AudioClip> Clip(const std::string& name, double seconds) {
  return std::make_shared<engine::AudioClip>(name, std::vector<float>(static_cast<size_t>(seconds * 44100), 0.2f));
}

engine::AudioSource* Sound(engine::SceneObject* parent, const std::string& name, double seconds, bool loop = false) {
  auto* s = engine::Eng().CreateObject(name, parent)->Add<engine::AudioSource>();
  s->clip = Clip(name, seconds);
  s->loop = loop;
  return s;
}

// A trigger box `size` with its bottom at the object's origin.
engine::SceneObject* Volume(const std::string& name, engine::SceneObject* parent, Vec3 at, Vec3 size) {
  engine::SceneObject* o = engine::Eng().CreateObject(name, parent);
  o->GetTransform().SetLocalPosition(at);
  auto* box = o->Add<engine::BoxCollider>(size);
  // The centre is raised by half the height because a box is laid around its centre: a size.y of 4
  // gives a centre at 2 and a box from 0 to 4 above the origin.
  box->SetCenter({0.0f, size.y * 0.5f, 0.0f});
  box->SetTrigger(true);
  return o;
}

// A closed box mesh (a fail volume's shape), `size` with its bottom at the origin.
engine::MeshCollider* MeshBox(engine::SceneObject* o, Vec3 size) {
  const float x = size.x * 0.5f, z = size.z * 0.5f, y = size.y;
  // Corners 0 to 3 are the bottom ring and 4 to 7 the same ring at the top, so corner k + 4 lies
  // right above corner k.
  std::vector<Vec3> v{{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}, {-x, y, -z}, {x, y, -z}, {x, y, z}, {-x, y, z}};
  // Twelve triangles, two for each of the six sides, wound so that every side faces outward by the
  // right-hand rule. Changing the order of the corners above turns some of them inward or tears
  // the box open.
  std::vector<uint32_t> i{0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1, 1, 5, 6, 1, 6, 2,
                          2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
  auto* mesh = o->Add<engine::MeshCollider>(std::move(v), std::move(i));
  mesh->SetTrigger(true);
  return mesh;
}

// Builds a fresh engine, data folder and set of scenes for each test. Play writes the stored
// choices and loads the scene; the helpers after it step time, move the car and look into the
// running course. The two flags are static because the static scene builders read them while the
// scene loads.
class StuntsTest : public ::testing::Test {
 protected:
  // Set before Play: the second checkpoint of each course is wired to measure to itself.
  static inline bool misaimCheckpoint = false;
  // Set before Play: the scene has the ads object, so leaving requests an interstitial.
  static inline bool withAds = false;

  void SetUp() override {
    engine::log::SetConsole(false);
    engine::log::ClearCaptured();
    // Static flags outlive a test, so they are cleared here. A test that needs one sets it in its
    // own body, before Play.
    misaimCheckpoint = withAds = false;
    static int counter = 0;
    // The process id keeps parallel runs apart and the counter keeps the tests of one process
    // apart, so no test reads the preferences of another.
    dir_ = std::filesystem::temp_directory_path() /
           ("bl_stunts_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // A folder left behind by an earlier process with the same id would bring its stored values
    // along, so it is emptied first.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    engine::SetDataFolder(dir_.string());
    e_ = std::make_unique<engine::Engine>();
    // A fatal failure here skips the test body but still reaches TearDown, which copes with a
    // partly finished set-up.
    ASSERT_TRUE(e_->GetService<engine::PrefService>().OpenInFolder(dir_.string()));
    engine::RegisterStoreData(e_->GetService<engine::Resources>());
    content::cars::RegisterCarContent(*e_);
    // Only registers the builders; a course is built when the mode makes its copy. `n` is captured
    // by value because the builder is called long after this loop has ended.
    for (int n = 0; n < kCourses; ++n)
      e_->RegisterTemplate("FixtureCourse_" + std::to_string(n), [n](engine::SceneObject& root) { BuildCourse(root, n); });
    e_->RegisterScene("StuntsFixture", [](engine::Scene&) { BuildFixture(); });
    // The scenes the mode leaves for, empty here.
    e_->RegisterScene(kStuntsScene, [](engine::Scene&) {});
    e_->RegisterScene(kMainMenuScene, [](engine::Scene&) {});
  }
  void TearDown() override {
    // The engine goes first, so that nothing in it still uses the folder when the folder is
    // deleted. The error code form of remove_all keeps a failed delete from throwing out of the
    // tear-down.
    e_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    engine::log::SetConsole(true);
  }

  // Fills the root of one course template. All positions are local to the root, and that is why
  // the tests place the car relative to the running course and not in world space.
  static void BuildCourse(engine::SceneObject& root, int n) {
    engine::Engine& e = engine::Eng();
    auto* course = root.Add<ParkourMission>();
    course->MissionStartPosition = e.CreateObject("MissionStartPosition", &root);
    course->MissionStartPosition->GetTransform().SetLocalPosition({0.0f, 0.05f, 0.0f});
    course->MissionCompleteReward_Cash = CashOf(n);
    course->MissionCompleteReward_Diamond = DiamondsOf(n);
    // Looked up by name at the moment the course is built, so the scene's "distance" object has to
    // exist by then. Without it the checkpoints get a null readout.
    engine::SceneObject* readout = e.Find("distance");
    // k = 0 and 1 give z = 40 and 80.
    for (int k = 0; k < 2; ++k) {
      engine::SceneObject* o = Volume("CheckPoint_" + std::to_string(k), &root, {0.0f, 0.0f, 40.0f * (k + 1)}, {10, 4, 2});
      auto* checkpoint = o->Add<CheckPoint_Stunts>();
      checkpoint->distance = readout ? readout->Get<engine::Text>() : nullptr;
      checkpoint->Checkpoint_Visual = e.CreateObject("Checkpoint_Visual", o);
      o->Add<engine::AudioSource>()->clip = Clip("chime", 1.0);
      // Only the second checkpoint is aimed at itself, and only on request. Otherwise
      // DestinationTrigger is not set here at all, and the mode has to point it at the finish
      // line.
      if (k == 1 && misaimCheckpoint) checkpoint->DestinationTrigger = o;
      course->CheckPoints.emplace_back(o);
    }
    // The box is 2 m deep, from z = 124.5 to 126.5, so a car put down at kFinishZ stands in its
    // middle.
    Volume("FinishLine", &root, {0.0f, 0.0f, kFinishZ}, {10, 4, 2})->Add<FinishPoint_Parkour>();
    Volume("Cash_0", &root, {0.0f, 0.3f, 20.0f}, {1, 1, 1})->SetTag("Collect");
    // Spans x = 3.5 to 4.5. The scene's collector box is 12 m wide, so centred on the car it would
    // reach x = 6 and take this pickup at the start; the fitted box does not.
    Volume("Cash_1", &root, {4.0f, 0.3f, 0.0f}, {1, 1, 1})->SetTag("Collect");
    engine::SceneObject* fail = e.CreateObject("FailVolume", &root);
    // With a width of 3 the volume spans x = 4.5 to 7.5 and, sunk by half a metre, y = -0.5 to
    // 2.5. A car at the start stays clear of it, while one put at x = 6 is well inside.
    fail->GetTransform().SetLocalPosition({6.0f, -0.5f, 0.0f});
    MeshBox(fail, {3, 3, 6});
    fail->Add<StuntsLevelFailed_Trigger>();
  }

  // Builds the scene in the order the parts need each other: the garage content and road, then the
  // loader, the mode with its panels, the stopwatch and the sounds. Panels the mode has to show
  // start hidden, so a check that one is visible proves that the mode showed it.
  static void BuildFixture() {
    engine::Engine& e = engine::Eng();
    content::cars::EnsureGarageHolder();
    engine::SceneObject* road = e.CreateObject("Road");
    // A slab 1 m thick centred at y = -0.5 has its top at y = 0, the height the courses count
    // from. It reaches from z = -140 to 260, well past the finish line.
    road->GetTransform().SetPosition({0.0f, -0.5f, 60.0f});
    road->Add<engine::BoxCollider>(Vec3(400.0f, 1.0f, 400.0f));
    if (withAds) BuildAds();

    engine::SceneObject* loaderObject = e.CreateObject("LoadingManager");
    auto* loader = loaderObject->Add<LoadingManager>();
    loader->LoadingPanel = e.CreateObject("LoadingPanel", loaderObject);
    loader->sliderBar = e.CreateObject("sliderBar", loader->LoadingPanel.Get())->Add<engine::Slider>();
    loader->LoadingPanel->Hide();

    engine::SceneObject* ui = e.CreateObject("UI");
    auto* c = e.CreateObject("StuntsMissionManager")->Add<StuntsMissionManager>();
    // These names have to match the templates registered in SetUp, and their order is the course
    // number that the preferences store.
    for (int n = 0; n < kCourses; ++n) c->Missions.push_back(TemplateRef{"FixtureCourse_" + std::to_string(n)});
    c->PlayerControls = e.CreateObject("PlayerControls", ui);
    c->EngineStart_Btn = e.CreateObject("EngineStart_Btn", ui)->Add<engine::Button>();
    c->PauseScreen = e.CreateObject("PauseScreen", ui);
    c->PauseScreen->Hide();
    c->VictoryEffects = e.CreateObject("VictoryEffects", ui);
    c->VictoryEffects->Hide();
    c->speedParticles = e.CreateObject("speedParticles", ui);
    c->speedParticles->Hide();
    c->Cash_Reward_Txt = e.CreateObject("Cash_Reward_Txt", ui)->Add<engine::Text>();
    c->Diamond_Reward_Txt = e.CreateObject("Diamond_Reward_Txt", ui)->Add<engine::Text>();
    c->MissionFailedScreen = e.CreateObject("MissionFailedScreen", ui);
    c->MissionFailedScreen->Hide();

    engine::SceneObject* panel = e.CreateObject("MissionCompleteScreen", ui);
    c->MissionCompleteScreen = panel;
    // The button is a child of the completion panel, so it is not visible while the panel is
    // hidden, even when it is switched on itself.
    c->NextBtn = e.CreateObject("NextBtn", panel)->Add<engine::Button>();
    auto* stars = panel->Add<starFxController>();
    // The star tests derive their times from this interval: stars at 0.5, 1.0 and 1.5 s after the
    // panel, and the end at 2.0 s.
    stars->delay = 0.5f;
    for (int i = 0; i < 3; ++i) stars->starFX.emplace_back(e.CreateObject("starFX_" + std::to_string(i), panel));
    panel->Hide();

    c->StuntsGameplayUI = e.CreateObject("StuntsGameplayUI", ui);
    auto* watch = e.CreateObject("TimeManager")->Add<TimeManager>();
    // The stopwatch and the completion panel share this one object: the star count of a finish is
    // read from it as `ea`, and the panel's reveal shows that many.
    watch->starFx = stars;
    watch->TimerUI = e.CreateObject("TimerUI", c->StuntsGameplayUI.Get());
    watch->minuteTxt = e.CreateObject("minuteTxt", watch->TimerUI.Get())->Add<engine::Text>("00");
    watch->secondTxt = e.CreateObject("secondTxt", watch->TimerUI.Get())->Add<engine::Text>("00");
    e.CreateObject("distance", c->StuntsGameplayUI.Get())->Add<engine::Text>();

    engine::SceneObject* audio = e.CreateObject("Audio");
    c->GameplayMusic = Sound(audio, "GameplayMusic", 5.0, true);
    c->GameplayMusic->playOnWake = true;
    // Longer than the 2 s between the finish and the panel, so the horn still sounds when the
    // leaving test presses a button and there is something to silence.
    c->FinishPoint_Horn = Sound(audio, "FinishPoint_Horn", 3.0);
    c->FinishPoint_Music = Sound(audio, "FinishPoint_Music", 5.0);
    c->FailedAudio = Sound(audio, "FailedAudio", 2.0);

    // The collector as a scene would leave it: far too big and away from the car, with its confetti.
    engine::SceneObject* collector = e.CreateObject("Cashcollectorstunts");
    collector->GetTransform().SetPosition({0.0f, 1.0f, -30.0f});
    collector->Add<engine::BoxCollider>(Vec3(12.0f, 6.0f, 12.0f))->SetTrigger(true);
    collector->Add<Cashcollectorstunts>()->confetti = e.CreateObject("confetti", collector);
  }

  // The loaders sit on the same object as the manager; the leaving test fetches the interstitial
  // loader from the manager's owner. The overlay is hidden once it is wired.
  static void BuildAds() {
    engine::SceneObject* root = engine::Eng().CreateObject("AdsManager");
    auto* m = root->Add<AdsManager>();
    root->Add<InterstitialAdLoader>();
    root->Add<BannerAdLoader>();
    root->Add<CustomBannerAdLoader>();
    root->Add<RewardedAdLoader>();
    root->Add<AppOpenAdManager>();
    m->adsType = AdsType::TestAds;
    engine::SceneObject* overlay = engine::Eng().CreateObject("adLoadingBG", root);
    engine::Eng().CreateObject("adLoadingText", overlay)->Add<engine::Text>();
    overlay->Add<adLoadingCanvas>();
    overlay->Hide();
    m->adLoadingBG = overlay;
  }

  // The preferences are written before the scene is loaded because the mode picks its car and
  // course from them. The six frames afterwards let the scene start up and the car settle. Other
  // preferences a test has set stay as they are.
  void Play(int stored, int unlocked = 0, int car = 0) {
    engine::Prefs().Set(keys::PlayerVehicleID, car);
    engine::Prefs().Set(keys::CurrentSelectedStuntEvent, stored);
    engine::Prefs().Set(keys::TotalUnlockedEvents_Stunts, unlocked);
    e_->LoadScene("StuntsFixture");
    Run(0.1);
  }
  double Now() { return e_->GetTime().GameTime(); }
  void Run(double seconds) {
    // The small allowance absorbs the rounding of summed frame times: 0.1 s is six frames, and a
    // sum that falls a hair short of 0.1 must not cause a seventh.
    const double end = Now() + seconds - 1e-9;
    while (Now() < end) e_->Frame(kFrame);
  }
  void Frames(int n, double frame = kFrame) {
    for (int i = 0; i < n; ++i) e_->Frame(frame);
  }
  // Runs frames until `done` holds after one; the game time then, or -1 after `limit` seconds.
  double RunUntil(const std::function<bool()>& done, double limit = 10.0, double frame = kFrame) {
    const double end = Now() + limit;
    while (Now() < end) {
      // A frame is played before the condition is tested, so a condition that already holds is
      // still reported one frame later. The -1 for a timeout is below any game time, so callers
      // can assert that the result is above 0.
      e_->Frame(frame);
      if (done()) return Now();
    }
    return -1.0;
  }
  // C, Watch, Car and Course all go through objects of the loaded scene, so they may only be used
  // after Play.
  StuntsMissionManager& C() { return *StuntsMissionManager::instance; }
  TimeManager& Watch() { return *TimeManager::instance; }
  engine::CarController& Car() { return *C().car_Controller; }
  engine::SceneObject* Course() { return C().RunningCourse(); }
  engine::SceneObject* InCourse(const std::string& path) { return Course()->FindChild(path); }
  // Puts the car at rest at a point of the running course.
  void PutCar(Vec3 at) {
    // The three frames after the move give the physics time to report the volumes the car now
    // stands in, so a test can check the effects straight away. Those frames also count on a
    // running stopwatch.
    Car().Teleport(Course()->GetTransform().Position() + at, engine::Identity());
    Run(0.05);
  }
  void Finish() { PutCar({0.0f, 0.05f, kFinishZ}); }
  bool Shown(const engine::Ref<engine::SceneObject>& o) { return o && o->ActiveInHierarchy(); }
  bool Shown(engine::SceneObject* o) { return o && o->ActiveInHierarchy(); }
  bool Playing(const engine::Ref<engine::AudioSource>& s) { return s && s->IsPlaying(); }
  // The next-course button is switched on (it shows with the completion panel).
  bool NextOffered() { return C().NextBtn->Owner()->ActiveSelf(); }

  std::filesystem::path dir_;
  std::unique_ptr<engine::Engine> e_;
};

// --- the course and the car -------------------------------------------------------------------

TEST_F(StuntsTest, RunsACopyOfTheStoredCourseWithTheCarTunedForStunts) {
  Play(2);
  ASSERT_NE(Course(), nullptr);
  EXPECT_EQ(Course()->Name(), "Course_2");
  EXPECT_EQ(e_->FindAll("Course_2").size(), 1u);
  EXPECT_EQ(e_->Find("Course_1"), nullptr);
  EXPECT_EQ(ParkourMission::instance->Owner(), Course());
  EXPECT_EQ(C().Cash_Reward_Txt->text, "700");
  EXPECT_EQ(C().Diamond_Reward_Txt->text, "4");
  EXPECT_FALSE(Shown(C().PlayerControls));
  EXPECT_TRUE(NextOffered());

  ASSERT_TRUE(C().currentPlayer);
  EXPECT_EQ(C().currentPlayer->Name(), "PlayerCar");
  EXPECT_NEAR(C().currentPlayer->GetTransform().Position().z, 0.0f, 0.1f);
  // The car's content decides its top speed and brake type, so these are compared with its record;
  // the torque and idle figures are the same fixed ones for stunts whatever the car.
  const VehicleData& record = *C().currentPlayer->GetInChildren<VehicleDataManager>(true)->data;
  const engine::CarSetup& s = Car().Setup();
  EXPECT_EQ(s.drivenWheels, engine::DrivenWheels::All);
  EXPECT_EQ(s.engineTorque, 1000.0f);
  EXPECT_EQ(s.engineTorqueRpm, 4500.0f);
  EXPECT_EQ(s.idleRpm, 2000.0f);
  EXPECT_EQ(s.topSpeedKmh, static_cast<float>(record.TopSpeed));
  // The record holds a single brake type, so at most one of the three aids may be on.
  EXPECT_EQ(s.antiLockBrakes, record.Breakes == Breaking::ABS);
  EXPECT_EQ(s.tractionControl, record.Breakes == Breaking::TCS);
  EXPECT_EQ(s.stabilityControl, record.Breakes == Breaking::ESP);

  C().StartVehicleEngine();
  EXPECT_TRUE(Shown(C().PlayerControls));
  EXPECT_FALSE(Shown(C().EngineStart_Btn->Owner()));
  C().ApplyNOS();
  EXPECT_TRUE(Shown(C().speedParticles));
}

TEST_F(StuntsTest, CourseOutsideTheListPlaysTheNearestAndItsKeysAreThePlayedOnes) {
  // Too high plays the last course, 7, and negative plays course 0; 8 is the first number past the
  // end. The played course is also passed as the unlocked count, so that its finish opens one
  // more.
  for (auto [stored, played] : {std::pair{99, 7}, std::pair{-3, 0}, std::pair{8, 7}}) {
    SCOPED_TRACE(stored);
    // All three rounds share one log and one set of preferences. Without the clearing, an error
    // line of an earlier round could pass for this one.
    engine::log::ClearCaptured();
    Play(stored, played);
    EXPECT_EQ(C().CurrentMission(), played);
    EXPECT_EQ(Course()->Name(), "Course_" + std::to_string(played));
    EXPECT_TRUE(LoggedError("stored course " + std::to_string(stored) + " is not one of the 8 courses; playing course " +
                            std::to_string(played)));
    EXPECT_EQ(NextOffered(), played < kCourses - 1);
    Finish();
    // The stopwatch was never started in this test, so the time is zero and earns three stars.
    EXPECT_EQ(engine::Prefs().Get(keys::StuntsLevelKey(played)), "00:00");
    EXPECT_EQ(engine::Prefs().Get(keys::StarsLevelKey(played)), 3);
    EXPECT_EQ(engine::Prefs().Get(keys::TotalUnlockedEvents_Stunts), played + 1);
    EXPECT_FALSE(engine::Prefs().Has(keys::StuntsLevelKey(stored)));
    C().Next();
    // Called directly, even after course 7 where the button is off. It then stores 8, the very
    // number the third round starts from.
    EXPECT_EQ(engine::Prefs().Get(keys::CurrentSelectedStuntEvent), played + 1);
  }
}

// The collector sits on the car, exactly the body's box: the pickup and the fail volume just
// beside the start, well inside the scene's oversized box, are left alone.
// A stored car outside the catalogue drives car 0, stored, with one error line.
TEST_F(StuntsTest, ACarOutsideTheCatalogueDrivesCarZero) {
  Play(0, 0, 99);
  ASSERT_TRUE(C().currentPlayer);
  EXPECT_EQ(engine::Prefs().Get(keys::PlayerVehicleID), 0);
  EXPECT_NE(C().car_Controller.Get(), nullptr);
  EXPECT_TRUE(LoggedError("the stored car id PlayerVehicleID 99 is not one of the"));
}

TEST_F(StuntsTest, CollectorIsFittedToTheCarsBodySoVolumesFireOnlyForTheCar) {
  Play(0);
  auto* collector = e_->FindComponent<Cashcollectorstunts>();
  ASSERT_NE(collector, nullptr);
  engine::SceneObject* holder = collector->Owner();
  EXPECT_TRUE(holder->IsDescendantOf(C().currentPlayer.Get()));
  EXPECT_TRUE(holder->CompareTag("Player"));
  // The collector has been moved to be a child of the object that carries the body's box, so the
  // two boxes can be compared in world space.
  engine::BoxCollider* body = holder->Parent()->Get<engine::BoxCollider>();
  ASSERT_NE(body, nullptr);
  auto* box = holder->Get<engine::BoxCollider>();
  EXPECT_TRUE(box->IsTrigger());
  EXPECT_TRUE(engine::Approximately(box->WorldBounds().center, body->WorldBounds().center));
  EXPECT_TRUE(engine::Approximately(box->WorldBounds().extents, body->WorldBounds().extents));
  EXPECT_TRUE(collector->confetti->IsDescendantOf(C().currentPlayer.Get()));
  EXPECT_FALSE(Shown(collector->confetti));

  // A full second beside the pickup and the fail volume: a collector left at 12 m would have paid
  // or failed the run by now.
  Run(1.0);
  EXPECT_TRUE(Shown(InCourse("Cash_1")));
  EXPECT_EQ(engine::Prefs().Get(keys::TotalCash), 0);
  EXPECT_FALSE(Shown(C().MissionFailedScreen));
  EXPECT_FALSE(LoggedError("collector"));
}

// --- the stopwatch ----------------------------------------------------------------------------

TEST_F(StuntsTest, StopwatchCountsNineTenthsASecondFromTheStartAndOnlyAPauseHoldsIt) {
  Play(0);
  // Frames of 0.1 s make nine frames one counted second, which keeps the sums below in whole
  // frames.
  auto frames = [&](int n) { Frames(n, 0.1); };
  frames(20);
  EXPECT_EQ(Watch().secondTxt->text, "00") << "still until the engine start";
  EXPECT_EQ(Watch().milliCount, 0.0f);

  ASSERT_TRUE(Watch().CallHandler("startTimer").ok);
  frames(8);
  EXPECT_EQ(Watch().secondTxt->text, "00");
  frames(1);
  EXPECT_EQ(Watch().secondTxt->text, "01") << "the ninth counted frame";
  EXPECT_EQ(Watch().minuteTxt->text, "00");
  // Nine frames are already counted, so 530 more make 539, one short of the 540 (60 x 9) that
  // complete a minute.
  frames(540 - 9 - 1);
  EXPECT_EQ(Watch().secondTxt->text, "59");
  frames(1);
  EXPECT_EQ(Watch().minuteTxt->text, "01");
  EXPECT_EQ(Watch().secondTxt->text, "00") << "the 540th counted frame";

  C().Pause();
  EXPECT_TRUE(Shown(C().PauseScreen));
  EXPECT_FALSE(Shown(C().PlayerControls));
  // Five seconds of frames would be five counts if the pause did not hold the watch.
  frames(50);
  EXPECT_EQ(Watch().secondTxt->text, "00");
  EXPECT_EQ(Watch().secondCount, 0);
  C().Resume();
  EXPECT_FALSE(Shown(C().PauseScreen));
  // The pause came exactly on a full count with nothing left over, so the next count needs the
  // full nine frames.
  frames(9);
  EXPECT_EQ(Watch().secondTxt->text, "01");

  PutCar({6.0f, 0.5f, 0.0f});  // into the fail volume
  ASSERT_TRUE(Shown(C().MissionFailedScreen));
  // Read after PutCar, whose three short frames have already added 0.05 s. The 18 frames below add
  // 1.8 s, which makes exactly two counts and leaves that 0.05 s over.
  const int before = Watch().secondCount;
  frames(18);
  EXPECT_EQ(Watch().secondCount, before + 2) << "a fail does not stop the watch";
}

// At 1/60 s frames nine tenths are 54 frames: the second counts on the 54th, not a frame late.
TEST_F(StuntsTest, StopwatchSecondLastsNineTenthsAtSixtyFramesASecond) {
  Play(0);
  Watch().startTimer();
  Frames(53);
  EXPECT_EQ(Watch().secondTxt->text, "00");
  Frames(1);
  EXPECT_EQ(Watch().secondTxt->text, "01");
  // 486 more frames make 540 in all, or 9.0 s, which is ten counts. Any error carried from one
  // count to the next would show here.
  Frames(54 * 9);
  EXPECT_EQ(Watch().secondTxt->text, "10");
}

TEST(TimeManagerTest, CountsShowTwoDigitsAtLeast) {
  EXPECT_EQ(TimeManager::TwoDigits(0), "00");
  EXPECT_EQ(TimeManager::TwoDigits(9), "09");
  EXPECT_EQ(TimeManager::TwoDigits(10), "10");
  // Two digits are a minimum and not a limit: a longer count is written in full.
  EXPECT_EQ(TimeManager::TwoDigits(123), "123");
}

// --- the finish -------------------------------------------------------------------------------

struct FinishCase {
  int course, unlockedBefore, unlockedAfter;
  int minutes, seconds;
  const char* stored;
  int stars;
};

class StuntsFinish : public StuntsTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(StuntsFinish, PaysStoresTimeAndStarsOfThisRunAndUnlocksFromTheHighestOpenCourse) {
  const FinishCase f = GetParam();
  engine::Prefs().Set(keys::TotalCash, 1000);
  // A better time and full stars are stored beforehand, so the slower cases prove that a finish
  // overwrites the record with this run instead of keeping the best.
  engine::Prefs().Set(keys::StuntsLevelKey(f.course), std::string("00:40"));
  engine::Prefs().Set(keys::StarsLevelKey(f.course), 3);
  Play(f.course, f.unlockedBefore);
  C().StartVehicleEngine();
  Watch().startTimer();
  Run(0.5);
  // The counts are set by hand to avoid playing whole minutes. Only about 0.57 s has run on the
  // watch by the time the car is in the finish, less than one count, so the values stay as set.
  Watch().minuteCount = f.minutes;
  Watch().secondCount = f.seconds;
  Frames(1);

  Finish();
  EXPECT_FALSE(Watch().StartTimer);
  EXPECT_FALSE(Shown(Watch().TimerUI));
  EXPECT_FALSE(Shown(C().PlayerControls));
  EXPECT_TRUE(Playing(C().FinishPoint_Horn));
  EXPECT_EQ(engine::Prefs().Get(keys::TotalCash), 1000 + CashOf(f.course));
  EXPECT_EQ(engine::Prefs().Get(keys::TotalDiamond), DiamondsOf(f.course));
  EXPECT_EQ(C().Cash_Reward_Txt->text, std::to_string(CashOf(f.course)));
  EXPECT_EQ(engine::Prefs().Get(keys::StuntsLevelKey(f.course)), f.stored);
  EXPECT_EQ(engine::Prefs().Get(keys::StarsLevelKey(f.course)), f.stars);
  // The count rises only when the finished course is the highest open one: course 3 with 3 open
  // gives 4, while course 1 with 4 open leaves 4. Course 7 gives 8, although there is no course 8.
  EXPECT_EQ(engine::Prefs().Get(keys::TotalUnlockedEvents_Stunts), f.unlockedAfter);
  EXPECT_EQ(Watch().starFx->ea, f.stars);
  EXPECT_EQ(NextOffered(), f.course < kCourses - 1);
}

// The times cover three stars below one minute, two from there up to 01:30 and one from two
// minutes on. Test names come from the course number alone and have to be unique, so a second row
// for the same course needs another naming.
INSTANTIATE_TEST_SUITE_P(Courses, StuntsFinish,
                         ::testing::Values(FinishCase{0, 0, 1, 0, 59, "00:59", 3},   // first finish
                                           FinishCase{1, 4, 4, 1, 6, "01:06", 2},    // an earlier course again
                                           FinishCase{3, 3, 4, 1, 30, "01:30", 2},   // slower than the stored 00:40
                                           FinishCase{5, 5, 6, 2, 0, "02:00", 1},    // the highest open one
                                           FinishCase{7, 7, 8, 12, 5, "12:05", 1}),  // the last: no next
                         [](const auto& param) { return "Course" + std::to_string(param.param.course); });

TEST_F(StuntsTest, FinishFiresOnceStopsTheCarThenShowsThePanelAndRevealsTheStars) {
  Play(0);
  C().StartVehicleEngine();
  Watch().startTimer();
  Run(0.2);
  // Six metres before the line at 10 m/s, so the car drives in by itself and is still moving when
  // the finish fires. Put down at rest, it could not show the rolling on.
  Car().Teleport(Course()->GetTransform().Position() + Vec3(0.0f, 0.05f, kFinishZ - 6.0f), engine::Identity());
  Car().Body()->SetVelocity({0.0f, 0.0f, 10.0f});
  const double finish = RunUntil([&] { return !Watch().StartTimer; });
  ASSERT_GT(finish, 0.0);
  const int cash = engine::Prefs().Get(keys::TotalCash);
  EXPECT_EQ(cash, CashOf(0));

  auto* body = Car().Body();
  // Stops one frame short of 0.2 s after the finish, and the two frames below step past it, so the
  // stop is pinned to that moment from both sides.
  Run(0.2 - kFrame - (Now() - finish));
  EXPECT_FALSE(body->IsKinematic()) << "the car rolls on for 0.2 s";
  Run(2 * kFrame);
  EXPECT_TRUE(body->IsKinematic());
  EXPECT_EQ(body->Velocity().z, 0.0f);
  EXPECT_FALSE(Shown(C().MissionCompleteScreen));
  EXPECT_TRUE(Playing(C().GameplayMusic));

  const double panel = RunUntil([&] { return Shown(C().MissionCompleteScreen); });
  // The finish is only seen at the end of the frame in which it fires, hence a tolerance of one
  // and a half frames.
  EXPECT_NEAR(panel - finish, 2.0, 1.5 * kFrame);
  EXPECT_TRUE(Shown(C().VictoryEffects));
  EXPECT_TRUE(Playing(C().FinishPoint_Music));
  EXPECT_FALSE(Playing(C().GameplayMusic));

  // ea 3 stars here (under a minute), 0.5 s apart, the reveal ending one interval after the last.
  starFxController& reveal = *Watch().starFx;
  EXPECT_EQ(reveal.ea, 3);
  for (int i = 0; i < 3; ++i) {
    const double shown = RunUntil([&] { return Shown(reveal.starFX[static_cast<size_t>(i)]); });
    EXPECT_NEAR(shown - panel, 0.5 * (i + 1), 1e-6) << "star " << i;
  }
  const double end = RunUntil([&] { return reveal.isEnd; });
  EXPECT_NEAR(end - panel, 2.0, 1e-6);

  // Off after firing: driving through the line again pays nothing more.
  body->SetKinematic(false);
  PutCar({0.0f, 0.05f, kFinishZ - 10.0f});
  Finish();
  // Longer than the 2 s delay of the panel, so a second payment that came late would be caught
  // too.
  Run(2.5);
  EXPECT_EQ(engine::Prefs().Get(keys::TotalCash), cash);
  EXPECT_FALSE(InCourse("FinishLine")->Get<engine::BoxCollider>()->Enabled());
}

// On frames of any length that divides the interval, each step of the reveal comes on the frame
// the interval is reached, not one later.
TEST_F(StuntsTest, StarRevealOfTwoStarsHalfASecondApartAfreshEachTimeThePanelShows) {
  Play(0);
  starFxController& reveal = *Watch().starFx;
  reveal.ea = 2;
  // Half a second is 30, 5 and 25 frames of these lengths, always a whole number, so the expected
  // times can be exact.
  for (double frame : {kFrame, 0.1, 0.02}) {
    SCOPED_TRACE(frame);
    // The reveal starts whenever the panel becomes visible, so hiding and showing it restarts it.
    // From the second round on, this also proves that the stars of the round before are hidden
    // again.
    C().MissionCompleteScreen->Hide();
    C().MissionCompleteScreen->Show();
    EXPECT_EQ(starFxController::myStarFxController.Get(), &reveal);
    EXPECT_FALSE(Shown(reveal.starFX[0]));
    EXPECT_FALSE(reveal.isEnd);
    const double panel = Now();
    const double first = RunUntil([&] { return Shown(reveal.starFX[0]); }, 5.0, frame);
    EXPECT_NEAR(first - panel, 0.5, 1e-6);
    const double second = RunUntil([&] { return Shown(reveal.starFX[1]); }, 5.0, frame);
    EXPECT_NEAR(second - panel, 1.0, 1e-6);
    const double end = RunUntil([&] { return reveal.isEnd; }, 5.0, frame);
    // With two stars the end comes at (2 + 1) x 0.5 s, one interval after the last star; the third
    // star must stay hidden.
    EXPECT_NEAR(end - panel, 1.5, 1e-6);
    EXPECT_FALSE(Shown(reveal.starFX[2]));
    EXPECT_EQ(reveal.currentEa, 0);
  }
}

// --- the fail volume --------------------------------------------------------------------------

TEST_F(StuntsTest, FailShowsItsPanelStopsTheCarAndPaysAndStoresNothing) {
  engine::Prefs().Set(keys::TotalCash, 1000);
  Play(3, 3);
  C().StartVehicleEngine();
  Watch().startTimer();
  Run(0.5);
  PutCar({6.0f, 0.5f, 0.0f});
  EXPECT_TRUE(Shown(C().MissionFailedScreen));
  EXPECT_FALSE(Shown(C().PlayerControls));
  EXPECT_TRUE(Car().Body()->IsKinematic());
  EXPECT_TRUE(Playing(C().FailedAudio));
  EXPECT_FALSE(InCourse("FailVolume")->Get<engine::MeshCollider>()->Enabled());
  // Past the 2 s after which a finish would show its panel, so a completion that was wrongly
  // started would be seen.
  Run(3.0);
  EXPECT_FALSE(Shown(C().MissionCompleteScreen));
  EXPECT_EQ(engine::Prefs().Get(keys::TotalCash), 1000);
  EXPECT_EQ(engine::Prefs().Get(keys::TotalDiamond), 0);
  EXPECT_EQ(engine::Prefs().Get(keys::TotalUnlockedEvents_Stunts), 3);
  EXPECT_FALSE(engine::Prefs().Has(keys::StuntsLevelKey(3)));
  EXPECT_FALSE(engine::Prefs().Has(keys::StarsLevelKey(3)));
}

// --- checkpoints ------------------------------------------------------------------------------

TEST_F(StuntsTest, ReadoutShowsTheWayToTheFinishAndAPassedCheckpointHidesItsMarker) {
  Play(0);
  engine::Text& readout = *e_->Find("distance")->Get<engine::Text>();
  EXPECT_EQ(readout.text, "Distance = 125M");
  engine::SceneObject* checkpoint = InCourse("CheckPoint_0");
  PutCar({0.0f, 0.05f, 40.0f});
  EXPECT_FALSE(Shown(checkpoint->FindChild("Checkpoint_Visual")));
  EXPECT_FALSE(checkpoint->Get<engine::BoxCollider>()->Enabled());
  EXPECT_TRUE(checkpoint->Get<engine::AudioSource>()->IsPlaying());
  EXPECT_TRUE(Shown(InCourse("CheckPoint_1/Checkpoint_Visual")));
  // The car stands at z = 40, so 85.5 m remain.
  EXPECT_EQ(readout.text, "Distance = 85M");
  PutCar({0.0f, 0.05f, 100.0f});
  EXPECT_EQ(readout.text, "Distance = 25M") << "the readout keeps updating";
}

TEST_F(StuntsTest, ACheckpointWiredElsewhereIsPointedAtTheFinishLine) {
  // Set before Play because the checkpoints are wired while the course is being built.
  misaimCheckpoint = true;
  Play(0);
  EXPECT_TRUE(LoggedError("CheckPoint_1 measured to CheckPoint_1, not to the finish line FinishLine"));
  // Covers both checkpoints: the one that was aimed wrongly and the one that was left without a
  // destination.
  for (auto* checkpoint : Course()->GetAllInChildren<CheckPoint_Stunts>())
    EXPECT_EQ(checkpoint->DestinationTrigger.Get(), InCourse("FinishLine"));
  PutCar({0.0f, 0.05f, 60.0f});
  EXPECT_EQ(e_->Find("distance")->Get<engine::Text>()->text, "Distance = 65M");
}

// --- pickups ----------------------------------------------------------------------------------

TEST_F(StuntsTest, PickupPaysFiftyOncePerEntryThenGoesAndTheConfettiShowsForThreeSeconds) {
  Play(0);
  auto* collector = e_->FindComponent<Cashcollectorstunts>();
  engine::SceneObject* pickup = InCourse("Cash_0");
  // Taken before PutCar, which itself plays three frames. The confetti is then checked 2.9 s and
  // 3.1 s after this moment, on either side of its three seconds.
  const double entered = Now();
  PutCar({0.0f, 0.05f, 20.0f});  // body and collector meet the pickup in the same step
  EXPECT_EQ(engine::Prefs().Get(keys::TotalCash), 50);
  EXPECT_FALSE(Shown(pickup));
  EXPECT_TRUE(Shown(collector->confetti));
  Run(2.9 - (Now() - entered));
  EXPECT_TRUE(Shown(collector->confetti));
  Run(0.2);
  EXPECT_FALSE(Shown(collector->confetti));

  // The collector itself pays on every entry: the same pickup back on the road pays again.
  PutCar({0.0f, 0.05f, 10.0f});
  pickup->Show();
  PutCar({0.0f, 0.05f, 20.0f});
  EXPECT_EQ(engine::Prefs().Get(keys::TotalCash), 100);
  EXPECT_FALSE(Shown(pickup));
}

// --- leaving ----------------------------------------------------------------------------------

struct LeaveCase {
  const char* handler;
  const char* scene;
  int selectedAfter;  // stored course after leaving course 2
};

class StuntsLeave : public StuntsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(StuntsLeave, GoesThroughTheLoadingPanelAfterAnInterstitialAndLeavesAudioUnpaused) {
  const LeaveCase l = GetParam();
  withAds = true;
  Play(2, 2);
  // The ad is loaded over several frames, so the test waits until one is ready before leaving. A
  // timeout returns -1 and fails the assertion here instead of further down.
  ASSERT_GT(RunUntil([] { return AdsManager::instance && AdsManager::instance->AdsLoaded() &&
                                 AdsManager::instance->Owner()->Get<InterstitialAdLoader>()->interstitial_lf; }),
            0.0);
  Finish();
  // Just past the 2 s delay of the panel and still within the 3 s of the horn, so both the horn
  // and the finish music have to be silenced by leaving.
  Run(2.1);
  ASSERT_TRUE(Shown(C().MissionCompleteScreen));
  // Makes sure the music is silent, so that finding it playing below proves that leaving started
  // it again.
  C().GameplayMusic->Stop();

  ASSERT_TRUE(C().CallHandler(l.handler).ok);
  EXPECT_TRUE(AdsManager::instance->interstitialBool) << "an interstitial was requested";
  EXPECT_FALSE(e_->GetService<engine::AudioListenerState>().Paused());
  EXPECT_FALSE(Shown(C().VictoryEffects));
  EXPECT_FALSE(Playing(C().FinishPoint_Horn));
  EXPECT_FALSE(Playing(C().FinishPoint_Music));
  EXPECT_TRUE(Playing(C().GameplayMusic));
  EXPECT_EQ(LoadingManager::instance->SceneName, l.scene);
  EXPECT_TRUE(Shown(LoadingManager::instance->LoadingPanel));
  // Only Next moves the stored course, from 2 to 3; Restart and Home leave it at 2.
  EXPECT_EQ(engine::Prefs().Get(keys::CurrentSelectedStuntEvent), l.selectedAfter);
}

// The handler names double as test names, so each handler can appear in only one row.
INSTANTIATE_TEST_SUITE_P(Buttons, StuntsLeave,
                         ::testing::Values(LeaveCase{"Next", kStuntsScene, 3}, LeaveCase{"Restart", kStuntsScene, 2},
                                           LeaveCase{"Home", kMainMenuScene, 2}),
                         [](const auto& param) { return std::string(param.param.handler); });

}  // namespace
}  // namespace backlot
