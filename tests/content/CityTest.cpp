// The city: its file read strictly, the street plan and road graph made from it, the scene as it
// starts (both setups, the controller's own rules), and every car driven by the autopilot from
// roam point to roam point along the road graph at the normal and the low-end physics step.
#include "app/Game.h"
#include "content/CityLayout.h"
#include "content/Gameplay_City.h"
#include "content/cars/CarContent.h"
#include "modes/Gameplay_Handler.h"
#include "settings/AdaptiveQuality.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/RoadGraph.h"
#include "shell/PrefKeys.h"
#include "tests/support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace backlot::content {
namespace {

using engine::RoadKind;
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

std::string Edited(std::string_view from, std::string_view to) {
  std::string text(ShippedCityJson());
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

float Ground(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// --- the file ----------------------------------------------------------------------------------------

TEST(CityFile, RefusedFilesNameTheFileThePartAndTheMember) {
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {R"("verge": 80)", R"("vergee": 80)", "city.json: grid: member 'vergee' is not a known member"},
      {R"("blocks": 7)", R"("blocks": 5)", "city.json: grid: member 'blocks'"},
      {R"("ringOffset": 90)", R"("ringOffset": 30)", "city.json: grid: member 'ringOffset' leaves no room for a block between the grid and the ring road"},
      {R"("height": [7, 64])", R"("height": [64, 7])", "city.json: buildings: member 'height' must be [least, most]"},
      {R"("block": [5, 5])", R"("block": [5, 7])", "city.json: park: member 'block'"},
      {R"("seabed": -7)", R"("seabed": -1)", "city.json: harbour: member 'seabed' must lie a metre or more below the water level"},
      {R"({"x": -470, "length": 130)", R"({"x": -800, "length": 130)", "city.json: harbour: pier 0: member 'x' puts the pier beyond the city's side"},
      {R"([-85, 0, 340])", R"([-130, 0, 340])", "city.json: member 'roamPoints' entry 0 (-130, 340) is on no road"},
      {R"("position": [-79.5, 0.05, -510])", R"("position": [-40, 0.05, -510])", "city.json: spawn: member 'position' is on no road"},
      {R"([340, 0, 255],
    [-510, 0, -255],)", "", "city.json: member 'policeStations'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseCityLayout(Edited(c.from, c.to), &error)) << c.from;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
  }
}

// --- the street plan and the road graph ------------------------------------------------------------------

TEST(CityPlan, AGridOfBlocksInsideARingWithTwoLongStraightAvenues) {
  const CityLayout& l = Shipped();
  ASSERT_GE(l.blocks, 6);
  const auto xs = StreetLinesX(l), zs = StreetLinesZ(l);
  for (const auto* lines : {&xs, &zs}) {
    ASSERT_EQ(lines->size(), static_cast<size_t>(l.blocks) + 3);
    EXPECT_EQ(lines->front().kind, RoadKind::Ring);
    EXPECT_EQ(lines->back().kind, RoadKind::Ring);
    int avenues = 0;
    for (const StreetLine& s : *lines) avenues += s.kind == RoadKind::Avenue;
    EXPECT_EQ(avenues, 1);
    // Every line runs from ring to ring: the avenues are this long and straight.
    EXPECT_GE(lines->back().at - lines->front().at, 1200.0f);
    EXPECT_GE(lines->at(static_cast<size_t>(l.blocks) + 1).at - lines->at(1).at, 1000.0f);  // about 1.2 km of grid
  }
}

TEST(CityPlan, EveryPlaceIsOnARoadAndTheSpawnFacesFourHundredMetresOfStraightRoad) {
  const CityLayout& l = Shipped();
  ASSERT_GE(l.roamPoints.size(), 8u);
  ASSERT_GE(l.policeStations.size(), 4u);
  // 400 m ahead of the spawn every point is on the same road, no wider than where it starts.
  const Vec3 ahead = engine::Rotate(engine::FromEuler({0.0f, l.spawnYaw, 0.0f}), Vec3(0, 0, 1));
  const float width = RoadHalfWidthAt(l, l.spawnPosition);
  ASSERT_GT(width, 0.0f);
  for (float d = 0.0f; d <= 400.0f; d += 2.0f) {
    const Vec3 p = l.spawnPosition + ahead * d;
    EXPECT_GE(RoadHalfWidthAt(l, p), width) << d << " m ahead";
    EXPECT_EQ(BuildCityRoads(l).NearestNode(p) >= 0, true);
  }
  float nearest = 1e9f;
  for (const Vec3& s : l.policeStations) nearest = std::min(nearest, Ground(s, l.spawnPosition));
  EXPECT_GE(nearest, 150.0f) << "a police station stands too close to the spawn";
  // Spread across the city: no two roam points within a block of each other.
  for (size_t i = 0; i < l.roamPoints.size(); ++i)
    for (size_t k = i + 1; k < l.roamPoints.size(); ++k) EXPECT_GE(Ground(l.roamPoints[i], l.roamPoints[k]), l.pitch) << i << " " << k;
}

TEST(CityRoads, JunctionsLanesAndPavementsFollowTheDrawnStreets) {
  const CityLayout& l = Shipped();
  const engine::RoadGraph g = BuildCityRoads(l);
  const size_t lines = static_cast<size_t>(l.blocks) + 3;
  int junctions = 0;
  for (const auto& n : g.Nodes()) junctions += n.junction;
  EXPECT_EQ(junctions, static_cast<int>(lines * lines) - 4);  // every crossing but the ring's corners
  std::set<RoadKind> kinds;
  for (size_t i = 0; i < g.Lanes().size(); ++i) {
    const auto& lane = g.Lanes()[i];
    kinds.insert(lane.kind);
    const Vec3 a = g.Nodes()[static_cast<size_t>(lane.from)].position, b = g.Nodes()[static_cast<size_t>(lane.to)].position;
    if (lane.kind == RoadKind::Pavement) {
      // On a pavement or across a street: never along a car road.
      EXPECT_NEAR(a.y, l.kerbHeight, 1e-4f);
      continue;
    }
    // A car lane lies along one street: its ends and its middle on the road, straight along x or z.
    EXPECT_TRUE(std::abs(a.x - b.x) < 1e-3f || std::abs(a.z - b.z) < 1e-3f) << i;
    for (float t : {0.0f, 0.5f, 1.0f}) EXPECT_GT(RoadHalfWidthAt(l, a + (b - a) * t), 0.0f) << "lane " << i;
    EXPECT_GT(lane.width, 3.0f);
  }
  EXPECT_EQ(kinds, (std::set<RoadKind>{RoadKind::Street, RoadKind::Avenue, RoadKind::Ring, RoadKind::Pavement}));
  // Two-way everywhere: every roam point reaches every other one and back by car lanes, and each
  // is a node of the graph.
  for (const Vec3& p : l.roamPoints) {
    const int n = g.NearestNode(p);
    ASSERT_GE(n, 0);
    EXPECT_LT(Ground(g.Nodes()[static_cast<size_t>(n)].position, p), 0.5f);
    for (const Vec3& q : l.roamPoints) EXPECT_FALSE(g.Route(n, g.NearestNode(q)).empty());
  }
  // A pavement corner is no car node: cars never route along a pavement.
  const int corner = static_cast<int>(g.Nodes().size()) - 1;
  EXPECT_TRUE(g.LanesFrom(corner).empty());
}

// --- the scene -----------------------------------------------------------------------------------------

class CityScene : public ::testing::Test {
 protected:
  engine::Engine& Start(int chase, int car = 0) {
    game_.reset();
    GameOptions o;
    o.headless = true;
    o.dataDir = dir_.Path().string();
    o.startScene = "Gameplay_City";
    game_ = std::make_unique<Game>(o);
    std::string error;
    EXPECT_TRUE(game_->Setup(&error)) << error;
    engine::Prefs().Set(keys::PoliceChaseGameplay, chase);
    engine::Prefs().Set(keys::PlayerVehicleID, car);
    game_->Boot();
    Run(0.2);
    return game_->GetEngine();
  }
  void TearDown() override { game_.reset(); }
  void Run(double seconds, double frame = 1.0 / 60.0) {
    for (int i = 0; i < static_cast<int>(seconds / frame + 0.5); ++i) game_->Frame(frame);
  }
  // The error lines but the two the simulated ad network writes on purpose at start.
  static std::vector<std::string> Errors() { return testsupport::ErrorLines({"interstitial_hf ads", "Here"}); }

  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_city"};
  std::unique_ptr<Game> game_;
};

TEST_F(CityScene, StartsWithoutErrorsItsStaticsMergedIntoTiles) {
  engine::Engine& e = Start(0);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  Gameplay_Handler* c = Gameplay_Handler::instance.Get();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->currentPlayer);
  EXPECT_EQ(c->currentPlayer->Name(), "PlayerCar");
  EXPECT_LT(Ground(c->currentPlayer->GetTransform().Position(), Shipped().spawnPosition), 0.5f);
  const engine::PhysicsStats stats = engine::Physics::Of(*c).Stats();
  EXPECT_GT(stats.mergedColliders, 2000u) << "the city's buildings, slabs and lamps";
  // About 100 m tiles over the city's 1.8 km square, not one per collider.
  EXPECT_LT(stats.tiles, 400u);
  EXPECT_LT(stats.staticColliders, 20u) << "static colliders left out of the tiles (the ground is one)";
  // Buildings of many heights.
  std::set<int> heights;
  for (engine::Collider* col : e.Find("CityScenery")->GetAllInChildren<engine::Collider>(true))
    if (auto* box = dynamic_cast<engine::BoxCollider*>(col)) heights.insert(static_cast<int>(box->Size().y / 4.0f));
  EXPECT_GE(heights.size(), 10u);
  // The traffic's plan: the graph, the spawn, the stations and the groups.
  const CityTrafficData plan = CityTrafficDataOf(e);
  ASSERT_NE(plan.roads, nullptr);
  EXPECT_GT(plan.roads->Lanes().size(), 500u);
  EXPECT_EQ(plan.policeStations.size(), Shipped().policeStations.size());
  EXPECT_NE(plan.transficSpawner, nullptr);
  EXPECT_NE(plan.trafficSettings, nullptr);
  EXPECT_NE(plan.policeChaseElements, nullptr);
}

