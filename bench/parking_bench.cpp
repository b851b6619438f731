// The parking scene, headless, with the autopilot at the wheel of the player's car.
//
// ParkingFrame/N: whole engine frames of 1/60 s while the autopilot drives mission N from its start
// point into its spot, again and again (back to the start point each time it has stopped in the
// spot, before the fill can win). In the same frames, Bullet's own world step is timed where it
// runs, inside the Physics service's step, through Bullet's profile zone hooks: that is the
// physics floor, what the frames would cost with nothing but the world stepping. (The zone holds
// collision detection, the solver, integration and the actions; the few body loops Bullet runs
// around it, gravity, kinematic poses and force clearing, are left out: under a tenth of a
// microsecond a step in this scene, where the scenery is merged into a few tiles.)
//   frame_us   one engine frame
//   floor_us   the Bullet world step(s) inside one frame (at 1/60 s frames and 1/50 s fixed steps,
//              0 or 1 of them)
//   step_us    one Bullet world step
//   x_floor    frame_us / floor_us: how many times the floor a frame costs
//   drives     drives that ended stopped in the spot during the run (none: labelled, the frames
//              timed were of a car that never got there)
//
// PlayerFrame/N: the same frames with a scripted driver in place of the autopilot, as a player
// drives: inputs set once a frame (throttle, a slow weave of the steering, a brake and a reverse
// now and then), back to the start point every 8 game seconds. No line casts but the wheels'.
//   frame_us   one engine frame (ParkingFrame's frame_us over this one: what the autopilot costs)
//
// ParkingMission/N/cold: mission N played from the scene load to the win panel, as the headless
// runner plays it: the engine start is clicked as soon as it can be, then the autopilot parks and
// the fill wins. One iteration is one whole mission; the time is from the scene load to the frame
// the win panel shows. cold:1 is a fresh game each time in the data folder a first game left (its
// store, the car's save file), the built-in clips forgotten as in a fresh process and read from the
// clip cache that game filled: what every start of the game but its very first does. cold:2 is the
// same in a brand-new data folder each time, as the very first start (and every playtest) is: the
// load then also makes the car's save file, with the syncs that takes. cold:0 is the scene loaded
// again in the same game (what Restart does).
//   x_realtime game seconds per wall second
//   game_s     game seconds the mission took
//   load_ms    wall time of the scene load alone (part of the mission's wall time)
// A mission the autopilot does not win in kMissionLimit game seconds ends the run with an error.
//
// The missions run are the first and the last of the scene's list, read from the scene at start.
#include "app/Game.h"
#include "content/Scenes.h"
#include "modes/ParkingMission_Handler.h"
#include "platform/audio/BuiltInClips.h"
#include "modes/Parking_Missions_Manager.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "shell/LoadingManager.h"
#include "shell/PrefKeys.h"

#include <LinearMath/btQuickprof.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cmath>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kMissionLimit = 240.0;  // game seconds a mission may take before it counts as lost
constexpr double kStartLimit = 10.0;     // game seconds the engine start may take to become clickable

// --- Bullet's world step, timed from its profile zones ----------------------------------------------
// Bullet opens the zone "internalSingleStepSimulation" around each step of the world (collision
// detection, the solver, integration and the actions such as a raycast vehicle). Zones nest; only
// that one is timed.

struct StepTimer {
  const char* zone = nullptr;  // Bullet's name string, once seen
  int depth = 0;
  int stepDepth = -1;
  Clock::time_point began;
  double seconds = 0;
  int64_t steps = 0;
};
StepTimer stepTimer;

void EnterZone(const char* name) {
  StepTimer& t = stepTimer;
  if (t.stepDepth < 0 && (name == t.zone || (!t.zone && std::strcmp(name, "internalSingleStepSimulation") == 0))) {
    t.zone = name;
    t.stepDepth = t.depth;
    t.began = Clock::now();
  }
  ++t.depth;
}

void LeaveZone() {
  StepTimer& t = stepTimer;
  if (--t.depth == t.stepDepth) {
    t.seconds += std::chrono::duration<double>(Clock::now() - t.began).count();
    ++t.steps;
    t.stepDepth = -1;
  }
}

