// The menu's garage frame with a car on show and the rim screen open, in two states of the same
// run: a fresh garage, and the same garage after 1,000 rim previews (every preview replaces the
// car's four wheels). The second should cost what the first does: previews leave nothing behind.
//
// GarageFrame/0: fresh; GarageFrame/1000: after the previews, the last one the car's own rim.
// Counters:
//   objects    scene objects under the car on show (the same in both when nothing piles up)
//   frame_us   one engine frame (wall time; the machine may be loaded: compare the two rows)
#include "app/Game.h"
#include "content/Scenes.h"
#include "garage/CustomizationPreviews.h"
#include "garage/VehicleDataManager.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/storage/Prefs.h"
#include "shell/PrefKeys.h"
#include "shell/SceneNames.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60.0;

size_t CountTree(const engine::SceneObject* o) {
  size_t n = 1;
  for (size_t i = 0; i < o->ChildCount(); ++i) n += CountTree(o->Child(i));
  return n;
}

// The menu, headless, with car 0 on show and the rim screen open.
class Garage {
 public:
  Garage() : dir_(fs::temp_directory_path() / fmt::format("backlot_customisation_bench_{}", ::getpid())) {
    engine::log::SetConsole(false);
    fs::remove_all(dir_);
    backlot::GameOptions options;
    options.headless = true;
    options.dataDir = dir_.string();
    options.startScene = std::string(backlot::kMainMenuScene);
    options.frameTime = kFrame;
    game_ = std::make_unique<backlot::Game>(options);
    std::string error;
    if (!game_->Setup(&error)) return;
    game_->Boot();
    for (int i = 0; i < 30; ++i) game_->Frame(kFrame);
    engine::Engine& e = game_->GetEngine();
    car_ = e.Find("Car_0");
    if (!car_) car_ = e.Spawn("Car_0", engine::Vec3(0.0f), engine::Identity());  // a menu without its cars
    if (car_) car_->Show();
    if (engine::SceneObject* panel = e.Find("Rims_CustomizePanel")) panel->Show();
    for (int i = 0; i < 6; ++i)
      if (engine::SceneObject* o = e.Find(fmt::format("ApplyWheels_{}", i))) rims_.push_back(o->Get<backlot::ApplyWheels>());
    ok_ = car_ && rims_.size() == 6;
    game_->Frame(kFrame);
  }
  ~Garage() {
    game_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool Ok() const { return ok_; }
  void Frame() { game_->Frame(kFrame); }
  void Previews(int count) {
    for (int i = 0; i < count; ++i) {
      rims_[static_cast<size_t>(i) % rims_.size()]->ChangeWheels();
      if (i % 10 == 9) Frame();  // a player's pace: a few previews a frame at most
    }
    rims_[0]->ChangeWheels();  // back on the rim the car was bought with: the fresh garage's wheels
    Frame();
  }
  size_t Objects() const { return CountTree(car_); }

 private:
  fs::path dir_;
  std::unique_ptr<backlot::Game> game_;
  engine::SceneObject* car_ = nullptr;
  std::vector<backlot::ApplyWheels*> rims_;
  bool ok_ = false;
};

Garage& Shared() {
  static Garage garage;
  return garage;
}

void BM_GarageFrame(benchmark::State& state) {
  Garage& g = Shared();
  if (!g.Ok()) {
    state.SkipWithError("the menu has no car or no rim screen");
    return;
  }
  static bool previewed = false;
  if (state.range(0) > 0 && !previewed) {
    g.Previews(static_cast<int>(state.range(0)));
    previewed = true;
  }
  using Clock = std::chrono::steady_clock;
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    g.Frame();
    total += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }
  state.counters["frame_us"] = total / static_cast<double>(state.iterations());
  state.counters["objects"] = static_cast<double>(g.Objects());
}
// Fresh first, then after the previews: the same garage, in this order.
BENCHMARK(BM_GarageFrame)->Name("GarageFrame")->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
