/*
 * Puts police cars and then traffic cars on a city's lanes while the scene is built. The lane
 * places the police take are handed on when the traffic's start places are chosen. The traffic may
 * drive on a cut copy of the road graph, kept in a component on the spawner's object; spawner,
 * drivers and start places then share that copy, while the police keep the full graph. In both
 * groups a car is posed on its lane, built from a catalogue body, given its role's setup and only
 * then given its driver.
 */
#include "content/CityTraffic.h"

#include "content/cars/CarContent.h"
#include "content/cars/Garage.h"
#include "modes/TrafficSettings.h"
#include "modes/TransficSpawner.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/LaneDriver.h"
#include "platform/vehicle/PoliceCarAI.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace backlot::content {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec3;

// Street colours: the traffic cycles through them and through the catalogue's bodies.
constexpr std::array<Color, 6> kTrafficPaints{{
    {0.72f, 0.1f, 0.08f, 1.0f},   // red
    {0.12f, 0.22f, 0.55f, 1.0f},  // blue
    {0.85f, 0.85f, 0.82f, 1.0f},  // white
    {0.2f, 0.2f, 0.22f, 1.0f},    // charcoal
    {0.78f, 0.62f, 0.12f, 1.0f},  // mustard
    {0.2f, 0.45f, 0.25f, 1.0f},   // green
}};

// Each call makes a new material, so cars share a paint only when the caller passes the same
// pointer on, as the police loop does.
std::shared_ptr<engine::Material> Paint(const std::string& name, Color colour) {
  auto m = engine::Material::Create(name);
  m->SetColor(colour);
  return m;
}

SceneObject* Piece(SceneObject* parent, const char* name, Vec3 size, Vec3 at, std::shared_ptr<engine::Material> material) {
  SceneObject* o = engine::Eng().CreateObject(name, parent);
  o->GetTransform().SetLocalPosition(at);
  auto* r = o->Add<engine::Renderer>();
  r->mesh = engine::Eng().GetService<engine::Meshes>().Primitive(engine::MeshKind::Box, size);
  r->sharedMaterials = {std::move(material)};
  return o;
}

// Tuning the traffic drives with: the car's own, with brakes that never lock.
engine::CarSetup TrafficSetup(const cars::CarDefinition& car) {
  engine::CarSetup s = cars::ControllerSetup(car.tuning);
  s.antiLockBrakes = true;
  s.damageModel = false;
  return s;
}

// The police: four-wheel drive, strong, and kept straight by stability control.
engine::CarSetup PoliceSetup(const cars::CarDefinition& car) {
  engine::CarSetup s = cars::ControllerSetup(car.tuning);
  s.drivenWheels = engine::DrivenWheels::All;
  // A floor, not a fixed value: a body tuned to 500 is raised to 700, one tuned to 900 keeps its
  // 900. The brake torque below works the same way.
  s.engineTorque = std::max(s.engineTorque, 700.0f);
  s.brakeTorque = std::max(s.brakeTorque, 3500.0f);
  s.topSpeedKmh = 170.0f;
  s.downForce = 100.0f;
  s.antiLockBrakes = true;
  s.tractionControl = true;
  s.stabilityControl = true;
  s.damageModel = false;
  return s;
}

// Degrees about the vertical axis, with 0 along +Z and 90 along +X, hence x before z. The height
// is ignored, so a car on a sloping lane still starts level.
float Yaw(Vec3 direction) { return std::atan2(direction.x, direction.z) * engine::Rad2Deg; }

SceneObject* NewCar(SceneObject* parent, std::string name, const engine::RoadGraph::LanePlace& place) {
  SceneObject* o = engine::Eng().CreateObject(std::move(name), parent);
  o->GetTransform().SetPose(place.position + Vec3(0.0f, 0.05f, 0.0f), engine::FromEuler({0.0f, Yaw(place.direction), 0.0f}));
  return o;
}