// Times Bullet's world steps while it lives.
class StepTiming {
 public:
  StepTiming() : enter_(btGetCurrentEnterProfileZoneFunc()), leave_(btGetCurrentLeaveProfileZoneFunc()) {
    stepTimer = StepTimer{};
    btSetCustomEnterProfileZoneFunc(&EnterZone);
    btSetCustomLeaveProfileZoneFunc(&LeaveZone);
  }
  ~StepTiming() {
    btSetCustomEnterProfileZoneFunc(enter_);
    btSetCustomLeaveProfileZoneFunc(leave_);
  }
  StepTiming(const StepTiming&) = delete;
  StepTiming& operator=(const StepTiming&) = delete;
  double Seconds() const { return stepTimer.seconds; }
  int64_t Steps() const { return stepTimer.steps; }

 private:
  btEnterProfileZoneFunc* enter_;
  btLeaveProfileZoneFunc* leave_;
};

// --- the headless game in a scratch folder --------------------------------------------------------

class ParkingRun {
 public:
  // `folder`: a data folder to play in as a previous game left it (kept afterwards); empty: a
  // brand-new scratch folder, removed afterwards.
  explicit ParkingRun(int mission, fs::path folder = {})
      : dir_(folder.empty() ? fs::temp_directory_path() / fmt::format("backlot_parking_bench_{}", ::getpid()) : folder),
        scratch_(folder.empty()) {
    if (scratch_) fs::remove_all(dir_);
    backlot::GameOptions options;
    options.headless = true;
    options.dataDir = dir_.string();
    options.startScene = std::string(backlot::content::kParkingScene);
    options.frameTime = kFrame;
    game_ = std::make_unique<backlot::Game>(options);
    if (!game_->Setup(&error_)) return;
    engine::Prefs().Set(backlot::keys::CurrentSelectedParkingEvent, mission);
    engine::Prefs().Set(backlot::keys::TotalUnlockedEvents_Parking, mission);
    ok_ = true;
  }
  ~ParkingRun() {
    game_.reset();
    std::error_code ec;
    if (scratch_) fs::remove_all(dir_, ec);
  }
  ParkingRun(const ParkingRun&) = delete;
  ParkingRun& operator=(const ParkingRun&) = delete;

  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  engine::Engine& E() { return game_->GetEngine(); }
  void Boot() { game_->Boot(); }
  void Frame() {
    game_->Frame(kFrame);
    ++frames_;
  }
  double GameSeconds() const { return static_cast<double>(frames_) * kFrame; }

  // Frames until the engine start can be clicked, clicks it and puts the autopilot on the car,
  // driving to the mission's spot. False with a message in Error() when something is missing.
  bool StartDriving(double began = 0, bool autopilot = true) {
    auto* manager = backlot::Parking_Missions_Manager::instance.Get();
    engine::SceneObject* button = E().Find("EngineStart_Btn");
    if (!manager || !button || !button->Get<engine::Button>()) return Fail("the scene lacks its manager or EngineStart_Btn");
    mission_ = manager->CurrentMission();
    std::string why = "never tried";
    while (GameSeconds() - began < kStartLimit) {
      Frame();
      if (!button->ActiveInHierarchy()) continue;
      why = E().GetService<engine::EventSystem>().Click(*button->Get<engine::Button>());
      if (why.empty()) break;
    }
    if (!why.empty()) return Fail("EngineStart_Btn could not be clicked: " + why);
    car_ = manager->car_Controller.Get();
    spot_ = E().Find(fmt::format("ParkingSpot_{}", mission_));
    if (!car_ || !spot_) return Fail(fmt::format("no player car or no ParkingSpot_{}", mission_));
    if (!car_->EngineRunning()) return Fail("the engine start left the engine off");
    if (!autopilot) return true;
    pilot_ = car_->Owner()->Add<engine::Autopilot>();
    pilot_->DriveTo(spot_);
    return true;
  }

  // Back to the start point for another drive into the spot.
  void DriveAgain() {
    auto* handler = backlot::ParkingMission_Handler::instance.Get();
    engine::SceneObject* start = handler ? handler->MissionStartPosition.Get() : nullptr;
    if (start) car_->Teleport(start->GetTransform().Position(), start->GetTransform().Rotation());
    pilot_->DriveTo(spot_);
  }

  bool Won() const {
    auto* manager = backlot::Parking_Missions_Manager::instance.Get();
    return manager && manager->MissionCompleteScreen.Get() && manager->MissionCompleteScreen->ActiveInHierarchy();
  }

