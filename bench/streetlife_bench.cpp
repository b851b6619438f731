// The street life's share of a city frame. The real free-roam city ("Gameplay_City", the garage's
// first car) is loaded headless; the car drives on up the avenue from the spawn with the
// autopilot heading for the roam points in turn. "without" removes every street-life object right
// after the load (pedestrians, furniture, gates, reverb, sound and culling zones), so the two runs
// differ only by it.
//
// StreetLifeFrame/with, StreetLifeFrame/without: whole engine frames of 1/60 s.
//   frame_us      one engine frame
//   objects       objects and components of the loaded scenes
// StreetLifeShare: both runs, the one after the other, 1200 frames each, three rounds interleaved.
//   with_us, without_us, share_pct   (with - without) / with
#include "app/Game.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/storage/Prefs.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleSceneManager.h"
#include "shell/PrefKeys.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;

size_t CountObjects(const engine::SceneObject& o) {
  size_t n = 1 + o.Components().size();
  for (size_t i = 0; i < o.ChildCount(); ++i) n += CountObjects(*o.Child(i));
  return n;
}

bool StreetLifeRoot(std::string_view name) {
  for (std::string_view prefix : {"StreetFurniture", "Gate_", "ReverbTrigger_", "AudioZone_", "CityBlock_", "CullZone_", "CarPark",
                                  "Underpass"})
    if (name.starts_with(prefix)) return true;
  return false;
}

class StreetRun {
 public:
  explicit StreetRun(bool streetLife) : dir_(fs::temp_directory_path() / fmt::format("bl_streetbench_{}", ::getpid())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    engine::log::SetConsole(false);
    backlot::GameOptions o;
    o.headless = true;
    o.dataDir = dir_.string();
    o.startScene = "Gameplay_City";
    game_ = std::make_unique<backlot::Game>(o);
    if (!game_->Setup(&error_)) return;
    engine::Prefs().Set(backlot::keys::PoliceChaseGameplay, 0);
    engine::Prefs().Set(backlot::keys::PlayerVehicleID, 0);
    game_->Boot();
    for (int i = 0; i < 30; ++i) game_->Frame(kFrame);
    engine::Engine& e = game_->GetEngine();
    if (!streetLife) {
      if (engine::SceneObject* people = e.Find("PadestriansParent"))
        for (size_t i = 0; i < people->ChildCount(); ++i) e.Destroy(people->Child(i));
      for (auto& root : e.ActiveScene()->Roots())
        if (StreetLifeRoot(root->Name())) e.Destroy(root.get());
      game_->Frame(kFrame);
    }
    for (engine::SceneObject* p = nullptr; (p = e.Find(fmt::format("RoamPoint_{}", points_.size())));) points_.push_back(p->GetTransform().Position());
    engine::CarController* car = engine::VehicleSceneManager::Get().PlayerCar();
    ok_ = !points_.empty() && car;
    if (!ok_) {
      error_ = "no car or no roam points in the city";
      return;
    }
    pilot_ = car->Owner()->Add<engine::Autopilot>();
    pilot_->DriveTo(points_[0]);
    for (int i = 0; i < 90; ++i) Frame();
  }
  ~StreetRun() {
    game_.reset();
    fs::remove_all(dir_);
  }
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }

  void Frame() {
    game_->Frame(kFrame);
    if (pilot_ && pilot_->Arrived()) pilot_->DriveTo(points_[++next_ % points_.size()]);
  }
  size_t Objects() {
    size_t n = 0;
    for (auto& root : game_->GetEngine().ActiveScene()->Roots()) n += CountObjects(*root);
    return n;
  }

 private:
  fs::path dir_;
  std::unique_ptr<backlot::Game> game_;
  std::string error_;
  bool ok_ = false;
  std::vector<engine::Vec3> points_;
  size_t next_ = 0;
  engine::Autopilot* pilot_ = nullptr;
};

[[gnu::noinline]] void TimedFrame(StreetRun& run) { run.Frame(); }

double MeasureFrames(StreetRun& run, int frames) {
  const auto t0 = Clock::now();
  for (int i = 0; i < frames; ++i) TimedFrame(run);
  return std::chrono::duration<double>(Clock::now() - t0).count() / frames;
}

void StreetLifeFrame(benchmark::State& state, bool streetLife) {
  StreetRun run(streetLife);
  if (!run.Ok()) return state.SkipWithError(run.Error().c_str());
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    TimedFrame(run);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["frame_us"] = seconds / static_cast<double>(state.iterations()) * 1e6;
  state.counters["objects"] = static_cast<double>(run.Objects());
}

void StreetLifeShare(benchmark::State& state) {
  for (auto _ : state) {
    double with = 0, without = 0;
    for (int round = 0; round < 3; ++round)
      for (bool streetLife : {true, false}) {
        StreetRun run(streetLife);
        if (!run.Ok()) return state.SkipWithError(run.Error().c_str());
        (streetLife ? with : without) += MeasureFrames(run, 1200) / 3.0;
      }
    state.counters["with_us"] = with * 1e6;
    state.counters["without_us"] = without * 1e6;
    state.counters["share_pct"] = with > 0 ? (with - without) / with * 100.0 : 0.0;
  }
}

BENCHMARK_CAPTURE(StreetLifeFrame, with, true)->Unit(benchmark::kMicrosecond)->Iterations(1800);
BENCHMARK_CAPTURE(StreetLifeFrame, without, false)->Unit(benchmark::kMicrosecond)->Iterations(1800);
BENCHMARK(StreetLifeShare)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