void AddLightBar(SceneObject& car, const cars::CarLook& look) {
  // The bar's origin sits on the cabin roof, found by stacking the look's heights from the ground
  // up; the pieces below are placed relative to it.
  const float roof = look.rideHeight + look.lowerHeight + look.upperHeight + look.cabinHeight;
  SceneObject* bar = engine::Eng().CreateObject("LightBar", &car);
  bar->GetTransform().SetLocalPosition({0.0f, roof, look.cabinOffset});
  Piece(bar, "Base", {look.width * 0.6f, 0.06f, 0.24f}, {0.0f, 0.03f, 0.0f}, Paint("PoliceBarBase", {0.1f, 0.1f, 0.1f, 1.0f}));
  struct Half {
    const char* name;
    float x;
    Color colour;
  };
  for (const Half& h : {Half{"Red", -1.0f, {0.95f, 0.08f, 0.05f, 1.0f}}, Half{"Blue", 1.0f, {0.1f, 0.25f, 1.0f, 1.0f}}}) {
    auto glow = Paint(fmt::format("PoliceBar{}", h.name), h.colour);
    glow->SetColor("_EmissionColor", h.colour);
    // For a car 2 m wide the lamps are 0.52 m wide and centred 0.3 m either side of the middle,
    // which leaves an 8 cm gap and stays within the 1.2 m base. At height 0.11 their undersides
    // meet the base's top at 0.06.
    SceneObject* lamp = Piece(bar, h.name, {look.width * 0.26f, 0.1f, 0.2f}, {h.x * look.width * 0.15f, 0.11f, 0.0f}, glow);
    auto* light = lamp->Add<engine::Light>();
    light->type = engine::LightType::Point;
    light->color = h.colour;
    light->intensity = 2.5f;
    light->range = 12.0f;
    lamp->Hide();  // dark until the chase
  }
}

Vec3 Flat(Vec3 v) { return {v.x, 0.0f, v.z}; }

// `roads` without the car lanes along `stretches` or into their junctions, and, so no car is left
// at a dead end half way along a street, without the rest of each such street to its next junction.
engine::RoadGraph WithoutStretches(const engine::RoadGraph& roads, const std::vector<RoadStretch>& stretches) {
  const auto& nodes = roads.Nodes();
  const auto& lanes = roads.Lanes();
  auto along = [&](const engine::RoadLane& lane) {
    const Vec3 a = nodes[static_cast<size_t>(lane.from)].position, b = nodes[static_cast<size_t>(lane.to)].position;
    for (const RoadStretch& s : stretches) {
      const Vec3 d = Flat(s.to - s.from);
      const float length = engine::Magnitude(d);
      // A stretch with no length has no direction to divide out, so it removes nothing.
      if (length < 1e-3f) continue;
      const Vec3 u = d / length;
      auto inside = [&](Vec3 p) {
        const Vec3 rel = Flat(p - s.from);
        // Distance along the stretch; what remains of rel after taking u * t away is the sideways
        // offset. The two ends are excluded, while a point exactly halfWidth to the side counts as
        // inside.
        const float t = glm::dot(rel, u);
        return t > 0.0f && t < length && engine::Magnitude(rel - u * t) <= s.halfWidth;
      };
      // Lanes within about 26 degrees of the stretch count as running along it, and the absolute
      // value takes in both directions of travel. The midpoint catches a long lane whose ends both
      // lie beyond a short stretch.
      const Vec3 ab = Flat(b - a);
      if (engine::Magnitude(ab) > 1e-3f && std::abs(glm::dot(ab / engine::Magnitude(ab), u)) > 0.9f &&
          (inside(a) || inside(b) || inside(0.5f * (a + b))))
        return true;
      // The streets crossing it stop short of it: no car crosses a camera's road either.
      if ((nodes[static_cast<size_t>(lane.from)].junction && inside(a)) || (nodes[static_cast<size_t>(lane.to)].junction && inside(b)))
        return true;
    }
    return false;
  };
  std::vector<bool> removed(lanes.size(), false);
  // Pavements are never removed, and the spreading below skips them too.
  for (size_t i = 0; i < lanes.size(); ++i) removed[i] = lanes[i].kind != engine::RoadKind::Pavement && along(lanes[i]);
  // A node that is no junction joins the two halves of a street: a street cut on one side is cut on both.
  for (bool changed = true; changed;) {
    // Repeats until a pass removes nothing, since each removal can cut a further node. With
    // junction, a, b, junction in a row and only the lane a to b removed, the first pass takes
    // both outer lanes because a and b are cut, and the second finds nothing more. Junctions never
    // pass a cut on, and removals are never undone, so the loop ends.
    changed = false;
    std::vector<int> cut(nodes.size(), 0);
    for (size_t i = 0; i < lanes.size(); ++i) {
      if (lanes[i].kind == engine::RoadKind::Pavement) continue;
      if (removed[i])
        for (int n : {lanes[i].from, lanes[i].to}) ++cut[static_cast<size_t>(n)];
    }
    for (size_t i = 0; i < lanes.size(); ++i) {
      if (removed[i] || lanes[i].kind == engine::RoadKind::Pavement) continue;
      for (int n : {lanes[i].from, lanes[i].to})
        if (!nodes[static_cast<size_t>(n)].junction && cut[static_cast<size_t>(n)] > 0) {
          removed[i] = true;
          changed = true;
        }
    }
  }
  engine::RoadGraph out;
  // Every node is copied in its old order, even one left without lanes, because the lanes refer to
  // nodes by index.
  for (const engine::RoadNode& n : nodes) out.AddNode(n.position, n.junction);
  for (size_t i = 0; i < lanes.size(); ++i)
    if (!removed[i]) out.AddLane(lanes[i].from, lanes[i].to, lanes[i].kind, lanes[i].speedLimitKmh, lanes[i].width);
  return out;
}

}  // namespace

