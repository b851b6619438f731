// The physics floor of a driving scene: one car driving in circles (a raycast vehicle on our line
// casts, or a box pushed by a force), N static boxes far away, M trigger volumes across the
// driving area, K small awake dynamic bodies. Each iteration times a bare Bullet step of the world
// and, on the same world, one engine frame with exactly one fixed step (the world step plus
// hand-move checks, pose write-back, trigger and contact events).
//
// Counters: bare_us and full_us per step, overhead_pct = full / bare - 1.
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

using namespace engine;

constexpr float kStep = 0.02f;

class Listener final : public Component {
 public:
  void OnTriggerEnter(Collider&) override { ++events; }
  void OnTriggerLeave(Collider&) override { ++events; }
  int events = 0;
};

// The vehicle's wheels look for the road through the engine's line casts, past the car itself.
class WheelRays final : public btVehicleRaycaster {
 public:
  WheelRays(Physics& physics, const RigidBody* self) : physics_(physics), self_(self) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    const Vec3 a(from.x(), from.y(), from.z()), b(to.x(), to.y(), to.z());
    RaycastHit hit;
    if (!physics_.Linecast(a, b, AllLayers, hit, QueryTriggers::Ignore, self_)) return nullptr;
    result.m_hitPointInWorld.setValue(hit.point.x, hit.point.y, hit.point.z);
    result.m_hitNormalInWorld.setValue(hit.normal.x, hit.normal.y, hit.normal.z);
    result.m_distFraction = hit.distance / glm::length(b - a);
    return hit.collider.Get();
  }

 private:
  Physics& physics_;
  const RigidBody* self_;
};

struct DrivingScene {
  Engine e;
  Physics& physics = e.GetService<Physics>();
  SceneObject* car = nullptr;
  Listener* ears = nullptr;
  std::unique_ptr<WheelRays> rays;
  std::unique_ptr<btRaycastVehicle> vehicle;

  ~DrivingScene() {
    if (vehicle) physics.RemoveAction(vehicle.get());
  }

  DrivingScene(int statics, int triggers, int dynamics, bool merge, bool raycastVehicle) {
    auto box = [this](const char* name, Vec3 pos, Vec3 size, const RigidBodySetup* body, bool trigger) {
      Engine::BuildScope build(e);
      SceneObject* o = e.CreateObject(name);
      o->GetTransform().SetPosition(pos);
      if (body) o->Add<RigidBody>(*body);
      o->Add<BoxCollider>(size)->SetTrigger(trigger);
      return o;
    };
    box("Ground", Vec3(0, -0.5f, 0), Vec3(400, 1, 400), nullptr, false);
    // Scenery far from the car: a block of the city it is not driving in.
    const int side = int(std::ceil(std::sqrt(float(statics))));
    for (int i = 0; i < statics; ++i)
      box("Block", Vec3(1000.0f + float(i % side) * 5, 1, float(i / side) * 5 - 250), Vec3(2.0f), nullptr, false);
    // Trigger volumes on a grid over the driving area; the car's circle crosses some of them.
    const int tside = int(std::ceil(std::sqrt(float(triggers))));
    for (int i = 0; i < triggers; ++i)
      box("Zone", Vec3(float(i % tside) * 8 - 4 * float(tside), 1, float(i / tside) * 8 - 4 * float(tside)),
          Vec3(3, 2, 3), nullptr, true);
    // Props resting on the ground, kept awake.
    RigidBodySetup prop;
    prop.mass = 20;
    prop.canSleep = false;
    const int pside = int(std::ceil(std::sqrt(float(dynamics))));
    for (int i = 0; i < dynamics; ++i)
      box("Prop", Vec3(60.0f + float(i % pside) * 1.5f, 0.25f, 60.0f + float(i / pside) * 1.5f), Vec3(0.5f), &prop,
          false);
    RigidBodySetup carSetup;
    carSetup.mass = 1200;
    carSetup.canSleep = false;
    if (raycastVehicle) {
      // Body low in the compound: the shell sits above the centre of mass.
      Engine::BuildScope build(e);
      car = e.CreateObject("Car");
      car->GetTransform().SetPosition(Vec3(0, 0.9f, -40));
      car->Add<RigidBody>(carSetup);
      car->Add<BoxCollider>(Vec3(1.8f, 0.6f, 4.2f), Vec3(0, 0.4f, 0));
    } else {
      // Hovers like a car on its wheels: no body contact with the road.
      carSetup.useGravity = false;
      carSetup.constraints = Freeze::PositionY | Freeze::Rotation;
      car = box("Car", Vec3(40, 1, 0), Vec3(1.8f, 1.2f, 4.2f), &carSetup, false);
    }
    ears = car->Add<Listener>();
    if (raycastVehicle) {
      RigidBody* rb = car->Get<RigidBody>();
      rays = std::make_unique<WheelRays>(physics, rb);
      btRaycastVehicle::btVehicleTuning tuning;
      vehicle = std::make_unique<btRaycastVehicle>(tuning, rb->BulletBody(), rays.get());
      vehicle->setCoordinateSystem(0, 1, 2);
      for (int w = 0; w < 4; ++w) {
        const bool front = w < 2;
        btWheelInfo& wheel = vehicle->addWheel(btVector3(w % 2 ? 0.8f : -0.8f, 0.1f, front ? 1.3f : -1.3f),
                                               btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.4f, 0.35f, tuning, front);
        wheel.m_suspensionStiffness = 20;
        wheel.m_wheelsDampingRelaxation = 2.3f;
        wheel.m_wheelsDampingCompression = 4.4f;
        wheel.m_frictionSlip = 2.0f;
        wheel.m_rollInfluence = 0.1f;
      }
      physics.AddAction(vehicle.get());
    }
    if (merge) physics.MergeStatics();
    for (int i = 0; i < 50; ++i) Frame();
  }

