// The city's traffic and police on the developer scene "TrafficFixture" (a 5 x 5 grid of roads on
// flat ground, content/TrafficFixture.h), played headless through the game: the police wait for
// the chase and then catch the player's car standing or after it fled; the traffic keeps its
// lanes, speeds, gaps and right of way, is put back out of sight when stuck, overturned or left
// far behind, and never holds up a car that waits for it; and every car stays on its wheels at
// the large fixed steps of the quality presets, here and in the parking scene.
#include "app/Game.h"
#include "content/CityLayout.h"
#include "content/TrafficFixture.h"
#include "content/cars/CarContent.h"
#include "garage/VehicleDataManager.h"
#include "garage/Vehicle_Elements.h"
#include "modes/CarAudioMixer.h"
#include "modes/PlayerVehicleSttings.h"
#include "modes/PlayerVehicle_Settings.h"
#include "modes/TransficSpawner.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/render/Material.h"
#include "platform/storage/Prefs.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/LaneDriver.h"
#include "platform/vehicle/MobileControls.h"
#include "platform/vehicle/PoliceCarAI.h"
#include "platform/vehicle/RoadGraph.h"
#include "platform/vehicle/VehicleSceneManager.h"
#include "shell/PrefKeys.h"
#include "shell/SceneNames.h"
#include "tests/support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace backlot {
namespace {

using engine::CarController;
using engine::Vec3;

constexpr double kFrame = 1.0 / 60.0;

// Counts the bumps of the car it sits on into other cars.
class Bumps final : public engine::Component {
 public:
  std::vector<std::string> with;
  void OnCollisionEnter(const engine::Collision& c) override {
    if (engine::SceneObject* o = c.other.Get(); o && o->GetInParents<CarController>()) {
      with.push_back(o->Name());
    }
  }
};

float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
// m across a lane from its driving line.
float Across(const engine::RoadGraph& roads, int lane, Vec3 p) {
  const Vec3 d = roads.LaneDirection(lane);
  const Vec3 rel = p - roads.LanePoint(lane, 0.0f);
  return std::fabs(rel.x * d.z - rel.z * d.x);
}
Vec3 Pos(const CarController* c) { return c->GetTransform().Position(); }

class CityTraffic : public ::testing::Test {
 protected:
  void TearDown() override { game_.reset(); }

  engine::Engine& Start(bool chase, double step = 0.02, const std::string& scene = std::string(content::kTrafficFixtureScene),
                        int car = 0) {
    GameOptions o;
    o.headless = true;
    o.dataDir = dir_.Path().string();
    o.startScene = scene;
    game_ = std::make_unique<Game>(o);
    std::string error;
    EXPECT_TRUE(game_->Setup(&error)) << error;
    engine::Engine& e = game_->GetEngine();
    engine::Prefs().Set(keys::PoliceChaseGameplay, chase ? 1 : 0);
    engine::Prefs().Set(keys::PlayerVehicleID, car);
    e.GetService<engine::VehicleSceneManager>().links.chaseAllowed = [this] { return chaseAllowed_; };
    game_->Boot();
    e.GetTime().SetFixedStep(step);
    Run(0.1);
    return e;
  }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) game_->Frame(kFrame);
  }
  // Runs until `done` holds, at most `limit` seconds; the seconds it took, or -1.
  double Until(const std::function<bool()>& done, double limit) {
    for (int i = 0; i <= static_cast<int>(limit / kFrame); ++i) {
      if (done()) return i * kFrame;
      game_->Frame(kFrame);
    }
    return -1.0;
  }
  engine::Engine& E() { return game_->GetEngine(); }
  CarController* Player() { return engine::VehicleSceneManager::Get().PlayerCar(); }
  // The player's car as a script drives it.
  void Drive(float throttle, float brake = 0.0f, float steer = 0.0f) {
    CarController* p = Player();
    p->externallyDriven = true;
    engine::CarInputs in;
    in.throttle = throttle;
    in.brake = brake;
    in.steer = steer;
    p->SetInputs(in);
  }
  // Steer input that holds the player's car on the avenue's eastbound lane.
  float HoldLane() {
    CarController* p = Player();
    const float lateral = Pos(p).z - content::FixtureSpawn().z;  // + is left of the lane heading east
    const Vec3 f = p->GetTransform().Forward();
    const float heading = std::atan2(f.z, f.x);                  // 0 along +x, + towards the left
    return engine::Clamp(0.15f * lateral + 1.5f * heading, -0.5f, 0.5f);
  }
  std::vector<engine::PoliceCarAI*> Police() { return E().FindComponents<engine::PoliceCarAI>(true); }
  TransficSpawner* Spawner() { return E().FindComponent<TransficSpawner>(true); }
  const engine::RoadGraph& Roads() { return E().Find("RoadNetwork")->Get<engine::RoadNetwork>()->graph; }
  float NearestPolice() {
    float best = 1e9f;
    for (engine::PoliceCarAI* p : Police()) best = std::min(best, Flat(Pos(p->Owner()->Get<CarController>()), Pos(Player())));
    return best;
  }
  // Keeps only traffic car `keep` on the road (the others are put away).
  CarController* OnlyTrafficCar(int keep) {
    CarController* kept = nullptr;
    for (const auto& d : Spawner()->Cars()) {
      if (d->Owner()->Name() == fmt::format("TrafficCar_{}", keep))
        kept = d->Owner()->Get<CarController>();
      else
        d->Owner()->Hide();
    }
    return kept;
  }
  engine::RoadGraph::LanePlace PlaceAt(Vec3 point, Vec3 heading) { return Roads().NearestLane(point, heading); }

  bool chaseAllowed_ = false;
  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_city_traffic"};
  std::unique_ptr<Game> game_;
};

