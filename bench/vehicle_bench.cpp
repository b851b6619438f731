// Costs of the car: one physics step of driving cars (their controllers plus the world step), the
// controller's own share of it, and how many times faster than real time the headless game
// drives the test track with the autopilot.
#include "app/Game.h"
#include "content/TestTrack.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/CarRig.h"
#include "platform/vehicle/VehicleSceneManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace engine;

constexpr double kStep = 0.02;  // a frame of one physics step

// Flat ground, a few walls, and `cars` cars driving in circles.
struct Circuit {
  Engine e;
  std::vector<CarController*> cars;

  explicit Circuit(int count) {
    log::SetConsole(false);
    Engine::BuildScope build(e);
    SceneObject* g = e.CreateObject("Ground");
    g->Add<MeshCollider>(std::vector<Vec3>{{-2000, 0, -2000}, {-2000, 0, 2000}, {2000, 0, 2000}, {2000, 0, -2000}},
                         std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
    for (int i = 0; i < 8; ++i) {
      SceneObject* w = e.CreateObject("Wall" + std::to_string(i));
      w->GetTransform().SetPosition(Vec3(-300.0f + 80.0f * i, 1.0f, 300.0f));
      w->Add<BoxCollider>(Vec3(20, 2, 1));
    }
    CarSetup s;
    s.topSpeedKmh = 90;
    for (int i = 0; i < count; ++i) {
      SceneObject* o = e.CreateObject("Car" + std::to_string(i));
      o->GetTransform().SetPosition(Vec3(40.0f * i, 0.0f, 0.0f));
      CarController* car = BuildSimpleCar(*o, CarBody{}, s);
      car->SetInputs({1.0f, 0.0f, 0.4f, false, 0.0f});
      cars.push_back(car);
    }
  }
  void Warm() {
    for (int i = 0; i < 250; ++i) e.Frame(kStep);  // up to speed, turning
  }
};

void CarStep(benchmark::State& state) {
  Circuit c(static_cast<int>(state.range(0)));
  c.Warm();
  for (auto _ : state) c.e.Frame(kStep);
  state.counters["per_car_step"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(CarStep)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

// The controller's own part of the step: its line casts and force sums, without the world step.
void ControllerOnly(benchmark::State& state) {
  Circuit c(1);
  c.Warm();
  CarController* car = c.cars.front();
  for (auto _ : state) car->OnPhysicsStep();
}
BENCHMARK(ControllerOnly)->Unit(benchmark::kMicrosecond);

// The headless game on the test track: the autopilot drives the cornered lane into the target
// box again and again, at the runner's 1/60 s frames. "x_realtime" is game seconds per wall second.
void TestTrackHeadless(benchmark::State& state) {
  log::SetConsole(false);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "backlot_vehicle_bench";
  std::filesystem::create_directories(dir);
  backlot::GameOptions options;
  options.headless = true;
  options.dataDir = dir.string();
  options.startScene = std::string(backlot::content::kTestTrackScene);
  backlot::Game game(options);
  std::string why;
  if (!game.Setup(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  game.Frame();
  Engine& e = game.GetEngine();
  CarController* car = VehicleSceneManager::Get().PlayerCar();
  SceneObject* start = e.Find("CornerStart");
  SceneObject* target = e.Find("TargetBox");
  if (!car || !start || !target) {
    state.SkipWithError("the test track lacks its car, CornerStart or TargetBox");
    return;
  }
  auto* pilot = car->Owner()->Add<Autopilot>();
  auto lap = [&] {
    car->Teleport(start->GetTransform().Position(), start->GetTransform().Rotation());
    pilot->DriveTo(target);
  };
  lap();
  int64_t frames = 0;
  for (auto _ : state) {
    game.Frame();
    ++frames;
    if (pilot->Arrived()) lap();
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(frames) * options.frameTime, benchmark::Counter::kIsRate);
  std::filesystem::remove_all(dir);
}
BENCHMARK(TestTrackHeadless)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