  // Holds 15 m/s on a circle: the vehicle by a fixed steer, the box on 40 m round the origin.
  void Drive() {
    if (vehicle) {
      const float speed = std::fabs(vehicle->getCurrentSpeedKmHour()) / 3.6f;
      for (int w = 0; w < 4; ++w) {
        vehicle->setSteeringValue(w < 2 ? 0.12f : 0.0f, w);
        vehicle->applyEngineForce(w >= 2 && speed < 15 ? 1500.0f : 0.0f, w);
      }
      return;
    }
    RigidBody* rb = car->Get<RigidBody>();
    const Vec3 p = rb->WorldCenterOfMass();
    const Vec3 v = rb->Velocity();
    const Vec3 radial = Normalized(Vec3(p.x, 0, p.z));
    const Vec3 tangent(-radial.z, 0, radial.x);
    const float speed = glm::dot(v, tangent);
    const float m = rb->Mass();
    const Vec3 f = tangent * (m * 2.0f * (15.0f - speed)) - radial * (m * speed * speed / 40.0f) -
                   radial * (m * 2.0f * (glm::length(Vec3(p.x, 0, p.z)) - 40.0f)) - (v - tangent * speed) * m;
    rb->AddForce(f);
  }

  void Frame() {
    Drive();
    e.Frame(kStep);
  }
  void Bare() {
    Drive();
    physics.World().stepSimulation(kStep, 0);
  }
};

void BM_PhysicsFloor(benchmark::State& state) {
  log::SetConsole(false);
  DrivingScene scene(int(state.range(0)), int(state.range(1)), int(state.range(2)), state.range(3) != 0,
                     state.range(4) != 0);
  using Clock = std::chrono::steady_clock;
  double bare = 0, full = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    scene.Bare();
    const auto t1 = Clock::now();
    scene.Frame();
    const auto t2 = Clock::now();
    bare += std::chrono::duration<double, std::micro>(t1 - t0).count();
    full += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  const double n = double(state.iterations());
  state.counters["bare_us"] = bare / n;
  state.counters["full_us"] = full / n;
  state.counters["overhead_pct"] = bare > 0 ? (full / bare - 1) * 100 : 0;
  const PhysicsStats s = scene.physics.Stats();
  state.counters["objects"] = double(s.collisionObjects);
  state.counters["trigger_events"] = double(scene.ears->events);
  state.counters["car_speed"] = glm::length(scene.car->Get<RigidBody>()->Velocity());
}

// car: 1 raycast vehicle, 0 box pushed by a force. merged: static boxes merged into tiles.
BENCHMARK(BM_PhysicsFloor)
    ->ArgNames({"static", "triggers", "dynamic", "merged", "car"})
    ->ArgsProduct({{0, 1000, 10000}, {0, 50, 500}, {0, 50, 200}, {1}, {1}})
    ->Args({0, 0, 0, 1, 0})
    ->Args({10000, 0, 0, 1, 0})
    ->Args({10000, 500, 0, 1, 0})
    ->Args({10000, 500, 200, 1, 0})
    ->Args({10000, 0, 0, 0, 1})
    ->Args({10000, 500, 200, 0, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