// The city's two fixed steps: the high-end preset's and the low-end one's.
struct StepCase {
  const char* name;
  double step;
};
class AtStep : public CityTraffic, public ::testing::WithParamInterface<StepCase> {};
INSTANTIATE_TEST_SUITE_P(Steps, AtStep, ::testing::Values(StepCase{"step_0_03", 0.03}, StepCase{"step_0_07", 0.07}),
                         [](const auto& param) { return std::string(param.param.name); });

// --- the police -----------------------------------------------------------------------------------

TEST_P(AtStep, PoliceStayPutUntilTheChaseAndThenComeAlongsideAStandingCar) {
  engine::Engine& e = Start(true, GetParam().step);
  ASSERT_EQ(e.ActiveSceneName(), content::kTrafficFixtureScene);
  ASSERT_GE(Police().size(), 4u);
  EXPECT_FALSE(Spawner()->Owner()->ActiveInHierarchy()) << "no traffic in the chase";
  std::vector<Vec3> stations;
  for (size_t i = 0; i < Police().size(); ++i) {
    CarController* car = E().Find(fmt::format("PoliceCar_{}", i))->Get<CarController>();
    ASSERT_NE(car, nullptr);
    stations.push_back(Pos(car));
    EXPECT_GE(Flat(Pos(car), content::FixtureSpawn()), 150.0f) << "station " << i;
    EXPECT_NE(car->Owner()->Get<engine::AudioSource>(), nullptr) << "siren";
    EXPECT_NE(car->Owner()->FindChild("LightBar"), nullptr);
  }
  Drive(0.0f, 1.0f);
  Run(20.0);
  for (size_t i = 0; i < stations.size(); ++i) {
    engine::PoliceCarAI* ai = E().Find(fmt::format("PoliceCar_{}", i))->Get<engine::PoliceCarAI>();
    EXPECT_LT(Flat(Pos(ai->Owner()->Get<CarController>()), stations[i]), 0.3f) << "police car " << i << " moved before the chase";
    EXPECT_EQ(ai->State(), engine::PoliceState::Waiting);
    EXPECT_TRUE(ai->Way().empty()) << "no navigation before the chase";
    EXPECT_FALSE(ai->LightBar->FindChild("Red")->ActiveSelf());
    EXPECT_FALSE(ai->LightBar->FindChild("Blue")->ActiveSelf());
  }

  chaseAllowed_ = true;
  const uint64_t loads = e.SceneLoadCount();
  const double caught = Until([&] { return NearestPolice() < 8.0f; }, 60.0);
  EXPECT_GE(caught, 0.0) << "no police car within 8 m after 60 s; nearest " << NearestPolice() << " m";
  // Caught: the police stay by the car, and nothing else happens.
  Run(10.0);
  EXPECT_LT(NearestPolice(), 12.0f);
  EXPECT_EQ(e.SceneLoadCount(), loads);
  EXPECT_EQ(e.ActiveSceneName(), content::kTrafficFixtureScene);
  EXPECT_FLOAT_EQ(engine::GameClock().TimeScale(), 1.0f);
  EXPECT_TRUE(engine::drive::Controllable(*Player()));
  EXPECT_LT(Flat(Pos(Player()), content::FixtureSpawn()), 3.0f) << "pushed away";
  int flashing = 0;
  for (engine::PoliceCarAI* p : Police())
    flashing += p->LightBar->FindChild("Red")->ActiveSelf() || p->LightBar->FindChild("Blue")->ActiveSelf();
  EXPECT_EQ(flashing, static_cast<int>(Police().size()));
  EXPECT_EQ(testsupport::ErrorLines({}), std::vector<std::string>{});
}

