// The stunt scene, headless, with the autopilot driving the running course's route.
//
// StuntsFrame/N: whole engine frames of 1/60 s while the autopilot drives course N from its start
// point along its route, the scene loaded afresh (untimed) each time the finish has fired. In the
// same frames Bullet's own world step is timed where it runs, through Bullet's profile zone hooks:
// the physics floor (see parking_bench.cpp for what the zone holds).
//   frame_us       one engine frame
//   floor_us       the Bullet world step(s) inside one frame
//   x_floor        frame_us / floor_us
//   held_frame_us  one frame while the car waits at a hold (a floor, a platform or a hammer), the
//                  obstacles moving: what they cost with the car still
//   awake          dynamic bodies awake, on average over the frames (the car; obstacles wake only
//                  what they touch)
//   kinematic      kinematic bodies (the moving obstacles)
//   merged         static colliders merged into tiles; static: those left standing alone
//   finishes       finishes during the run
//
// StuntsCourse/N: course N from the scene load to the finish, as the headless runner plays it.
//   x_realtime     game seconds per wall second
//   game_s         game seconds the course took
//
// The courses run are the first and the last of the course file.
#include "app/Game.h"
#include "content/Scenes.h"
#include "content/StuntCourse.h"
#include "modes/FinishPoint_Parkour.h"
#include "modes/StuntsLevelFailed_Trigger.h"
#include "modes/StuntsMissionManager.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Physics.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "shell/PrefKeys.h"

#include <LinearMath/btQuickprof.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kCourseLimit = 400.0;  // game seconds a course may take before it counts as lost

// --- Bullet's world step, timed from its profile zone "internalSingleStepSimulation" ---------------

struct StepTimer {
  const char* zone = nullptr;
  int depth = 0;
  int stepDepth = -1;
  Clock::time_point began;
  double seconds = 0;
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
    t.stepDepth = -1;
  }
}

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

 private:
  btEnterProfileZoneFunc* enter_;
  btLeaveProfileZoneFunc* leave_;
};

// --- the headless game in a scratch folder --------------------------------------------------------