// Three or more voices each; a second hit while a voice plays is silent; the ragdoll takes the
// pedestrian's place.
TEST_F(CityScene, PedestrianVoicesNeverOverlapAndTheRagdollReplacesThePedestrian) {
  engine::Engine& e = Start(0);
  Gameplay_Handler* c = Gameplay_Handler::instance.Get();
  ASSERT_NE(c, nullptr);
  ASSERT_GE(c->MenFx.size(), 3u);
  ASSERT_GE(c->WomenFx.size(), 3u);
  for (const auto* voices : {&c->MenFx, &c->WomenFx})
    for (const auto& clip : *voices) {
      ASSERT_NE(clip, nullptr);
      EXPECT_GT(clip->Length(), 0.1);
    }
  engine::AudioSource* street = c->StreetFx.Get();
  ASSERT_NE(street, nullptr);
  c->PlayFemaleSound();
  c->PlayMaleSound();
  c->PlayFemaleSound();
  ASSERT_EQ(street->Voices().size(), 1u);
  EXPECT_NE(std::find(c->WomenFx.begin(), c->WomenFx.end(), street->Voices()[0].clip), c->WomenFx.end());
  Run(1.0);
  EXPECT_FALSE(street->IsPlaying());
  c->PlayMaleSound();
  ASSERT_EQ(street->Voices().size(), 1u);
  EXPECT_NE(std::find(c->MenFx.begin(), c->MenFx.end(), street->Voices()[0].clip), c->MenFx.end());

  e.RegisterTemplate("TestRagdoll", [](engine::SceneObject& root) { root.SetName("TestRagdoll"); });
  engine::SceneObject* walker = e.CreateObject("Walker");
  walker->GetTransform().SetPosition({12.0f, 0.0f, -3.0f});
  engine::SceneObject* body = e.CreateObject("WalkerBody", walker);
  c->Pedestrian = walker;
  c->Pedestriancol = body->Add<engine::BoxCollider>(Vec3(0.5f, 1.8f, 0.5f));
  c->ragDollPrefab = TemplateRef{"TestRagdoll"};
  c->PlayDeath();
  Run(0.1);
  EXPECT_EQ(e.Find("Walker"), nullptr);
  engine::SceneObject* ragdoll = e.Find("TestRagdoll");
  ASSERT_NE(ragdoll, nullptr);
  EXPECT_LT(glm::distance(ragdoll->GetTransform().Position(), Vec3(12.0f, 0.0f, -3.0f)), 1e-4f);
}