TEST_P(AtStep, APoliceCarCatchesACarThatFledDownTheAvenueAndStopped) {
  Start(true, GetParam().step);
  chaseAllowed_ = true;
  const double fleeEnd = 10.0;
  for (double t = 0.0; t < fleeEnd; t += kFrame) {
    Drive(1.0f, 0.0f, HoldLane());
    game_->Frame(kFrame);
  }
  const float fled = Flat(Pos(Player()), content::FixtureSpawn());
  EXPECT_GT(fled, 150.0f) << "the getaway car hardly moved";
  ASSERT_GE(Until([&] {
              Drive(0.0f, 1.0f, HoldLane());
              return Player()->SpeedKmh() < 1.0f;
            }, 15.0),
            0.0);
  Drive(0.0f, 1.0f);
  const double caught = Until([&] { return NearestPolice() < 15.0f; }, 30.0);
  EXPECT_GE(caught, 0.0) << "fled " << fled << " m; nearest police " << NearestPolice() << " m after 30 s";
}

TEST_F(CityTraffic, APoliceCarOnItsRoofIsPutBackOnARoadOutOfSight) {
  Start(true);
  chaseAllowed_ = true;
  Drive(0.0f, 1.0f);
  Run(2.0);
  engine::PoliceCarAI* ai = Police().front();
  CarController* car = ai->Owner()->Get<CarController>();
  car->Teleport(Pos(car) + Vec3(0, 1.5f, 0), engine::FromEuler({0.0f, 0.0f, 180.0f}));
  ASSERT_GE(Until([&] { return ai->Recoveries() == 1; }, 5.0), 0.0);
  Run(1.0);
  EXPECT_TRUE(engine::drive::Controllable(*car));
  const auto place = Roads().NearestLane(Pos(car));
  EXPECT_LT(place.distance, 1.0f) << "back on a lane";
  EXPECT_GT(Flat(Pos(car), Pos(Player())), 40.0f);
}

TEST_F(CityTraffic, APoliceCarBoxedInBacksOutThenIsPutBackOnARoadOutOfSight) {
  engine::Engine& e = Start(true);
  engine::PoliceCarAI* ai = Police().front();
  CarController* car = ai->Owner()->Get<CarController>();
  // Walls a metre off its nose and its tail, and along both sides.
  {
    engine::Engine::BuildScope build(e);
    const engine::Transform& t = car->GetTransform();
    const Vec3 at = Pos(car), f = t.Forward(), r = t.Right();
    auto wall = [&](const char* name, Vec3 centre, float yaw, Vec3 size) {
      engine::SceneObject* o = e.CreateObject(name);
      o->GetTransform().SetPose(centre + Vec3(0, size.y * 0.5f, 0), engine::FromEuler({0.0f, yaw, 0.0f}));
      o->Add<engine::BoxCollider>(size);
    };
    const float yaw = std::atan2(f.x, f.z) * engine::Rad2Deg;
    wall("WallAhead", at + f * 3.3f, yaw, {4.0f, 2.0f, 0.5f});
    wall("WallBehind", at - f * 3.3f, yaw, {4.0f, 2.0f, 0.5f});
    wall("WallLeft", at - r * 1.6f, yaw, {0.5f, 2.0f, 6.0f});
    wall("WallRight", at + r * 1.6f, yaw, {0.5f, 2.0f, 6.0f});
  }
  Drive(0.0f, 1.0f);
  chaseAllowed_ = true;
  bool backedOut = false;
  ASSERT_GE(Until([&] {
              backedOut = backedOut || ai->State() == engine::PoliceState::Reversing;
              return ai->Recoveries() == 1;
            }, 10.0),
            0.0);
  EXPECT_TRUE(backedOut);
  Run(1.0);
  EXPECT_LT(Roads().NearestLane(Pos(car)).distance, 1.0f);
  EXPECT_GT(Flat(Pos(car), Pos(Player())), 40.0f);
  EXPECT_TRUE(engine::drive::Controllable(*car));
}