class StuntRun {
 public:
  explicit StuntRun(int course) : course_(course), dir_(fs::temp_directory_path() / fmt::format("backlot_stunts_bench_{}", ::getpid())) {
    fs::remove_all(dir_);
    backlot::GameOptions options;
    options.headless = true;
    options.dataDir = dir_.string();
    options.startScene = std::string(backlot::kStuntsScene);
    options.frameTime = kFrame;
    game_ = std::make_unique<backlot::Game>(options);
    if (!game_->Setup(&error_)) return;
    engine::Prefs().Set(backlot::keys::CurrentSelectedStuntEvent, course);
    ok_ = true;
  }
  ~StuntRun() {
    game_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  StuntRun(const StuntRun&) = delete;
  StuntRun& operator=(const StuntRun&) = delete;

  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  engine::Engine& E() { return game_->GetEngine(); }
  void Frame() {
    game_->Frame(kFrame);
    frames_ += 1;
  }
  double GameSeconds() const { return static_cast<double>(frames_) * kFrame; }

  // Loads the scene (the first time by booting), clicks the engine start and puts the autopilot on
  // the course's route. False with a message in Error() when something is missing.
  bool Begin() {
    if (!game_->Booted()) game_->Boot();
    else E().LoadScene(backlot::kStuntsScene);
    Frame();
    auto* c = backlot::StuntsMissionManager::instance.Get();
    engine::SceneObject* button = E().Find("EngineStart_Btn");
    if (!c || !c->RunningCourse() || !button) return Fail("the scene lacks its controller, course or EngineStart_Btn");
    if (c->CurrentMission() != course_) return Fail(fmt::format("the scene played course {}", c->CurrentMission()));
    const std::string why = E().GetService<engine::EventSystem>().Click(*button->Get<engine::Button>());
    if (!why.empty()) return Fail("EngineStart_Btn could not be clicked: " + why);
    engine::CarController* car = c->car_Controller.Get();
    finish_ = c->RunningCourse()->GetInChildren<backlot::FinishPoint_Parkour>(true);
    if (!car || !finish_) return Fail("no player car or no finish line");
    pilot_ = car->Owner()->Add<engine::Autopilot>();
    pilot_->FollowRoute(backlot::content::StuntRoute(
        *c->RunningCourse(), backlot::content::LoadedStuntCourses()[static_cast<size_t>(course_)]));
    return true;
  }
  bool Finished() const { return finish_ && finish_->Fired(); }
  bool Fell() const {
    auto* c = backlot::StuntsMissionManager::instance.Get();
    if (!c || !c->RunningCourse()) return false;
    for (auto* f : c->RunningCourse()->GetAllInChildren<backlot::StuntsLevelFailed_Trigger>(true))
      if (f->Fired()) return true;
    return false;
  }
  bool Holding() const { return pilot_ && pilot_->Holding(); }

 private:
  bool Fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  int course_;
  fs::path dir_;
  std::unique_ptr<backlot::Game> game_;
  std::string error_;
  bool ok_ = false;
  int64_t frames_ = 0;
  backlot::FinishPoint_Parkour* finish_ = nullptr;
  engine::Autopilot* pilot_ = nullptr;
};

// One timed frame, never inlined: callgrind --toggle-collect='*TimedFrame*' counts these alone.
[[gnu::noinline]] void TimedFrame(engine::Engine& e) { e.Frame(kFrame); }

void StuntsFrame(benchmark::State& state) {
  const int course = static_cast<int>(state.range(0));
  StuntRun run(course);
  if (!run.Ok() || !run.Begin()) return state.SkipWithError(run.Error().c_str());
  engine::Engine& e = run.E();
  int64_t finishes = 0, held = 0;
  double frameSeconds = 0, heldSeconds = 0, awake = 0;
  engine::PhysicsStats stats;
  StepTiming steps;
  for (auto _ : state) {
    const bool holding = run.Holding();
    const auto t0 = Clock::now();
    TimedFrame(e);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    frameSeconds += s;
    if (holding) heldSeconds += s, ++held;
    state.PauseTiming();
    if (auto* c = backlot::StuntsMissionManager::instance.Get()) {
      stats = engine::Physics::Of(*c).Stats();
      awake += static_cast<double>(stats.awakeBodies);
    }
    if (run.Fell()) {
      state.SkipWithError("the car fell while the frames were timed");
      break;
    }
    if (run.Finished()) {
      ++finishes;
      if (!run.Begin()) {
        state.SkipWithError(run.Error().c_str());
        break;
      }
    }
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  const double floor = steps.Seconds();
  state.counters["frame_us"] = frameSeconds / n * 1e6;
  state.counters["floor_us"] = floor / n * 1e6;
  state.counters["x_floor"] = floor > 0 ? frameSeconds / floor : 0.0;
  state.counters["held_frame_us"] = held > 0 ? heldSeconds / static_cast<double>(held) * 1e6 : 0.0;
  state.counters["awake"] = awake / n;
  state.counters["kinematic"] = static_cast<double>(stats.kinematicBodies);
  state.counters["merged"] = static_cast<double>(stats.mergedColliders);
  state.counters["static"] = static_cast<double>(stats.staticColliders);
  state.counters["finishes"] = static_cast<double>(finishes);
}

void StuntsCourse(benchmark::State& state) {
  const int course = static_cast<int>(state.range(0));
  StuntRun run(course);
  if (!run.Ok()) return state.SkipWithError(run.Error().c_str());
  double game = 0, wall = 0;
  for (auto _ : state) {
    const double began = run.GameSeconds();
    const auto t0 = Clock::now();
    if (!run.Begin()) return state.SkipWithError(run.Error().c_str());
    while (!run.Finished() && !run.Fell() && run.GameSeconds() - began < kCourseLimit) run.Frame();
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
    game += run.GameSeconds() - began;
    if (!run.Finished()) return state.SkipWithError(run.Fell() ? "the car fell" : "the course was not finished in time");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["x_realtime"] = wall > 0 ? game / wall : 0.0;
  state.counters["game_s"] = game / n;
}

void Courses(benchmark::internal::Benchmark* b) {
  b->Arg(0);
  b->Arg(static_cast<int>(backlot::content::LoadedStuntCourses().size()) - 1);
}

BENCHMARK(StuntsFrame)->Apply(Courses)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(StuntsCourse)->Apply(Courses)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