// The chase flag: never in free roam; in the chase setup the engine start sets it and sounds the
// siren of the first police car only. The readout shows the whole metres driven, in both setups.
TEST_F(CityScene, TheChaseStartsWithTheEngineOnlyInTheChaseSetupWithOneSiren) {
  for (int chase : {0, 1}) {
    SCOPED_TRACE(chase);
    engine::Engine& e = Start(chase);
    Gameplay_Handler* c = Gameplay_Handler::instance.Get();
    ASSERT_NE(c, nullptr);
    // The police cars the city placed in the chase group, each with its siren.
    std::vector<engine::AudioSource*> sirens;
    engine::SceneObject* police = c->PoliceChaseElements.Get();
    for (size_t i = 0; i < police->ChildCount(); ++i)
      if (auto* siren = police->Child(i)->Get<engine::AudioSource>()) sirens.push_back(siren);
    ASSERT_GE(sirens.size(), 4u);
    ASSERT_EQ(e.GetService<engine::EventSystem>().Click(*c->EngineStart_Btn.Get()), "");
    c->startPoliceChase();  // again: still the one siren
    EXPECT_EQ(c->CanStartChasing, chase == 1);
    EXPECT_EQ(sirens[0]->IsPlaying(), chase == 1);
    for (size_t i = 1; i < sirens.size(); ++i) EXPECT_FALSE(sirens[i]->IsPlaying()) << i;
    EXPECT_EQ(c->PoliceChaseElements->ActiveInHierarchy(), chase == 1);

    engine::CarController* car = c->car_Controller.Get();
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->EngineRunning());
    Run(0.5);
    EXPECT_EQ(c->DistanceTravelled_Text->text, "0 M");
    const Vec3 from = car->GetTransform().Position();
    car->externallyDriven = true;
    car->SetInputs({1.0f, 0.0f, 0.0f, false, 0.0f});
    Run(4.0);
    car->SetInputs({0.0f, 1.0f, 0.0f, false, 0.0f});
    Run(3.0);
    // Straight up the avenue: the metres counted are the metres between the two points.
    const float moved = glm::distance(from, car->GetTransform().Position());
    ASSERT_GT(moved, 30.0f);
    const std::string shown = c->DistanceTravelled_Text->text;
    ASSERT_EQ(shown.substr(shown.size() - 2), " M");
    EXPECT_NEAR(std::stof(shown), moved, 1.5f) << shown;
  }
}