// --- the player's autopilot among the traffic ---------------------------------------------------

// In the city, the autopilot drives down the avenue from the spawn point through the junction
// ahead while a traffic car in front of it slows down and turns right there: the autopilot keeps
// to the road (it waits behind the turning car instead of swerving round it over the kerb),
// bumps into nothing and gets through.
TEST_P(AtStep, TheAutopilotKeepsToTheRoadPastACarTurningInFrontOfIt) {
  std::string error;
  const auto layout = content::ParseCityLayout(content::ShippedCityJson(), &error);
  ASSERT_TRUE(layout) << error;
  Start(false, GetParam().step, kCityScene);
  CarController* player = Player();
  ASSERT_NE(player, nullptr);
  // The traffic's own roads: the spawn avenue is a speed camera's run, which the traffic keeps off,
  // so the drive starts on the nearest lane the traffic does take, as it would turn into the avenue.
  engine::SceneObject* trafficRoads = E().Find("TransficSpawner");
  ASSERT_TRUE(trafficRoads && trafficRoads->Get<engine::RoadNetwork>());
  const engine::RoadGraph& g = trafficRoads->Get<engine::RoadNetwork>()->graph;
  auto mine = g.NearestLane(Pos(player), player->GetTransform().Forward());
  ASSERT_NE(mine.lane, engine::RoadGraph::None);
  {
    const Vec3 from = g.LanePoint(mine.lane, 5.0f), along = g.LaneDirection(mine.lane);
    player->Teleport(from + Vec3(0.0f, 0.05f, 0.0f), engine::FromEuler({0.0f, engine::Rad2Deg * std::atan2(along.x, along.z), 0.0f}));
    Run(0.5);
    mine = g.NearestLane(Pos(player), player->GetTransform().Forward());
    ASSERT_NE(mine.lane, engine::RoadGraph::None);
  }
  const Vec3 d = g.LaneDirection(mine.lane), right(d.z, 0.0f, -d.x);
  // Straight on down the avenue to the first junction with a right turn.
  std::vector<int> ahead{mine.lane};
  int straight = engine::RoadGraph::None, turn = engine::RoadGraph::None;
  while (turn == engine::RoadGraph::None && ahead.size() < 8) {
    straight = engine::RoadGraph::None;
    for (int o : g.LanesFrom(g.Lanes()[static_cast<size_t>(ahead.back())].to)) {
      if (glm::dot(g.LaneDirection(o), d) > 0.9f) straight = o;
      if (glm::dot(g.LaneDirection(o), right) > 0.9f) turn = o;
    }
    ASSERT_NE(straight, engine::RoadGraph::None) << "the avenue ends";
    if (turn == engine::RoadGraph::None) ahead.push_back(straight);
  }
  ASSERT_NE(turn, engine::RoadGraph::None) << "no right turn down the avenue";
  CarController* other = OnlyTrafficCar(0);
  ASSERT_NE(other, nullptr);
  // The traffic car waits short of the junction until the autopilot is close behind it, then
  // pulls away and turns right there; the autopilot's goal is past the junction, straight on.
  const int into = ahead.back();
  const float at = g.LaneLength(into) - 16.0f;
  ASSERT_GT(at, 0.0f);
  std::vector<int> planned{turn};
  engine::RoadGraph::LanePlace place{into, at, g.LanePoint(into, at), d, 0.0f};
  engine::LaneDriver* driver = other->Owner()->Get<engine::LaneDriver>();
  driver->Restart(place, planned);
  driver->SetEnabled(false);
  auto* bumps = player->Owner()->Add<Bumps>();
  auto* pilot = player->Owner()->Add<engine::Autopilot>();
  const Vec3 goal = g.LanePoint(straight, std::min(60.0f, g.LaneLength(straight) - 10.0f));
  pilot->DriveTo(goal + Vec3(0.0f, 0.3f, 0.0f));
  const engine::BoxCollider* box = player->Owner()->GetInChildren<engine::BoxCollider>(true);
  ASSERT_NE(box, nullptr);
  int offRoad = 0;  // frames with a corner of the body off the road
  Vec3 firstOff{0.0f};
  bool turned = false;
  const double took = Until([&] {
    const engine::Transform& t = box->Owner()->GetTransform();
    bool off = false;
    for (float sx : {-0.5f, 0.5f})
      for (float sz : {-0.5f, 0.5f})
        off = off || content::RoadHalfWidthAt(*layout, t.TransformPoint(box->Center() + Vec3(sx * box->Size().x, 0.0f, sz * box->Size().z))) <= 0.0f;
    if (off && offRoad++ == 0) firstOff = Pos(player);
    if (!driver->Enabled()) {
      engine::CarInputs hold;
      hold.brake = 1.0f;
      other->SetInputs(hold);
      if (Flat(Pos(other), Pos(player)) < 16.0f) driver->SetEnabled(true);
    }
    turned = turned || driver->Lane() == turn;
    return pilot->Arrived();
  }, 60.0);
  EXPECT_TRUE(turned) << "the traffic car did not turn";
  EXPECT_GE(took, 0.0) << "the autopilot did not get through; it stands " << Flat(Pos(player), goal) << " m from its goal";
  EXPECT_EQ(offRoad, 0) << "the autopilot left the road at " << firstOff.x << " " << firstOff.z;
  EXPECT_EQ(bumps->with, std::vector<std::string>{});
}