  // Back to the start point without the autopilot.
  void Restart() {
    auto* handler = backlot::ParkingMission_Handler::instance.Get();
    engine::SceneObject* start = handler ? handler->MissionStartPosition.Get() : nullptr;
    if (start) car_->Teleport(start->GetTransform().Position(), start->GetTransform().Rotation());
  }

  int Mission() const { return mission_; }
  engine::Autopilot* Pilot() { return pilot_; }
  engine::CarController* Car() { return car_; }

 private:
  bool Fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  fs::path dir_;
  bool scratch_ = true;
  std::unique_ptr<backlot::Game> game_;
  std::string error_;
  bool ok_ = false;
  int64_t frames_ = 0;
  int mission_ = -1;
  engine::CarController* car_ = nullptr;
  engine::SceneObject* spot_ = nullptr;
  engine::Autopilot* pilot_ = nullptr;
};

// One timed frame, never inlined: instruction counts of the timed frames alone, steady on a busy
// machine, come from callgrind --toggle-collect='*TimedFrame*' (inclusive cost over its calls).
[[gnu::noinline]] void TimedFrame(engine::Engine& e) { e.Frame(kFrame); }

void ParkingFrame(benchmark::State& state) {
  const int mission = static_cast<int>(state.range(0));
  ParkingRun run(mission);
  if (!run.Ok()) return state.SkipWithError(run.Error().c_str());
  run.Boot();
  if (!run.StartDriving()) return state.SkipWithError(run.Error().c_str());
  if (run.Mission() != mission) return state.SkipWithError(fmt::format("the scene played mission {}", run.Mission()).c_str());
  for (int i = 0; i < 60; ++i) run.Frame();  // statics merged, the car rolling

  engine::Engine& e = run.E();
  engine::Autopilot* pilot = run.Pilot();
  int64_t drives = 0;
  double frameSeconds = 0;
  StepTiming steps;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    TimedFrame(e);
    frameSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    if (pilot->Arrived()) {
      ++drives;
      run.DriveAgain();
    }
  }
  if (run.Won()) return state.SkipWithError("the fill won the mission while the frames were timed");
  const double n = static_cast<double>(state.iterations());
  const double floor = steps.Seconds();
  state.counters["frame_us"] = frameSeconds / n * 1e6;
  state.counters["floor_us"] = floor / n * 1e6;
  state.counters["step_us"] = steps.Steps() > 0 ? floor / static_cast<double>(steps.Steps()) * 1e6 : 0.0;
  state.counters["x_floor"] = floor > 0 ? frameSeconds / floor : 0.0;
  state.counters["drives"] = static_cast<double>(drives);
  state.counters["steps_per_frame"] = static_cast<double>(steps.Steps()) / n;
  if (drives == 0) state.SetLabel(fmt::format("the autopilot never stopped in ParkingSpot_{}", mission));
}

// A scripted player: a driver's inputs for the game time t (seconds since the last restart).
engine::CarInputs PlayerInputs(double t) {
  engine::CarInputs in;
  const double phase = std::fmod(t, 8.0);
  if (phase < 5.0) {
    in.throttle = 0.6f;
    in.steer = static_cast<float>(0.7 * std::sin(t * 1.3));
  } else if (phase < 6.0) {
    in.brake = 1.0f;
  } else {
    in.throttle = -0.5f;
    in.steer = -0.4f;
  }
  return in;
}