// --- every car from roam point to roam point ------------------------------------------------------

struct RoamRun {
  int car;
  float step;
};
void PrintTo(const RoamRun& r, std::ostream* os) { *os << "car " << r.car << " at " << r.step << " s"; }

class EveryCarRoams : public CityScene, public ::testing::WithParamInterface<RoamRun> {};

// The nodes of the way from the car to `target` along the car lanes, starting at the node ahead
// of the car (so it never turns round in the street), ending at the target's node.
std::vector<Vec3> Way(const engine::RoadGraph& g, const engine::CarController& car, Vec3 target) {
  const Vec3 at = car.GetTransform().Position();
  const Vec3 ahead = engine::Rotate(car.GetTransform().Rotation(), Vec3(0, 0, 1));
  int start = engine::RoadGraph::None;
  float best = 1e9f;
  for (size_t i = 0; i < g.Nodes().size(); ++i) {
    if (g.LanesFrom(static_cast<int>(i)).empty()) continue;
    const Vec3 d = g.Nodes()[i].position - at;
    const float distance = Ground(g.Nodes()[i].position, at);
    if (distance > 3.0f && glm::dot(Vec3(d.x, 0, d.z), ahead) > 0.9f * distance && distance < best) {
      best = distance;
      start = static_cast<int>(i);
    }
  }
  std::vector<Vec3> points;
  for (int n : g.Route(start, g.NearestNode(target))) points.push_back(g.Nodes()[static_cast<size_t>(n)].position);
  return points;
}