// --- the traffic ------------------------------------------------------------------------------------

TEST_F(CityTraffic, AiCarsAreNotThePlayersAndTheTrafficStartsFarFromTheSpawnApartAndInManyLooks) {
  engine::Engine& e = Start(false);
  EXPECT_FALSE(e.Find("PoliceChaseElements")->ActiveSelf());
  EXPECT_EQ(Player()->Owner()->Name(), "PlayerCar");
  TransficSpawner* spawner = Spawner();
  ASSERT_NE(spawner, nullptr);
  ASSERT_GE(spawner->Cars().size(), 16u);
  std::set<std::string> looks;
  std::vector<engine::SceneObject*> ai;
  for (const auto& d : spawner->Cars()) ai.push_back(d->Owner());
  for (engine::PoliceCarAI* p : Police()) ai.push_back(p->Owner());
  for (engine::SceneObject* o : ai) {
    SCOPED_TRACE(o->Name());
    EXPECT_NE(o->Tag(), "Player");
    EXPECT_EQ(o->GetInChildren<Vehicle_Elements>(true), nullptr);
    EXPECT_EQ(o->GetInChildren<VehicleDataManager>(true), nullptr);
    EXPECT_EQ(o->GetInChildren<PlayerVehicle_Settings>(true), nullptr);
    EXPECT_EQ(o->GetInChildren<PlayerVehicleSttings>(true), nullptr);
    EXPECT_EQ(o->GetInChildren<CarAudioMixer>(true), nullptr);
    EXPECT_EQ(o->GetInChildren<engine::CarUserControl>(true), nullptr);
  }
  for (size_t i = 0; i < spawner->Cars().size(); ++i) {
    engine::SceneObject* o = E().Find(fmt::format("TrafficCar_{}", i));
    ASSERT_NE(o, nullptr) << i;
    CarController* car = o->Get<CarController>();
    EXPECT_GE(Flat(Pos(car), content::FixtureSpawn()), 150.0f) << o->Name();
    for (size_t k = 0; k < i; ++k)
      EXPECT_GT(Flat(Pos(car), Pos(E().Find(fmt::format("TrafficCar_{}", k))->Get<CarController>())), 10.0f) << o->Name() << " on " << k;
    // A look: the body's shape (its length) with its paint.
    const engine::SceneObject* shell = o->FindChild("Body")->FindChild("Shell");
    const auto* r = shell->Get<engine::Renderer>();
    looks.insert(fmt::format("{:.2f}/{}", r->mesh->Size().z, r->sharedMaterials.front()->Name()));
  }
  EXPECT_GE(looks.size(), 4u);
}




