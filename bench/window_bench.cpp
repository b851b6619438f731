// The window's frame in the parking scene: the real front end in a 1280x720 window (SDL's
// offscreen driver when there is no display: Mesa's software rasteriser), mission 1 driven by the
// autopilot from its start towards the bay, back to the start each time it arrives.
//
// WindowParking/level:L/shadows:S/aa:A   one whole frame (events, the engine's frame, drawing and
//                                        the swap) at quality level L with the shadow switch S and
//                                        A anti-aliasing samples, as the settings screen sets them
//   frame_ms   wall time of the frame (the manual time); fps = 1000 / frame_ms
//   draw_ms    of which drawing and the swap (the rasteriser finishes the frame inside the swap)
//   cpu_ms     CPU time of the whole process per frame: the drawing thread and the rasteriser's
//              worker threads (on a shared machine the wall time swings, this less)
//   scene_px   width the scene was drawn at (the render scale)
//   draws, shadow_draws, shadow_mpx   the last frame's draw calls, its draws into the shadow map
//              and the megatexels of the map they cover
//
// Frames of the first second (shader compiles, uploads) are not timed.
#include "app/Game.h"
#include "app/window/FrontEnd.h"
#include "content/Scenes.h"
#include "modes/Parking_Missions_Manager.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Quality.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "settings/AdaptiveQuality.h"
#include "shell/PrefKeys.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWidth = 1280, kHeight = 720;

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

void WindowParking(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const bool shadows = state.range(1) != 0;
  const int samples = static_cast<int>(state.range(2));
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path dir = fs::temp_directory_path() / fmt::format("backlot_window_bench_{}", ::getpid());
  fs::remove_all(dir);
  {
    backlot::GameOptions options;
    options.dataDir = dir.string();
    options.startScene = std::string(backlot::content::kParkingScene);
    options.frameTime = kFrame;
    backlot::Game game(options);
    std::string error;
    if (!game.Setup(&error)) return state.SkipWithError(error.c_str());
    engine::Prefs().Set(backlot::keys::CurrentSelectedParkingEvent, 1);
    engine::Prefs().Set(backlot::keys::TotalUnlockedEvents_Parking, 1);
    backlot::window::FrontEnd front(game);
    backlot::window::WindowSetup setup;
    setup.width = kWidth;
    setup.height = kHeight;
    // BACKLOT_GL=es measures the same frames on an OpenGL ES context.
    if (const char* gl = std::getenv("BACKLOT_GL"); gl && backlot::window::ParseGlProfile(gl))
      setup.gl = *backlot::window::ParseGlProfile(gl);
    if (!front.Open(setup, &error)) return state.SkipWithError(error.c_str());
    front.SetKeepFrames(false);  // as a player's run draws
    engine::Engine& e = game.GetEngine();
    auto& quality = e.GetService<engine::Quality>();
    quality.SetLevel(level);
    quality.SetShadows(shadows);
    quality.SetAntiAliasing(samples);

    // The engine start, then the autopilot at the wheel.
    engine::SceneObject* button = nullptr;
    std::string why = "never shown";
    for (int i = 0; i < 600 && !why.empty(); ++i) {
      front.Frame(kFrame);
      button = e.Find("EngineStart_Btn");
      if (button && button->ActiveInHierarchy() && button->Get<engine::Button>())
        why = e.GetService<engine::EventSystem>().Click(*button->Get<engine::Button>());
    }
    if (!why.empty()) return state.SkipWithError(("EngineStart_Btn: " + why).c_str());
    // The case under test holds: the scene's adaptive quality would move the level, and its start
    // puts parking at the lowest level whatever was chosen.
    if (auto* adaptive = backlot::AdaptiveQuality::instance.Get()) adaptive->SetEnabled(false);
    quality.SetLevel(level);
    quality.SetShadows(shadows);
    quality.SetAntiAliasing(samples);
    auto* manager = backlot::Parking_Missions_Manager::instance.Get();
    engine::CarController* car = manager ? manager->car_Controller.Get() : nullptr;
    engine::SceneObject* spot = e.Find("ParkingSpot_1");
    if (!car || !spot) return state.SkipWithError("no player car or no ParkingSpot_1");
    const engine::Vec3 start = car->Owner()->GetTransform().Position();
    const engine::Quat turn = car->Owner()->GetTransform().Rotation();
    auto* pilot = car->Owner()->Add<engine::Autopilot>();
    pilot->DriveTo(spot);
    for (int i = 0; i < 60; ++i) front.Frame(kFrame);

    double draw = 0, cpu = 0;
    for (auto _ : state) {
      const double split0 = front.Split().render + front.Split().swap;
      const double cpu0 = ProcessCpuSeconds();
      const auto t0 = Clock::now();
      front.Frame(kFrame);
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
      cpu += ProcessCpuSeconds() - cpu0;
      draw += front.Split().render + front.Split().swap - split0;
      if (pilot->Arrived()) {
        car->Teleport(start, turn);
        pilot->DriveTo(spot);
      }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["draw_ms"] = 1e3 * draw / n;
    state.counters["cpu_ms"] = 1e3 * cpu / n;
    state.counters["scene_px"] = front.SceneWidth();
    state.counters["samples"] = front.Samples();
    const auto& stats = front.Scene().Stats();
    state.counters["draws"] = stats.drawCalls;
    state.counters["shadow_draws"] = stats.shadowDraws;
    state.counters["shadow_mpx"] = stats.shadowArea * 1e-6;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

int main(int argc, char** argv) {
  auto add = [](int level, int shadows, int samples) {
    benchmark::RegisterBenchmark(fmt::format("WindowParking/level:{}/shadows:{}/aa:{}", level, shadows, samples).c_str(),
                                 WindowParking)
        ->Args({level, shadows, samples})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(300);
  };
  for (int level = 5; level >= 0; --level)
    for (int shadows : {1, 0}) add(level, shadows, 0);
  for (int samples : {2, 4, 8}) add(5, 1, samples);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