TEST_P(EveryCarRoams, TheAutopilotReachesEachRoamPointFromTheLast) {
  const RoamRun run = GetParam();
  engine::Engine& e = Start(0, run.car);
  // The step under test is held: the adaptive quality's device presets would change it.
  if (AdaptiveQuality* adaptive = AdaptiveQuality::instance.Get()) adaptive->SetEnabled(false);
  engine::GameClock().SetFixedStep(run.step);
  Gameplay_Handler* c = Gameplay_Handler::instance.Get();
  ASSERT_NE(c, nullptr);
  engine::CarController* car = c->car_Controller.Get();
  ASSERT_NE(car, nullptr);
  c->StartVehicleEngine();
  car->StartEngine();
  const engine::RoadGraph& g = e.Find("RoadNetwork")->Get<engine::RoadNetwork>()->graph;
  auto* pilot = car->Owner()->Add<engine::Autopilot>();
  const auto& roam = Shipped().roamPoints;
  for (size_t k = 0; k < roam.size(); ++k) {
    const std::vector<Vec3> way = Way(g, *car, roam[k]);
    ASSERT_FALSE(way.empty()) << "no way to roam point " << k;
    double driven = 0.0;
    std::string trail;
    for (size_t i = 0; i < way.size(); ++i) {
      const bool last = i + 1 == way.size();
      // Through each node on the way without stopping: on to the next one 9 m before it, or 4 m
      // before a junction it turns at (so it comes into the turn slowly); at the roam point, there.
      bool turn = false;
      if (i > 0 && !last) {
        const Vec3 in = glm::normalize(way[i] - way[i - 1]), out = glm::normalize(way[i + 1] - way[i]);
        turn = glm::dot(in, out) < 0.85f;
      }
      const float close = last ? pilot->pointRadius : turn ? 4.0f : 9.0f;
      pilot->DriveTo(way[i] + Vec3(0.0f, 0.3f, 0.0f));
      while (Ground(car->GetTransform().Position(), way[i]) > close) {
        Run(0.25, 0.05);
        driven += 0.25;
        ASSERT_LT(driven, 400.0) << fmt::format("roam point {} not reached: {:.1f} m from node {} of {} ({}); went{}", k,
                                                Ground(car->GetTransform().Position(), way[i]), i, way.size(),
                                                engine::AutopilotStateName(pilot->State()), trail);
        const Vec3 p = car->GetTransform().Position();
        if (static_cast<int>(driven * 4) % 20 == 0)
          trail += fmt::format(" ({:.0f} {:.1f} {:.0f} up {:.2f} {:.0f} km/h)", p.x, p.y, p.z,
                               engine::Rotate(car->GetTransform().Rotation(), Vec3(0, 1, 0)).y, car->ForwardSpeed() * 3.6f);
      }
    }
    // Upright and on the road.
    EXPECT_GT(engine::Rotate(car->GetTransform().Rotation(), Vec3(0, 1, 0)).y, 0.9f) << "at roam point " << k;
    EXPECT_GT(RoadHalfWidthAt(Shipped(), car->GetTransform().Position()), 0.0f);
  }
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

std::vector<RoamRun> AllRoams() {
  std::vector<RoamRun> runs;
  for (int c = 0; c < static_cast<int>(cars::LoadedContent().cars.size()); ++c)
    for (float step : {0.02f, 0.07f}) runs.push_back({c, step});
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryCarRoams, ::testing::ValuesIn(AllRoams()), [](const auto& p) {
  return fmt::format("Car{}_Step{}ms", p.param.car, static_cast<int>(std::lround(p.param.step * 1000.0f)));
});

}  // namespace
}  // namespace backlot::content