// A minute and a half of traffic round a standing player: in lane, at its pace, never into another
// car, upright.
TEST_P(AtStep, TrafficKeepsItsLaneItsPaceAndItsDistance) {
  Start(false, GetParam().step);
  Drive(0.0f, 1.0f);
  const engine::RoadGraph& roads = Roads();
  for (const auto& d : Spawner()->Cars()) d->Owner()->Add<Bumps>();
  int inLane = 0, offLane = 0, cruising = 0, offPace = 0;
  float worstOffset = 0.0f, slowest = 1e9f, fastest = 0.0f;
  // Seconds each car has driven free: on one lane past its first 30 m, neither waiting nor put back.
  std::vector<int> free(Spawner()->Cars().size(), 0);
  std::vector<Vec3> last(free.size(), Vec3(0.0f));
  std::vector<int> lastLane(free.size(), -1);
  for (int second = 0; second < 90; ++second) {
    Run(1.0);
    const auto& cars = Spawner()->Cars();
    for (size_t i = 0; i < cars.size(); ++i) {
      engine::LaneDriver* d = cars[i].Get();
      CarController* car = d->Owner()->Get<CarController>();
      EXPECT_FALSE(engine::drive::Overturned(*car)) << d->Owner()->Name() << " at " << second << " s";
      const bool putBack = Flat(Pos(car), last[i]) > 40.0f;
      last[i] = Pos(car);
      const float length = roads.LaneLength(d->Lane());
      const bool calm = !putBack && d->Lane() == lastLane[i] && d->Along() >= 30.0f && !d->WaitingForCar() && !d->GivingWay();
      lastLane[i] = d->Lane();
      free[i] = calm ? free[i] + 1 : 0;
      if (d->Along() < 30.0f || d->Along() > length - 30.0f) continue;  // turning
      const float offset = Across(roads, d->Lane(), Pos(car));
      worstOffset = std::max(worstOffset, offset);
      ++(offset < 1.0f ? inLane : offLane);
      if (free[i] < 5) continue;  // still gathering speed
      const float kmh = car->SpeedKmh();
      slowest = std::min(slowest, kmh);
      fastest = std::max(fastest, kmh);
      ++(kmh >= 28.0f && kmh <= 62.0f ? cruising : offPace);
    }
  }
  EXPECT_GT(inLane, 500);
  EXPECT_LE(offLane * 50, inLane) << "worst " << worstOffset << " m off the driving line";
  EXPECT_GT(cruising, 100);
  EXPECT_LE(offPace * 50, cruising) << "speeds " << slowest << " to " << fastest << " km/h";
  for (const auto& d : Spawner()->Cars())
    EXPECT_EQ(d->Owner()->Get<Bumps>()->with, std::vector<std::string>{}) << d->Owner()->Name() << " ran into a car";
  EXPECT_EQ(testsupport::ErrorLines({}), std::vector<std::string>{});
}


TEST_F(CityTraffic, ACarStopsBehindTheStandingPlayerAndIsPutBackOutOfSightWhenStuck) {
  Start(false);
  CarController* car = OnlyTrafficCar(0);
  engine::LaneDriver* driver = car->Owner()->Get<engine::LaneDriver>();
  // The player stands 80 m down an avenue lane from the traffic car.
  const engine::RoadGraph::LanePlace from = PlaceAt({150.0f + 20.0f, 0, 300}, {1, 0, 0});
  driver->Restart(from);
  const Vec3 ahead = Roads().LanePoint(from.lane, from.along + 100.0f);
  Player()->Teleport(ahead + Vec3(0, 0.05f, 0), engine::FromEuler({0.0f, 90.0f, 0.0f}));
  Drive(0.0f, 1.0f);
  const int returns = Spawner()->Returns();
  ASSERT_GE(Until([&] { return car->SpeedKmh() < 0.5f && Flat(Pos(car), ahead) < 40.0f; }, 20.0), 0.0);
  Run(1.0);
  const float gap = Flat(Pos(car), Pos(Player())) - 2.0f * 2.2f;  // bumper to bumper, about
  EXPECT_GT(gap, 1.5f);
  EXPECT_LT(gap, 10.0f);
  EXPECT_TRUE(driver->WaitingForCar());
  EXPECT_EQ(driver->BlockedBy(), Player());
  // Stuck behind it for 8 s: put back on a lane out of the player's sight, clear of every car.
  ASSERT_GE(Until([&] { return Spawner()->Returns() > returns; }, 10.0), 0.0);
  EXPECT_GE(driver->StandingFor(), 0.0f);
  Run(0.5);
  EXPECT_GT(Flat(Pos(car), Pos(Player())), Spawner()->Settings().sightDistance);
  EXPECT_LT(Flat(Pos(car), Pos(Player())), Spawner()->Settings().farFromPlayer);
  EXPECT_LT(Roads().NearestLane(Pos(car)).distance, 1.0f);
  EXPECT_TRUE(engine::drive::Controllable(*car));
}

