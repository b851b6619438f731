/*
 * Assembles a small drivable world in one call to BuildTrafficFixture. Ground and road graph come
 * first, because the traffic plan carries a pointer to the RoadNetwork component's graph and that
 * graph has to be filled by then. The plan also carries three root objects, which one preference
 * afterwards switches on or off. The player's car comes last and is picked from the loaded garage
 * content.
 */
#include "content/TrafficFixture.h"

#include "content/ArtKit.h"
#include "content/cars/CarContent.h"
#include "modes/ModeController.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/storage/Prefs.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/RoadGraph.h"
#include "shell/PrefKeys.h"

#include <fmt/format.h>

#include <algorithm>

namespace backlot::content {

namespace {

using engine::RoadKind;
using engine::SceneObject;
using engine::Vec3;

constexpr float kSize = kFixtureBlock * (kFixtureNodes - 1);

void Ground(SceneObject* parent) {
  SceneObject* o = engine::Eng().CreateObject("Ground", parent);
  // The asphalt runs 200 m past the grid on each side: 600 + 400 = 1000 m, centred on (300, 300),
  // spans -200 to 800 in x and z. The collider's corners are relative to the object, hence plus
  // and minus h.
  const float size = kSize + 400.0f, h = size * 0.5f;
  o->GetTransform().SetPosition({kSize * 0.5f, 0.0f, kSize * 0.5f});
  o->Add<engine::MeshCollider>(std::vector<Vec3>{{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}}, std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
  auto* r = o->Add<engine::Renderer>();
  r->mesh = engine::Eng().GetService<engine::Meshes>().Primitive(engine::MeshKind::Plane, {size, 1.0f, size});
  r->sharedMaterials = {art::GroundAsphalt(size)};
}

RoadKind KindOf(int line) {
  if (line == kFixtureNodes / 2) return RoadKind::Avenue;
  if (line == 0 || line == kFixtureNodes - 1) return RoadKind::Ring;
  return RoadKind::Street;
}

void Roads(engine::RoadGraph& g) {
  int node[kFixtureNodes][kFixtureNodes];
  for (int r = 0; r < kFixtureNodes; ++r)
    for (int c = 0; c < kFixtureNodes; ++c) node[r][c] = g.AddNode({kFixtureBlock * c, 0.0f, kFixtureBlock * r}, true);
  auto limit = [](RoadKind k) { return k == RoadKind::Street ? 50.0f : 60.0f; };
  // Each node is joined only to its next neighbour in the row, and below only to the next in the
  // column, so no road is added twice: 20 + 20 = 40 roads.
  for (int r = 0; r < kFixtureNodes; ++r)
    for (int c = 0; c + 1 < kFixtureNodes; ++c) g.AddRoad(node[r][c], node[r][c + 1], KindOf(r), limit(KindOf(r)));
  for (int c = 0; c < kFixtureNodes; ++c)
    for (int r = 0; r + 1 < kFixtureNodes; ++r) g.AddRoad(node[r][c], node[r + 1][c], KindOf(c), limit(KindOf(c)));
}

}  // namespace

Vec3 FixtureSpawn() {
  // On the middle avenue's eastbound lane (the right-hand side of the road: south of its middle).
  return {40.0f, 0.0f, kFixtureBlock * (kFixtureNodes / 2) - 1.75f};
}

void BuildTrafficFixture(engine::Scene&) {
  engine::Engine& e = engine::Eng();
  art::ApplyOutdoorLook(e.GetService<engine::RenderSettings>());
  SceneObject* world = e.CreateObject("World");
  Ground(world);
  auto* network = e.CreateObject("RoadNetwork")->Add<engine::RoadNetwork>();
  Roads(network->graph);

  SceneObject* police = e.CreateObject("PoliceChaseElements");
  SceneObject* spawner = e.CreateObject("TransficSpawner");
  SceneObject* settings = e.CreateObject("TrafficSettings");
  CityTrafficPlan plan{&network->graph,
                       FixtureSpawn(),
                       {{225.0f, 0.0f, 0.0f}, {kSize, 0.0f, 375.0f}, {375.0f, 0.0f, kSize}, {0.0f, 0.0f, 525.0f}},
                       spawner,
                       settings,
                       police};
  AddCityTraffic(plan);
  const bool chase = engine::Prefs().Get(keys::PoliceChaseGameplay) == 1;
  police->SetActive(chase);
  spawner->SetActive(!chase);
  settings->SetActive(!chase);

  const auto& cars = cars::LoadedContent().cars;
  // Without cars the scene stays drivable by traffic only. The return also protects the clamp
  // below, whose upper bound would be -1, under its lower bound. With 3 cars, a saved 7 becomes 2.
  if (cars.empty()) return;
  const int id = std::clamp(engine::Prefs().Get(keys::PlayerVehicleID), 0, static_cast<int>(cars.size()) - 1);
  SceneObject* car = SpawnPlayerCar(cars[static_cast<size_t>(id)].templateName, FixtureSpawn(),
                                    engine::FromEuler({0.0f, kFixtureSpawnYaw, 0.0f}));
  engine::Ref<engine::CarController> controller;
  SetUpModeCar(DrivingMode::City, car, controller);
}

}  // namespace backlot::content