void PlayerFrame(benchmark::State& state) {
  const int mission = static_cast<int>(state.range(0));
  ParkingRun run(mission);
  if (!run.Ok()) return state.SkipWithError(run.Error().c_str());
  run.Boot();
  if (!run.StartDriving(0, false)) return state.SkipWithError(run.Error().c_str());
  if (run.Mission() != mission) return state.SkipWithError(fmt::format("the scene played mission {}", run.Mission()).c_str());
  engine::CarController* car = run.Car();
  car->externallyDriven = true;  // the scripted driver in place of the on-screen controls
  int64_t frame = 0;
  auto drive = [&] {
    const double t = static_cast<double>(frame % 480) * kFrame;
    if (frame % 480 == 0) run.Restart();
    car->SetInputs(PlayerInputs(t));
    ++frame;
  };
  for (int i = 0; i < 60; ++i) {
    drive();
    run.Frame();
  }
  engine::Engine& e = run.E();
  double frameSeconds = 0;
  StepTiming steps;
  for (auto _ : state) {
    drive();
    const auto t0 = Clock::now();
    TimedFrame(e);
    frameSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  if (run.Won()) return state.SkipWithError("the scripted driver won the mission while the frames were timed");
  const double n = static_cast<double>(state.iterations());
  state.counters["frame_us"] = frameSeconds / n * 1e6;
  state.counters["floor_us"] = steps.Seconds() / n * 1e6;
}

// Plays the mission loaded last to the win panel. False with a message in Error() when it is not won.
bool PlayToWin(ParkingRun& run, std::string* error) {
  const double began = run.GameSeconds();
  if (!run.StartDriving(began)) {
    *error = run.Error();
    return false;
  }
  while (!run.Won() && run.GameSeconds() - began < kMissionLimit) run.Frame();
  if (run.Won()) return true;
  engine::Autopilot* pilot = run.Pilot();
  *error = fmt::format("mission {} not won in {:.0f} s: the autopilot is {} {:.1f} m from the spot after {} reversals", run.Mission(),
                       kMissionLimit, engine::AutopilotStateName(pilot->State()), pilot->DistanceToTarget(), pilot->Reversals());
  return false;
}

// cold 1 / 2: a fresh game per mission, as one run of the headless runner (its sounds read from the
// clip cache, nothing kept in memory from the game before), in a kept / a brand-new data folder;
// cold 0: the scene loaded again in the same game, as the win panel's Restart does.
void ParkingMission(benchmark::State& state) {
  const int mission = static_cast<int>(state.range(0));
  const int coldness = static_cast<int>(state.range(1));
  const bool cold = coldness != 0;
  std::unique_ptr<ParkingRun> run;
  std::string error;
  // cold: the built-in clips forgotten before each game, as in a fresh process, and read from a
  // clip cache folder a first game filled (a player's every start but the very first).
  const fs::path clipCache = fs::temp_directory_path() / fmt::format("backlot_parking_bench_clips_{}", ::getpid());
  const fs::path kept = coldness == 1 ? fs::temp_directory_path() / fmt::format("backlot_parking_bench_kept_{}", ::getpid()) : fs::path();
  auto& clips = engine::BuiltInClips::Instance();
  if (cold) {
    clips.Reset();
    clips.Configure(clipCache.string(), false);
    for (const auto& name : engine::AudioClips::BuiltInNames()) clips.Get(name);
    clips.Reset();  // waits for the cache files to be written
  }
  if (!kept.empty()) {
    // The first game in the kept folder: what it leaves there is what later starts find.
    fs::remove_all(kept);
    clips.Configure(clipCache.string(), false);
    run = std::make_unique<ParkingRun>(mission, kept);
    if (!run->Ok()) return state.SkipWithError(run->Error().c_str());
    run->Boot();
    if (!PlayToWin(*run, &error)) return state.SkipWithError(error.c_str());
    run.reset();
    clips.Reset();
  }
  if (!cold) {
    run = std::make_unique<ParkingRun>(mission);
    if (!run->Ok()) return state.SkipWithError(run->Error().c_str());
    run->Boot();
    if (!PlayToWin(*run, &error)) return state.SkipWithError(error.c_str());
  }
  double game = 0, wall = 0, load = 0;
  for (auto _ : state) {
    if (cold) {
      run.reset();  // its folder and engine go before the next ones come
      clips.Reset();
      clips.Configure(clipCache.string(), false);
      run = std::make_unique<ParkingRun>(mission, kept);
      if (!run->Ok()) return state.SkipWithError(run->Error().c_str());
    } else {
      engine::Prefs().Set(backlot::keys::TotalUnlockedEvents_Parking, mission);
    }
    const double began = run->GameSeconds();
    const auto t0 = Clock::now();
    if (cold) run->Boot();
    else run->E().LoadScene(backlot::content::kParkingScene);
    load += std::chrono::duration<double>(Clock::now() - t0).count();
    if (!PlayToWin(*run, &error)) return state.SkipWithError(error.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    game += run->GameSeconds() - began;
    wall += seconds;
  }
  if (cold) {
    run.reset();
    clips.Reset();
    std::error_code ec;
    fs::remove_all(clipCache, ec);
    if (!kept.empty()) fs::remove_all(kept, ec);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["x_realtime"] = wall > 0 ? game / wall : 0.0;
  state.counters["game_s"] = game / n;
  state.counters["load_ms"] = load / n * 1e3;
}

// SceneRoundTrip: from a parking mission under way, the loading panel to the main menu, a few
// seconds there, and the loading panel back into parking, as a player leaves by Home and comes back:
// every frame of the trip timed. One iteration is one whole trip (about 25 game seconds).
//   worst_ms   the slowest frame of the trip (the goal: no frame of game logic over 2 ms)
//   build_ms   the frame the background load starts building the next scene in (worst of the two)
//   swap_ms    the frame the new scene comes in, the old one going (worst of the two)
//   frame_ms   the mean frame
void SceneRoundTrip(benchmark::State& state) {
  ParkingRun run(0);
  if (!run.Ok()) return state.SkipWithError(run.Error().c_str());
  run.Boot();
  if (!run.StartDriving(0, false)) return state.SkipWithError(run.Error().c_str());
  for (int i = 0; i < 120; ++i) run.Frame();
  engine::Engine& e = run.E();
  double worst = 0, build = 0, swap = 0, total = 0;
  int64_t frames = 0;
  // Frames until `scene` is active after asking the loader for it, then `stay` more.
  auto trip = [&](const char* scene, int stay) -> bool {
    auto* loader = backlot::LoadingManager::instance.Get();
    if (!loader) return false;
    loader->LoadScene(scene);
    const uint64_t loads = e.SceneLoadCount();
    for (int i = 0; i < 60 * 30 && e.SceneLoadCount() == loads; ++i) {
      const auto t0 = Clock::now();
      TimedFrame(e);
      const double ms = std::chrono::duration<double>(Clock::now() - t0).count() * 1e3;
      worst = std::max(worst, ms);
      total += ms;
      ++frames;
      if (e.SceneLoadCount() != loads) swap = std::max(swap, ms);
      else if (i == 0) build = std::max(build, ms);
    }
    if (e.ActiveSceneName() != scene) return false;
    for (int i = 0; i < stay; ++i) {
      const auto t0 = Clock::now();
      TimedFrame(e);
      const double ms = std::chrono::duration<double>(Clock::now() - t0).count() * 1e3;
      worst = std::max(worst, ms);
      total += ms;
      ++frames;
    }
    return true;
  };
  for (auto _ : state) {
    if (!trip(backlot::kMainMenuScene, 120)) return state.SkipWithError("the loading panel never brought in the main menu");
    if (!trip(backlot::kParkingScene, 120)) return state.SkipWithError("the loading panel never brought parking back");
  }
  state.counters["worst_ms"] = worst;
  state.counters["build_ms"] = build;
  state.counters["swap_ms"] = swap;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["frame_ms"] = frames > 0 ? total / static_cast<double>(frames) : 0.0;
}

// The scene's own mission list: the number of mission objects its controller holds.
int SceneMissionCount(std::string* error) {
  ParkingRun run(0);
  if (!run.Ok()) {
    *error = run.Error();
    return 0;
  }
  run.Frame();
  auto* manager = backlot::Parking_Missions_Manager::instance.Get();
  if (!manager) {
    *error = "the parking scene has no Parking_Missions_Manager";
    return 0;
  }
  return static_cast<int>(manager->Missions.size());
}

}  // namespace

int main(int argc, char** argv) {
  engine::log::SetConsole(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string error;
  const int count = SceneMissionCount(&error);
  if (count <= 0) {
    fmt::print(stderr, "parking_bench: {}\n", error.empty() ? "the parking scene has no missions" : error);
    return 1;
  }
  std::vector<int> missions{0};
  if (count > 1) missions.push_back(count - 1);
  for (int m : missions) {
    benchmark::RegisterBenchmark("ParkingFrame", ParkingFrame)->ArgName("mission")->Arg(m)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("PlayerFrame", PlayerFrame)->ArgName("mission")->Arg(m)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("ParkingMission", ParkingMission)
        ->ArgNames({"mission", "cold"})
        ->Args({m, 1})
        ->Args({m, 2})
        ->Args({m, 0})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
  }
  benchmark::RegisterBenchmark("SceneRoundTrip", SceneRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