TEST_F(CityTraffic, ASideStreetCarGivesWayToTheAvenueAndThenGoes) {
  Start(false);
  CarController* car = OnlyTrafficCar(1);
  engine::LaneDriver* driver = car->Owner()->Get<engine::LaneDriver>();
  // The side street x = 150 runs north into the middle avenue (z = 300) at the junction (150, 300).
  const Vec3 junction(150.0f, 0.0f, 300.0f);
  driver->Restart(PlaceAt({150.0f, 0, 230.0f}, {0, 0, 1}));
  ASSERT_TRUE(Roads().YieldsAtEnd(driver->Lane()));
  // The player comes along the avenue from the west at about 40 km/h, timed to meet it.
  Player()->Teleport(Vec3(60.0f, 0.05f, content::FixtureSpawn().z), engine::FromEuler({0.0f, 90.0f, 0.0f}));
  bool gaveWay = false;
  float closestInJunction = 1e9f;
  for (double t = 0.0; t < 25.0; t += kFrame) {
    const float kmh = Player()->SpeedKmh();
    Drive(kmh < 40.0f ? 0.6f : 0.0f, 0.0f, HoldLane());
    game_->Frame(kFrame);
    const bool playerNear = Pos(Player()).x < junction.x + 8.0f;
    if (playerNear) {
      gaveWay = gaveWay || driver->GivingWay();
      // While the avenue car has not passed, the side street car stays out of the junction.
      closestInJunction = std::min(closestInJunction, Flat(Pos(car), junction));
    }
    if (Pos(Player()).x > 400.0f) break;
  }
  EXPECT_TRUE(gaveWay);
  EXPECT_GT(closestInJunction, 7.0f) << "the side street car entered the junction in front of the avenue car";
  // Then it goes on.
  EXPECT_GE(Until([&] { return Flat(Pos(car), junction) < 6.0f || driver->Lane() != Roads().NearestLane({150, 0, 230}, {0, 0, 1}).lane; }, 15.0), 0.0);
}

TEST_F(CityTraffic, TrafficFarFromThePlayerOrOverturnedComesBackNearItOutOfSight) {
  Start(false);
  Drive(0.0f, 1.0f);
  Run(1.0);
  TransficSpawner* spawner = Spawner();
  const int before = spawner->Returns();
  // Overturned: put back upright on a lane.
  CarController* flipped = spawner->Cars().front()->Owner()->Get<CarController>();
  flipped->Teleport(Pos(flipped) + Vec3(0, 1.5f, 0), engine::FromEuler({0.0f, 0.0f, 180.0f}));
  ASSERT_GE(Until([&] { return spawner->Returns() > before; }, 4.0), 0.0);
  Run(1.0);
  EXPECT_TRUE(engine::drive::Controllable(*flipped));
  // The player far away in a corner: every car more than 300 m off comes back within reach, out
  // of the player's sight and clear of every other car.
  Player()->Teleport(Vec3(600.0f, 0.05f, 598.25f), engine::FromEuler({0.0f, -90.0f, 0.0f}));
  Drive(0.0f, 1.0f);
  std::vector<Vec3> was;
  for (const auto& d : spawner->Cars()) was.push_back(Pos(d->Owner()->Get<CarController>()));
  Run(0.6);
  const auto& cars = spawner->Cars();
  int moved = 0;
  for (size_t i = 0; i < cars.size(); ++i) {
    const CarController* car = cars[i]->Owner()->Get<CarController>();
    if (Flat(Pos(car), was[i]) < 30.0f) continue;
    ++moved;
    EXPECT_GT(Flat(Pos(car), Pos(Player())), spawner->Settings().sightDistance) << cars[i]->Owner()->Name();
    for (size_t k = 0; k < cars.size(); ++k) {
      if (k == i) continue;
      EXPECT_GT(Flat(Pos(car), Pos(cars[k]->Owner()->Get<CarController>())), 15.0f) << cars[i]->Owner()->Name();
    }
  }
  EXPECT_GT(moved, 3);
  Run(3.0);
  for (const auto& d : spawner->Cars())
    EXPECT_LE(Flat(Pos(d->Owner()->Get<CarController>()), Pos(Player())), spawner->Settings().farFromPlayer) << d->Owner()->Name();
}