void AddCityTraffic(const CityTrafficPlan& plan) {
  const cars::GarageContent& content = cars::LoadedContent();
  // Checked before anything is created, so a plan that fails here leaves the scene untouched.
  if (!plan.roads || plan.roads->NearestNode(plan.playerSpawn) == engine::RoadGraph::None) {
    engine::log::Error("AddCityTraffic: the plan has no car lanes; no traffic and no police");
    return;
  }
  if (content.cars.empty()) {
    engine::log::Error("AddCityTraffic: the garage content has no cars");
    return;
  }
  const int bodies = static_cast<int>(content.cars.size());

  // Police first: the traffic keeps clear of their stations.
  std::vector<Vec3> stations;
  if (plan.policeChaseElements) {
    auto paint = Paint("PolicePaint", {0.93f, 0.93f, 0.95f, 1.0f});
    for (size_t i = 0; i < plan.policeStations.size(); ++i) {
      // The station is only a hint: the car stands at the nearest place on a lane, and that place
      // is what the traffic is told about.
      const engine::RoadGraph::LanePlace place = plan.roads->NearestLane(plan.policeStations[i]);
      // Steps through the catalogue by threes so that neighbouring stations differ: with 4 bodies,
      // stations 0 to 3 get bodies 0, 3, 2 and 1.
      const int body = static_cast<int>(i * 3 % static_cast<size_t>(bodies));
      SceneObject* o = NewCar(plan.policeChaseElements, fmt::format("PoliceCar_{}", i), place);
      engine::CarController* car = cars::BuildAiCar(*o, body, paint);
      car->ApplySetup(PoliceSetup(content.cars[static_cast<size_t>(body)]));
      AddLightBar(*o, content.cars[static_cast<size_t>(body)].look);
      auto* ai = o->Add<engine::PoliceCarAI>();
      ai->roads = plan.roads;
      // Looked up by name, so the light bar must already have been added.
      ai->LightBar = o->FindChild("LightBar");
      auto* siren = o->Add<engine::AudioSource>();
      siren->clip = engine::Eng().GetService<engine::AudioClips>().Get("siren");
      siren->loop = true;
      siren->spatialBlend = 1.0f;
      siren->minDistance = 8.0f;
      siren->maxDistance = 400.0f;
      stations.push_back(place.position);
    }
  }

  if (plan.trafficSettings && plan.transficSpawner) {
    // The plan's graph is used directly unless something is to be kept clear. Either way only the
    // pointer is handed out, so the graph must outlive the spawner and the drivers.
    const engine::RoadGraph* roads = plan.roads;
    if (!plan.keepClear.empty())
      roads = &(plan.transficSpawner->Add<engine::RoadNetwork>()->graph = WithoutStretches(*plan.roads, plan.keepClear));
    auto* settings = plan.trafficSettings->Add<TrafficSettings>();
    auto* spawner = plan.transficSpawner->Add<TransficSpawner>();
    spawner->roads = roads;
    spawner->playerSpawn = plan.playerSpawn;
    spawner->settings = settings;
    const auto places =
        TransficSpawner::StartPlaces(*roads, plan.playerSpawn, settings->carCount, settings->clearOfSpawn,
                                                    settings->farFromPlayer - 20.0f, stations);
    // Fewer places than asked for is not an error; the loop below builds one car for each place
    // found.
    if (static_cast<int>(places.size()) < settings->carCount)
      engine::log::Info("AddCityTraffic: room for {} of {} traffic cars", places.size(), settings->carCount);
    for (size_t i = 0; i < places.size(); ++i) {
      const int body = static_cast<int>(i % static_cast<size_t>(bodies));
      // The division shifts the colour each time the catalogue wraps round. With 6 bodies and 6
      // paints, car 0 is body 0 in paint 0 and car 6 is body 0 in paint 1; without the shift each
      // body would keep one paint.
      const size_t colour = (i / static_cast<size_t>(bodies) + i) % kTrafficPaints.size();
      SceneObject* o = NewCar(plan.transficSpawner, fmt::format("TrafficCar_{}", i), places[i]);
      engine::CarController* car =
          cars::BuildAiCar(*o, body, Paint(fmt::format("TrafficPaint_{}_{}", body, colour), kTrafficPaints[colour]));
      car->ApplySetup(TrafficSetup(content.cars[static_cast<size_t>(body)]));
      auto* driver = o->Add<engine::LaneDriver>();
      // Must be the graph the start places were found on, and it is set before Start puts the
      // driver on its place.
      driver->roads = roads;
      driver->Start(places[i]);
    }
  }
}

}  // namespace backlot::content
