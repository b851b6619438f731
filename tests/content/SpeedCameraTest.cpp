// The city's speed cameras: the file's cameras and their roads, the built cameras and their signs,
// and what an entry does at, below and far below the required speed, through the success
// sequence's real-time waits and the failure banner's steps, on the real city scene.
#include "app/Game.h"
#include "content/CityLayout.h"
#include "content/CitySpeedCameras.h"
#include "modes/Gameplay_Handler.h"
#include "modes/RestartTrigger.h"
#include "modes/SpeedCameraTrigger.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/storage/Prefs.h"
#include "platform/tween/KeyedAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/WorldText.h"
#include "platform/vehicle/LaneDriver.h"
#include "platform/vehicle/RoadGraph.h"
#include "platform/vehicle/VehicleCamera.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "shell/PrefKeys.h"
#include "tests/support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace backlot::content {
namespace {

using engine::SceneObject;
using engine::Vec3;

const CityLayout& Shipped() {
  static const CityLayout layout = [] {
    std::string error;
    auto l = ParseCityLayout(ShippedCityJson(), &error);
    EXPECT_TRUE(l) << error;
    return l ? *l : CityLayout{};
  }();
  return layout;
}

Vec3 Ahead(float yaw) { return {std::sin(yaw * engine::Deg2Rad), 0.0f, std::cos(yaw * engine::Deg2Rad)}; }
float Ground(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The street line a camera stands on, running its way: an avenue or a side of the ring road.
std::optional<StreetLine> LineUnder(const CityLayout& l, const CitySpeedCamera& cam) {
  const Vec3 ahead = Ahead(cam.yaw);
  const bool alongZ = std::abs(ahead.z) > 0.999f, alongX = std::abs(ahead.x) > 0.999f;
  if (!alongZ && !alongX) return std::nullopt;
  for (const StreetLine& s : alongZ ? StreetLinesX(l) : StreetLinesZ(l))
    if (std::abs((alongZ ? cam.position.x : cam.position.z) - s.at) <= 0.5f * s.width) return s;
  return std::nullopt;
}

TEST(SpeedCameraFile, EightCamerasOnAvenuesAndTheRingEachOnItsLaneWithItsRoadAhead) {
  const CityLayout& l = Shipped();
  struct Want {
    int kmh, reward;
  } want[] = {{35, 150}, {40, 200}, {80, 500}, {100, 700}, {120, 900}, {140, 1200}, {160, 1500}, {180, 2000}};
  ASSERT_EQ(l.speedCameras.size(), std::size(want));
  const engine::RoadGraph roads = BuildCityRoads(l);
  int onRing = 0;
  for (size_t i = 0; i < l.speedCameras.size(); ++i) {
    SCOPED_TRACE(fmt::format("speed camera {}", i));
    const CitySpeedCamera& cam = l.speedCameras[i];
    EXPECT_EQ(cam.requiredKmh, want[i].kmh);
    EXPECT_EQ(cam.reward, want[i].reward);
    const std::optional<StreetLine> line = LineUnder(l, cam);
    ASSERT_TRUE(line) << "along a street line";
    EXPECT_TRUE(line->kind == engine::RoadKind::Avenue || line->kind == engine::RoadKind::Ring);
    onRing += line->kind == engine::RoadKind::Ring;
    // On the driving line of the lane its way, as the cars keep to it.
    const engine::RoadGraph::LanePlace lane = roads.NearestLane(cam.position, Ahead(cam.yaw));
    EXPECT_LT(lane.distance, 0.05f);
    EXPECT_GT(glm::dot(lane.direction, Ahead(cam.yaw)), 0.999f);
    // The same line from the run-up to the end of the straight.
    for (float along = -kSpeedCamRunUp; along <= kSpeedCamRunOn; along += 10.0f) {
      const Vec3 p = cam.position + Ahead(cam.yaw) * along;
      EXPECT_GT(RoadHalfWidthAt(l, p), 0.0f) << along;
    }
    for (size_t k = 0; k < i; ++k) EXPECT_GE(Ground(cam.position, l.speedCameras[k].position), kSpeedCamSpacing) << k;
  }
  EXPECT_GE(onRing, 2);
  EXPECT_LE(onRing, 6);
}

TEST(SpeedCameraFile, RefusedCamerasNameTheirEntryAndMember) {
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {R"([-82.25, 0, -300], "yaw": 0)", R"([-82.25, 0, -300], "yaw": 90)",
       "city.json: speed camera 0: member 'position' leaves the road"},
      {R"([-87.75, 0, 300])", R"([-82.25, 0, -220])", "city.json: speed camera 1: member 'position' is closer than 100 m to speed camera 0"},
      {R"("requiredKmh": 35)", R"("requiredKmh": 0)", "city.json: speed camera 0: member 'requiredKmh'"},
      {R"("reward": 150})", R"("reward": 150, "bonus": 1})", "city.json: speed camera 0: member 'bonus' is not a known member"},
      {R"("speedCameras")", R"("speedCamera")", "city.json: member 'speedCamera' is not a known member"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string text(ShippedCityJson());
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string_view(c.from).size(), c.to);
    std::string error;
    EXPECT_FALSE(ParseCityLayout(text, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// --- the scene -----------------------------------------------------------------------------------------

class SpeedCameraCity : public ::testing::Test {
 protected:
  engine::Engine& Start(int chase = 0) {
    game_.reset();
    GameOptions o;
    o.headless = true;
    o.dataDir = dir_.Path().string();
    o.startScene = "Gameplay_City";
    game_ = std::make_unique<Game>(o);
    std::string error;
    EXPECT_TRUE(game_->Setup(&error)) << error;
    engine::Prefs().Set(keys::PoliceChaseGameplay, chase);
    game_->Boot();
    Run(0.2);
    c_ = Gameplay_Handler::instance.Get();
    return game_->GetEngine();
  }
  void TearDown() override { game_.reset(); }
  void Run(double seconds, double frame = 1.0 / 60.0) {
    for (int i = 0; i < static_cast<int>(seconds / frame + 0.5); ++i) game_->Frame(frame);
  }
  engine::Engine& E() { return game_->GetEngine(); }
  // As playtests name objects: each name of the path an ancestor of the next.
  SceneObject* Find(const std::string& path) {
    size_t start = 0, slash = path.find('/');
    SceneObject* o = E().Find(path.substr(0, slash));
    while (o && slash != std::string::npos) {
      start = slash + 1;
      slash = path.find('/', start);
      o = Below(*o, path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    }
    return o;
  }
  static SceneObject* Below(const SceneObject& o, const std::string& name) {
    for (size_t i = 0; i < o.ChildCount(); ++i) {
      SceneObject* c = o.Child(i);
      if (c->Name() == name) return c;
      if (SceneObject* deeper = Below(*c, name)) return deeper;
    }
    return nullptr;
  }
  bool Shown(const std::string& path) {
    SceneObject* o = Find(path);
    return o && o->ActiveInHierarchy();
  }
  std::string TextOf(const std::string& path) {
    SceneObject* o = Find(path);
    auto* t = o ? o->Get<engine::Text>() : nullptr;
    return t ? t->text : "<none>";
  }
  int Cash() { return engine::Prefs().Get(keys::TotalCash); }
  SpeedCameraTrigger* Trigger(int camera) {
    SceneObject* o = Find(fmt::format("SpeedCamera_{}/SpeedCameraTrigger", camera));
    return o ? o->Get<SpeedCameraTrigger>() : nullptr;
  }
  engine::Collider* PlayerCollider() {
    for (engine::Collider* col : c_->currentPlayer->GetAllInChildren<engine::Collider>(true))
      if (col->Owner()->CompareTag("Player")) return col;
    return nullptr;
  }
  // The player's car enters (and leaves) the camera's volume with the dashboard showing `kmh`.
  void Enter(int camera, int kmh) {
    engine::VehicleDashboard* dash = engine::VehicleDashboard::instance.Get();
    ASSERT_TRUE(dash && dash->speedLabel);
    dash->speedLabel->text = std::to_string(kmh);
    ASSERT_EQ(engine::DashboardSpeed(), kmh);
    SpeedCameraTrigger* t = Trigger(camera);
    engine::Collider* car = PlayerCollider();
    ASSERT_TRUE(t && car);
    t->OnTriggerEnter(*car);
    t->OnTriggerLeave(*car);
  }
  static std::vector<std::string> Errors() { return testsupport::ErrorLines({"interstitial_hf ads", "Here"}); }

  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_speedcams"};
  std::unique_ptr<Game> game_;
  Gameplay_Handler* c_ = nullptr;
};

TEST_F(SpeedCameraCity, EachCameraShowsItsSignStandsOnItsLaneAndKeepsItsRoadClear) {
  engine::Engine& e = Start();
  ASSERT_NE(c_, nullptr);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  const CityLayout& l = Shipped();
  // The restart volumes' ground rectangles.
  std::vector<engine::Bounds> restarts;
  for (RestartTrigger* r : e.Find("RestartTriggers")->GetAllInChildren<RestartTrigger>(true))
    restarts.push_back(r->Owner()->Get<engine::Collider>()->WorldBounds());
  ASSERT_EQ(restarts.size(), 5u);
  const auto* traffic = e.Find("TransficSpawner")->Get<engine::RoadNetwork>();
  ASSERT_NE(traffic, nullptr) << "the traffic drives its own roads";
  const std::vector<RoadStretch> stretches = SpeedCameraStretches(l);
  for (size_t i = 0; i < l.speedCameras.size(); ++i) {
    SCOPED_TRACE(fmt::format("SpeedCamera_{}", i));
    const CitySpeedCamera& cam = l.speedCameras[i];
    SceneObject* root = e.Find(fmt::format("SpeedCamera_{}", i));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetTransform().Parent()->Name(), "SpeedCamerasParent");
    EXPECT_TRUE(root->ActiveInHierarchy());
    EXPECT_EQ(TextOf(fmt::format("SpeedCamera_{}/RewardText", i)), fmt::format("Reward: {}$", cam.reward));
    EXPECT_EQ(TextOf(fmt::format("SpeedCamera_{}/RequiredSpeedText", i)), fmt::format("{} KMPH", cam.requiredKmh));
    ASSERT_NE(Find(fmt::format("SpeedCamera_{}/Sign/RewardText", i)), nullptr);
    EXPECT_NE(Find(fmt::format("SpeedCamera_{}/Sign/RewardText", i))->Get<engine::WorldText>(), nullptr);
    EXPECT_NE(Find(fmt::format("SpeedCamera_{}/Sign/RequiredSpeedText", i))->Get<engine::WorldText>(), nullptr);
    EXPECT_NE(Find(fmt::format("SpeedCamera_{}/Pole", i)), nullptr);
    SpeedCameraTrigger* t = Trigger(static_cast<int>(i));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Parent.Get(), root);
    EXPECT_EQ(t->MaxSpeed, cam.requiredKmh);
    EXPECT_EQ(t->reward, cam.reward);
    // The origin on the lane inside the volume, which spans the lanes of its way.
    const engine::Bounds volume = t->Owner()->Get<engine::Collider>()->WorldBounds();
    EXPECT_TRUE(t->Owner()->Get<engine::Collider>()->IsTrigger());
    EXPECT_LT(Ground(root->GetTransform().Position(), cam.position), 0.01f);
    const Vec3 ahead = Ahead(cam.yaw);
    const Vec3 right(ahead.z, 0.0f, -ahead.x);
    const float half = RoadHalfWidthAt(l, cam.position);
    const Vec3 middle = cam.position - right * (0.125f * 2.0f * half);  // the driving line is an eighth of the road in
    for (float across : {0.3f, 0.5f * half, half - 0.3f}) {
      const Vec3 p = middle + right * across + Vec3(0.0f, 1.0f, 0.0f);
      EXPECT_TRUE(glm::all(glm::lessThanEqual(glm::abs(p - volume.center), volume.extents))) << across;
    }
    // The run-up: 150 m back on the lane, facing the camera.
    SceneObject* runUp = Find(fmt::format("SpeedCamera_{}/RunUp", i));
    ASSERT_NE(runUp, nullptr);
    EXPECT_NEAR(Ground(runUp->GetTransform().Position(), cam.position), kSpeedCamRunUp, 0.01f);
    EXPECT_GT(glm::dot(runUp->GetTransform().Forward(), glm::normalize(engine::Vec3(cam.position - runUp->GetTransform().Position()) * Vec3(1, 0, 1))), 0.999f);
    // No restart volume lies within 150 m ahead of it.
    for (float along = 0.0f; along <= 150.0f; along += 2.0f) {
      const Vec3 p = cam.position + ahead * along;
      for (const engine::Bounds& b : restarts)
        EXPECT_FALSE(std::abs(p.x - b.center.x) <= b.extents.x && std::abs(p.z - b.center.z) <= b.extents.z) << along;
    }
    // No traffic lane runs along its road from the run-up to the end of the straight, either way,
    // nor into one of its junctions.
    const RoadStretch& s = stretches[i];
    for (const engine::RoadLane& lane : traffic->graph.Lanes()) {
      if (lane.kind == engine::RoadKind::Pavement) continue;
      const Vec3 a = traffic->graph.Nodes()[static_cast<size_t>(lane.from)].position;
      const Vec3 b = traffic->graph.Nodes()[static_cast<size_t>(lane.to)].position;
      const Vec3 d = glm::normalize((s.to - s.from) * Vec3(1, 0, 1));
      const bool along = std::abs(glm::dot(glm::normalize((b - a) * Vec3(1, 0, 1)), d)) > 0.9f;
      for (const Vec3& p : along ? std::vector<Vec3>{a, b, 0.5f * (a + b)} : std::vector<Vec3>{a, b}) {
        const float on = glm::dot((p - s.from) * Vec3(1, 0, 1), d);
        const float off = glm::length((p - s.from) * Vec3(1, 0, 1) - d * on);
        EXPECT_FALSE(on > 0.0f && on < glm::length((s.to - s.from) * Vec3(1, 0, 1)) && off <= s.halfWidth)
            << "a traffic lane from " << a.x << "," << a.z << " to " << b.x << "," << b.z;
      }
    }
  }
  // The traffic starts off the stretches, and its roads reach as far as before.
  for (engine::LaneDriver* d : e.Find("TransficSpawner")->GetAllInChildren<engine::LaneDriver>(true)) {
    ASSERT_GE(d->Lane(), 0);
    EXPECT_LT(d->Lane(), static_cast<int>(traffic->graph.Lanes().size()));
  }
  EXPECT_GT(traffic->graph.Lanes().size(), 400u);
}

TEST_F(SpeedCameraCity, TheChaseSetupHasNoCamera) {
  Start(1);
  EXPECT_FALSE(Shown("SpeedCamerasParent"));
  EXPECT_FALSE(Shown("SpeedCamera_0"));
}

// Required 80: 40 is ignored, 41 and 79 fail (each with its own speeds on the banner, which steps
// warning -> measured -> required -> hidden), 80 passes: paid once, the camera gone, the freeze
// with the panel after the real-time waits, and the button back to driving.
TEST_F(SpeedCameraCity, AtFortyNothingBelowTheRequiredSpeedTheBannerAtItAPass) {
  Start();
  ASSERT_NE(c_, nullptr);
  ASSERT_EQ(Trigger(2)->MaxSpeed, 80);
  Find("EngineStart_Btn")->Get<engine::Button>()->onClick.Invoke();
  ASSERT_EQ(c_->PlayerCamera->ViewMode(), engine::VehicleCameraMode::Behind);
  EXPECT_EQ(TextOf("SpeedCamCurrentSpeedText"), "");  // empty until the first failure
  EXPECT_EQ(TextOf("SpeedCamRequiredSpeedText"), "");

  Enter(2, 40);
  Run(0.05);
  EXPECT_FALSE(Shown("FlashScreen"));
  EXPECT_FALSE(Shown("SpeedCamFailedAnim"));
  EXPECT_EQ(TextOf("SpeedCamCurrentSpeedText"), "");

  for (int kmh : {41, 79}) {
    SCOPED_TRACE(kmh);
    Enter(2, kmh);
    EXPECT_TRUE(Shown("FlashScreen"));
    EXPECT_TRUE(c_->FlashAudio->IsPlaying());
    EXPECT_EQ(TextOf("SpeedCamCurrentSpeedText"), fmt::format("{} KM/h", kmh));
    EXPECT_EQ(TextOf("SpeedCamRequiredSpeedText"), "80 KM/h");
    EXPECT_TRUE(Shown("SpeedCamFailedAnim"));
    EXPECT_TRUE(Shown("SpeedCamFailedAnim/WarningText"));
    EXPECT_FALSE(Shown("SpeedCamFailedAnim/CurrentSpeed"));
    Run(0.5);
    EXPECT_FALSE(Shown("FlashScreen"));  // 0.3 s of flash
    EXPECT_TRUE(Shown("SpeedCamFailedAnim/WarningText"));
    Run(0.6);  // 1.1 s
    EXPECT_FALSE(Shown("SpeedCamFailedAnim/WarningText"));
    EXPECT_TRUE(Shown("SpeedCamFailedAnim/CurrentSpeed"));
    EXPECT_FALSE(Shown("SpeedCamFailedAnim/RequiredSpeed"));
    Run(1.0);  // 2.1 s
    EXPECT_FALSE(Shown("SpeedCamFailedAnim/CurrentSpeed"));
    EXPECT_TRUE(Shown("SpeedCamFailedAnim/RequiredSpeed"));
    Run(1.0);  // 3.1 s: hidden, as it was before
    EXPECT_FALSE(Shown("SpeedCamFailedAnim"));
    EXPECT_TRUE(Find("SpeedCamFailedAnim/WarningText")->ActiveSelf());
    EXPECT_FALSE(Find("SpeedCamFailedAnim/CurrentSpeed")->ActiveSelf());
    EXPECT_FALSE(Find("SpeedCamFailedAnim/RequiredSpeed")->ActiveSelf());
    EXPECT_EQ(Cash(), 0);
    EXPECT_TRUE(Shown("SpeedCamera_2"));  // still armed
    EXPECT_TRUE(Shown("MobileControls"));
  }

  Enter(2, 80);
  EXPECT_EQ(Cash(), 500);  // paid at once, before the panel
  EXPECT_EQ(TextOf("SpeedCamRewardText"), "+500");
  EXPECT_TRUE(Shown("FlashScreen"));
  EXPECT_FALSE(Shown("SpeedCamera_2"));
  EXPECT_FALSE(Shown("MobileControls"));
  EXPECT_TRUE(c_->SpeedCamSuccess_Sfx->IsPlaying());
  EXPECT_EQ(c_->PlayerCamera->ViewMode(), engine::VehicleCameraMode::Cinematic);
  EXPECT_FLOAT_EQ(c_->CinematicCameraSystem->GetInChildren<engine::CinematicCamera>(true)->fieldOfView, 40.0f);
  Run(0.45);
  EXPECT_FLOAT_EQ(E().GetTime().TimeScale(), 1.0f);  // the car rolls on
  Run(0.1);
  EXPECT_FLOAT_EQ(E().GetTime().TimeScale(), 0.0f);
  EXPECT_FALSE(Shown("FlashScreen"));  // faded on real time
  EXPECT_FALSE(Shown("SpeedCamSuccessPanel"));
  Run(0.9);  // 1.45 s
  EXPECT_FALSE(Shown("SpeedCamSuccessPanel"));
  EXPECT_TRUE(c_->GameplayMusic->IsPlaying());
  Run(0.1);
  EXPECT_TRUE(Shown("SpeedCamSuccessPanel"));
  EXPECT_TRUE(c_->SpeedCamSuccess_Music->IsPlaying());
  EXPECT_FALSE(c_->GameplayMusic->IsPlaying());
  EXPECT_EQ(Cash(), 500);
  Run(2.0);  // frozen as long as the player likes
  EXPECT_FLOAT_EQ(E().GetTime().TimeScale(), 0.0f);
  EXPECT_EQ(Find("SpeedCamSuccessPanel")->GetTransform().LocalScale(), Vec3(1.0f));  // popped in on real time
  // The flash, too, runs on real time: shown in the freeze, it fades and goes.
  c_->FlashScreen->Owner()->Show();
  Run(0.15);
  EXPECT_LT(c_->FlashScreen->color.a, 0.6f);
  Run(0.2);
  EXPECT_FALSE(Shown("FlashScreen"));

  Find("SpeedCamSuccessPanel/SpeedCamSuccess_Continue")->Get<engine::Button>()->onClick.Invoke();
  EXPECT_FLOAT_EQ(E().GetTime().TimeScale(), 1.0f);
  EXPECT_FALSE(Shown("SpeedCamSuccessPanel"));
  EXPECT_TRUE(Shown("MobileControls"));
  EXPECT_TRUE(c_->GameplayMusic->IsPlaying());
  EXPECT_FALSE(c_->SpeedCamSuccess_Music->IsPlaying());
  EXPECT_FALSE(c_->SpeedCamSuccess_Sfx->IsPlaying());
  EXPECT_EQ(c_->PlayerCamera->ViewMode(), engine::VehicleCameraMode::Behind);

  // Gone for the rest of the drive: no second pay.
  Enter(2, 120);
  Run(1.0);
  EXPECT_EQ(Cash(), 500);
  EXPECT_FALSE(Shown("SpeedCamera_2"));
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// A restart volume reached while the car rolls on: the load goes on at normal time and the city
// comes back; the success sequence stops where it was.
TEST_F(SpeedCameraCity, ARestartVolumeInTheRollOnEndsTheSuccessSequence) {
  engine::Engine& e = Start();
  ASSERT_NE(c_, nullptr);
  Find("EngineStart_Btn")->Get<engine::Button>()->onClick.Invoke();
  const uint64_t loads = e.SceneLoadCount();
  Enter(0, 60);
  Run(0.2);
  RestartTrigger* restart = e.Find("RestartTrigger_0")->Get<RestartTrigger>();
  restart->OnTriggerEnter(*PlayerCollider());
  EXPECT_TRUE(Shown("LoadingPanel"));
  Run(1.5);
  EXPECT_FLOAT_EQ(e.GetTime().TimeScale(), 1.0f);
  EXPECT_FALSE(Shown("SpeedCamSuccessPanel"));
  EXPECT_TRUE(c_->GameplayMusic->IsPlaying());
  Run(11.0);
  EXPECT_EQ(e.SceneLoadCount(), loads + 1);
  EXPECT_EQ(e.ActiveSceneName(), "Gameplay_City");
  EXPECT_FALSE(Shown("LoadingPanel"));
  EXPECT_TRUE(Shown("SpeedCamera_0"));  // a new drive: every camera armed again
  EXPECT_EQ(Cash(), 150);
}

}  // namespace
}  // namespace backlot::content