// The built-in driver goes round the fixture through the traffic: nothing waits for ever.
TEST_P(AtStep, TheAutopilotGetsRoundThroughTheTraffic) {
  Start(false, GetParam().step);
  auto* pilot = Player()->Owner()->Add<engine::Autopilot>();
  const std::vector<Vec3> points{{298.25f, 0, 150.0f}, {450.0f, 0, 301.75f}, {301.75f, 0, 450.0f}, {150.0f, 0, 298.25f}};
  for (size_t i = 0; i < points.size(); ++i) {
    pilot->DriveTo(points[i]);
    EXPECT_GE(Until([&] { return pilot->Arrived(); }, 120.0), 0.0)
        << "point " << i << ": " << Flat(Pos(Player()), points[i]) << " m short, " << engine::AutopilotStateName(pilot->State());
  }
  for (const auto& d : Spawner()->Cars()) EXPECT_FALSE(engine::drive::Overturned(*d->Owner()->Get<CarController>()));
}

// --- large fixed steps ----------------------------------------------------------------------------

struct DriveCase {
  const char* scene;
  double step;
  int car;
};
void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.scene << " at " << c.step << " s, car " << c.car; }

class LargeSteps : public CityTraffic, public ::testing::WithParamInterface<DriveCase> {};

// Away, full throttle, a hard turn, a stop and a reverse: on its wheels all along, and it answers.
TEST_P(LargeSteps, EveryCarStaysOnItsWheelsAndDrivable) {
  const DriveCase& c = GetParam();
  Start(false, c.step, c.scene, c.car);
  CarController* p = Player();
  ASSERT_NE(p, nullptr);
  float lowestUp = 1.0f;
  int airborneSamples = 0, samples = 0;
  auto phase = [&](double seconds, float throttle, float brake, float steer) {
    for (double t = 0.0; t < seconds; t += kFrame) {
      Drive(throttle, brake, steer);
      game_->Frame(kFrame);
      lowestUp = std::min(lowestUp, p->GetTransform().Up().y);
      ++samples;
      airborneSamples += p->GroundedWheels() < 3;
    }
  };
  phase(1.5, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(p->GroundedWheels(), 4) << "settled";
  EXPECT_LT(p->SpeedKmh(), 0.5f) << "standing";
  const Vec3 start = Pos(p);
  phase(3.0, 1.0f, 0.0f, 0.0f);
  EXPECT_GT(p->SpeedKmh(), std::min(35.0f, 0.6f * p->TopSpeed())) << "accelerates";
  phase(2.0, 0.6f, 0.0f, 1.0f);  // a hard right at speed
  phase(4.0, 0.0f, 1.0f, 0.0f);
  EXPECT_LT(p->SpeedKmh(), 1.0f) << "stops";
  const Vec3 stopped = Pos(p);
  EXPECT_GT(Flat(stopped, start), 20.0f);
  phase(2.5, -1.0f, 0.0f, 0.0f);
  EXPECT_GT(Flat(Pos(p), stopped), 2.0f) << "reverses";
  phase(2.0, 0.0f, 1.0f, 0.0f);
  EXPECT_GT(lowestUp, 0.8f) << "leaned over";
  EXPECT_LT(airborneSamples * 20, samples) << "off its wheels too long";
  EXPECT_TRUE(engine::drive::Controllable(*p));
  // Standing on its brakes, it stands: no rocking on its springs from step to step.
  EXPECT_LT(p->SpeedKmh(), 0.2f);
  EXPECT_LT(engine::Magnitude(p->Body()->AngularVelocity()), 0.05f);
}

std::vector<DriveCase> DriveCases() {
  std::vector<DriveCase> out;
  const int cars = static_cast<int>(content::cars::ParseGarageContent(content::cars::ShippedGarageJson(), content::cars::ShippedWheelsJson(),
                                                                      content::cars::ShippedCarsJson(), nullptr)
                                        ->cars.size());
  for (const char* scene : {"TrafficFixture", "Gameplay_Parking"})
    for (double step : {0.07, 0.03})
      for (int car = 0; car < cars; ++car) out.push_back({scene, step, car});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Cars, LargeSteps, ::testing::ValuesIn(DriveCases()), [](const auto& param) {
  return fmt::format("{}_{}ms_car{}", param.param.scene, static_cast<int>(param.param.step * 1000 + 0.5), param.param.car);
});

}  // namespace
}  // namespace backlot
