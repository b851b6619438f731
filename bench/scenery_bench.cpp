// The cost of the scenery in a driving frame: the same scene headless with and without the city's
// ambient scenery added (AddCityScenery: 12 billboards turning through their patterns, turbines,
// cranes, rooftop signs, the sky dome, clouds and the scrolling ticker and water), in one run.
//
// SceneryFrame/base:B/scenery:S: one engine frame of 1/60 s, the player's car standing with its
// engine running. base 0 is the city scene ("Gameplay_City" as built today), base 1 the parking
// scene (mission 0), a full driving scene with its car, lot and props; scenery 0 is the scene as
// it is, scenery 1 the same scene with the city's scenery added at its centre.
//   frame_us    one engine frame
//   components  live components of the scene (what the frame walks)
// Headless: the frame's game code only (billboards, rotators, fades); the drawing is not in it.
#include "app/Game.h"
#include "content/Scenery.h"
#include "content/Scenes.h"
#include "content/cars/Garage.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/render/Material.h"
#include "platform/storage/Prefs.h"
#include "shell/PrefKeys.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace backlot;

constexpr double kFrame = 1.0 / 60.0;

// The city's scenery around `centre`, as a city builder would place it along its avenues.
content::CitySceneryPlan Plan(engine::Vec3 centre) {
  content::CitySceneryPlan plan;
  for (int i = 0; i < 12; ++i) {
    const float a = i * engine::Pi / 6.0f;
    const engine::Vec3 at = centre + engine::Vec3(std::cos(a), 0.0f, std::sin(a)) * 60.0f;
    plan.billboards.push_back({at, content::BillboardYawFacing(at, centre)});
  }
  for (int i = 0; i < 3; ++i) plan.turbines.push_back({centre + engine::Vec3(-300.0f, 0.0f, i * 80.0f), 0.0f});
  for (int i = 0; i < 3; ++i) plan.cranes.push_back({centre + engine::Vec3(150.0f, 0.0f, i * 60.0f), i * 40.0f});
  for (int i = 0; i < 6; ++i) plan.rooftopSigns.push_back({centre + engine::Vec3(i * 40.0f - 100.0f, 30.0f, 120.0f), 0.0f});
  plan.newsTicker = {centre + engine::Vec3(0.0f, 12.0f, 90.0f), 0.0f};
  plan.centre = centre;
  plan.radius = 500.0f;
  plan.harbourWater = engine::Material::Create("BenchHarbourWater");
  return plan;
}

void SceneryFrame(benchmark::State& state) {
  const bool parking = state.range(0) == 1, scenery = state.range(1) == 1;
  engine::log::SetConsole(false);
  const fs::path dir = fs::temp_directory_path() / ("bl_scenery_bench_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  {
    GameOptions options;
    options.headless = true;
    options.dataDir = dir.string();
    options.startScene = parking ? std::string(content::kParkingScene) : std::string(content::kCityScene);
    Game game(options);
    std::string error;
    if (!game.Setup(&error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    engine::Engine& e = game.GetEngine();
    e.RegisterScene("SceneryBench", [parking, scenery](engine::Scene& s) {
      content::cars::EnsureGarageHolder();
      if (parking) content::BuildParking(s);
      else content::BuildCity(s);
      if (scenery) content::AddCityScenery(Plan({0.0f, 0.0f, 0.0f}));
    });
    engine::Prefs().Set(keys::CurrentSelectedParkingEvent, 0);
    game.Boot();  // the start scene first, so the first frame does not load it over the bench's
    e.LoadScene("SceneryBench");
    for (int i = 0; i < 120; ++i) game.Frame(kFrame);  // past the start
    size_t components = 0;
    e.ForEachFindable(false, [&components](engine::SceneObject* o) {
      components += o->Components().size();
      return false;
    });
    double seconds = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      game.Frame(kFrame);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["frame_us"] = benchmark::Counter(seconds * 1e6 / static_cast<double>(state.iterations()));
    state.counters["components"] = static_cast<double>(components);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

BENCHMARK(SceneryFrame)->ArgNames({"base", "scenery"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
