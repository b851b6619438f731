// The city, headless, with the autopilot at the wheel of the player's car, driving from roam point
// to roam point, and the city's own cars about it: traffic in free roam, police in the chase.
//
// The scene is the real city, "Gameplay_City" (BACKLOT_CITY_SCENE=TrafficFixture runs the same on
// the developer scene of flat roads instead); everything else is read from the scene: the player's
// car (VehicleSceneManager::PlayerCar), the roam points (the objects RoamPoint_0, RoamPoint_1, ...;
// in a scene without them, eight points spread over the scene's road graph), the road graph
// (RoadNetwork), the traffic (TransficSpawner) and the police (PoliceCarAI). The setup is picked
// as the game picks it, by "PoliceChaseGameplay" before the scene loads; in the chase the police
// are let go at once. The autopilot drives to each roam point node by node along the car lanes
// (as a player keeps to the streets), through each node without stopping.
// Whenever the speed cameras' success panel (SpeedCamSuccessPanel) shows, the soak presses its
// button (Gameplay_Handler's SpeedCamSuccess_Continue), as a player would; a scene without the
// panel is driven as it is.
//
// CityFrame/setup:roam and CityFrame/setup:chase: whole engine frames of 1/60 s. In the same
// frames Bullet's own world step is timed where it runs, through Bullet's profile zone hooks, as
// the parking bench does: that is the physics floor.
//   frame_us   one engine frame
//   floor_us   the Bullet world step(s) inside one frame
//   step_us    one Bullet world step
//   x_floor    frame_us / floor_us
//   cars       cars driving on their own in the scene
//   arrivals   roam points the autopilot reached during the run
//
// CitySoak: one game hour of the same free roam, as fast as it runs. RSS and the scene's live
// objects are taken at 5 and at 60 game minutes.
//   x_realtime   game seconds per wall second (300 or more is the goal)
//   rss5_mb, rss60_mb, rss_growth_pct
//   objects5, objects60, objects_growth_pct   objects and components of the loaded scenes
//   errors       error lines logged during the hour
//   arrivals, skips   roam points reached, and given up after kLegLimit game seconds
//   speedcam_continues   times the speed cameras' success panel was closed
// The run is labelled when a growth passes 2 % or an error was logged.
#include "app/Game.h"
#include "content/TrafficFixture.h"
#include "shell/SceneNames.h"
#include "modes/TransficSpawner.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/storage/Prefs.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/LaneDriver.h"
#include "platform/vehicle/PoliceCarAI.h"
#include "platform/vehicle/RoadGraph.h"
#include "platform/vehicle/VehicleSceneManager.h"
#include "shell/PrefKeys.h"

#include <LinearMath/btQuickprof.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The scene the bench drives in: the city, or the developer scene of flat roads when asked.
std::string CityScene() {
  const char* pick = std::getenv("BACKLOT_CITY_SCENE");
  if (pick && std::string_view(pick) == backlot::content::kTrafficFixtureScene) return std::string(pick);
  return backlot::kCityScene;
}

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kLegLimit = 150.0;  // game seconds a leg may take before the next point is tried

// --- Bullet's world step, timed from its profile zones ----------------------------------------------

struct StepTimer {
  const char* zone = nullptr;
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

double RssMb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

size_t CountObjects(const engine::SceneObject& o) {
  size_t n = 1 + o.Components().size();
  for (size_t i = 0; i < o.ChildCount(); ++i) n += CountObjects(*o.Child(i));
  return n;
}

class CityRun {
 public:
  explicit CityRun(bool chase) : dir_(fs::temp_directory_path() / fmt::format("backlot_city_bench_{}", ::getpid())) {
    fs::remove_all(dir_);
    backlot::GameOptions options;
    options.headless = true;
    options.dataDir = dir_.string();
    options.startScene = CityScene();
    options.frameTime = kFrame;
    game_ = std::make_unique<backlot::Game>(options);
    if (!game_->Setup(&error_)) return;
    engine::Prefs().Set(backlot::keys::PoliceChaseGameplay, chase ? 1 : 0);
    // The police go as soon as there is a car to chase.
    E().GetService<engine::VehicleSceneManager>().links.chaseAllowed = [] { return true; };
    game_->Boot();
    for (int i = 0; i < 30; ++i) Frame();
    car_ = engine::VehicleSceneManager::Get().PlayerCar();
    if (!car_) {
      error_ = "the scene has no player car";
      return;
    }
    FindRoamPoints();
    if (points_.empty()) {
      error_ = "the scene has neither roam points nor roads";
      return;
    }
    pilot_ = car_->Owner()->Add<engine::Autopilot>();
    BeginLeg();
    ok_ = true;
  }
  ~CityRun() {
    game_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  CityRun(const CityRun&) = delete;
  CityRun& operator=(const CityRun&) = delete;

  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  engine::Engine& E() { return game_->GetEngine(); }
  void Frame() {
    game_->Frame(kFrame);
    ++frames_;
  }
  double GameSeconds() const { return static_cast<double>(frames_) * kFrame; }

  // After a frame: on to the next node of the way once close to it; on to the next roam point
  // once there, or once the leg took too long.
  void Roam() {
    const bool last = step_ + 1 >= way_.size();
    if (!last && Ground(car_->GetTransform().Position(), way_[step_]) <= close_) {
      ++step_;
      DriveToStep();
    }
    const bool there = last && pilot_->Arrived();
    if (!there && GameSeconds() - legBegan_ < kLegLimit) return;
    ++(there ? arrivals_ : skips_);
    next_ = (next_ + 1) % points_.size();
    BeginLeg();
  }

  // The speed cameras' success panel, when it shows: its button pressed. Looked for once a second.
  void CloseSpeedCamPanel() {
    if (frames_ % 60 != 0) return;
    engine::SceneObject* panel = E().Find("SpeedCamSuccessPanel");
    if (!panel || !panel->ActiveInHierarchy()) return;
    engine::SceneObject* handler = E().Find("Gameplay_Handler");
    if (!handler) return;
    for (auto& comp : handler->Components())
      if (comp->Handlers().Has("SpeedCamSuccess_Continue")) {
        if (comp->CallHandler("SpeedCamSuccess_Continue").ok) ++continues_;
        return;
      }
  }
  int64_t Continues() const { return continues_; }

  int64_t Arrivals() const { return arrivals_; }
  int64_t Skips() const { return skips_; }
  size_t Cars() { return engine::RoadUsers::Get().Users().size() - 1; }
  size_t Objects() {
    size_t n = 0;
    for (engine::Scene* s : E().LoadedScenes())
      for (const auto& root : s->Roots()) n += CountObjects(*root);
    return n;
  }

 private:
  static float Ground(engine::Vec3 a, engine::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

  // The way to the roam point under way: the nodes along the car lanes from the node ahead of the
  // car (so it does not turn round in the street) to the point's node, then the point. Without a
  // road graph, or without a way, the point alone.
  void BeginLeg() {
    legBegan_ = GameSeconds();
    way_.clear();
    step_ = 0;
    const engine::Vec3 target = points_[next_];
    if (roads_) {
      const engine::Transform& t = car_->GetTransform();
      const engine::Vec3 at = t.Position(), ahead = t.Forward();
      const auto& nodes = roads_->Nodes();
      int start = engine::RoadGraph::None;
      float best = 1e9f;
      for (size_t i = 0; i < nodes.size(); ++i) {
        if (roads_->LanesFrom(static_cast<int>(i)).empty()) continue;
        const engine::Vec3 d = nodes[i].position - at;
        const float distance = Ground(nodes[i].position, at);
        if (distance > 3.0f && d.x * ahead.x + d.z * ahead.z > 0.9f * distance && distance < best) {
          best = distance;
          start = static_cast<int>(i);
        }
      }
      if (start != engine::RoadGraph::None)
        for (int n : roads_->Route(start, roads_->NearestNode(target))) way_.push_back(nodes[static_cast<size_t>(n)].position);
    }
    way_.push_back(target);
    DriveToStep();
  }

  // On to the node `step_` of the way: passed 9 m before it, or 4 m before a junction the way
  // turns at (so the car comes into the turn slowly); the last point is driven to.
  void DriveToStep() {
    close_ = 9.0f;
    if (step_ > 0 && step_ + 1 < way_.size()) {
      const engine::Vec3 in = way_[step_] - way_[step_ - 1], out = way_[step_ + 1] - way_[step_];
      const float li = std::hypot(in.x, in.z), lo = std::hypot(out.x, out.z);
      if (li > 1e-3f && lo > 1e-3f && (in.x * out.x + in.z * out.z) / (li * lo) < 0.85f) close_ = 4.0f;
    }
    pilot_->DriveTo(way_[step_] + engine::Vec3(0.0f, 0.3f, 0.0f));
  }

  void FindRoamPoints() {
    if (engine::SceneObject* network = E().Find("RoadNetwork"))
      if (const engine::RoadNetwork* roads = network->Get<engine::RoadNetwork>()) roads_ = &roads->graph;
    for (int i = 0;; ++i) {
      engine::SceneObject* p = E().Find(fmt::format("RoamPoint_{}", i));
      if (!p) break;
      points_.push_back(p->GetTransform().Position());
    }
    if (!points_.empty() || !roads_) return;
    const auto places = roads_->PlacesAlongLanes(60.0f, 30.0f);
    for (size_t i = 0; i < 8 && !places.empty(); ++i) points_.push_back(places[(i * places.size() / 8 + i * 7) % places.size()].position);
  }

  fs::path dir_;
  std::unique_ptr<backlot::Game> game_;
  std::string error_;
  bool ok_ = false;
  int64_t frames_ = 0;
  engine::CarController* car_ = nullptr;
  engine::Autopilot* pilot_ = nullptr;
  const engine::RoadGraph* roads_ = nullptr;
  std::vector<engine::Vec3> points_;
  size_t next_ = 0;
  std::vector<engine::Vec3> way_;  // of the leg under way
  size_t step_ = 0;
  float close_ = 9.0f;
  int64_t continues_ = 0;
  double legBegan_ = 0;
  int64_t arrivals_ = 0, skips_ = 0;
};

[[gnu::noinline]] void TimedFrame(CityRun& run) { run.Frame(); }

void CityFrame(benchmark::State& state, bool chase) {
  CityRun run(chase);
  if (!run.Ok()) return state.SkipWithError(run.Error().c_str());
  for (int i = 0; i < 120; ++i) {
    run.Frame();
    run.Roam();
    run.CloseSpeedCamPanel();
  }
  double frameSeconds = 0;
  StepTiming steps;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    TimedFrame(run);
    frameSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    run.Roam();
    run.CloseSpeedCamPanel();
  }
  const double n = static_cast<double>(state.iterations());
  const double floor = steps.Seconds();
  state.counters["frame_us"] = frameSeconds / n * 1e6;
  state.counters["floor_us"] = floor / n * 1e6;
  state.counters["step_us"] = steps.Steps() > 0 ? floor / static_cast<double>(steps.Steps()) * 1e6 : 0.0;
  state.counters["x_floor"] = floor > 0 ? frameSeconds / floor : 0.0;
  state.counters["cars"] = static_cast<double>(run.Cars());
  state.counters["arrivals"] = static_cast<double>(run.Arrivals());
}

void CitySoak(benchmark::State& state) {
  for (auto _ : state) {
    CityRun run(false);
    if (!run.Ok()) return state.SkipWithError(run.Error().c_str());
    const size_t errorsBefore = engine::log::ErrorCount();
    const auto t0 = Clock::now();
    double rss5 = 0, rss60 = 0;
    size_t objects5 = 0, objects60 = 0;
    const int64_t five = static_cast<int64_t>(5 * 60 / kFrame), hour = static_cast<int64_t>(60 * 60 / kFrame);
    for (int64_t frame = 1; frame <= hour; ++frame) {
      run.Frame();
      run.Roam();
      run.CloseSpeedCamPanel();
      if (frame == five) rss5 = RssMb(), objects5 = run.Objects();
    }
    rss60 = RssMb();
    objects60 = run.Objects();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const size_t errors = engine::log::ErrorCount() - errorsBefore;
    const double rssGrowth = rss5 > 0 ? (rss60 - rss5) / rss5 * 100.0 : 0.0;
    const double objectsGrowth = objects5 > 0 ? (static_cast<double>(objects60) - static_cast<double>(objects5)) / static_cast<double>(objects5) * 100.0 : 0.0;
    state.counters["x_realtime"] = run.GameSeconds() / wall;
    state.counters["rss5_mb"] = rss5;
    state.counters["rss60_mb"] = rss60;
    state.counters["rss_growth_pct"] = rssGrowth;
    state.counters["objects5"] = static_cast<double>(objects5);
    state.counters["objects60"] = static_cast<double>(objects60);
    state.counters["objects_growth_pct"] = objectsGrowth;
    state.counters["errors"] = static_cast<double>(errors);
    state.counters["arrivals"] = static_cast<double>(run.Arrivals());
    state.counters["skips"] = static_cast<double>(run.Skips());
    state.counters["speedcam_continues"] = static_cast<double>(run.Continues());
    std::string label;
    if (rssGrowth > 2.0) label += fmt::format("RSS grew {:.1f} % ", rssGrowth);
    if (std::fabs(objectsGrowth) > 2.0) label += fmt::format("objects grew {:.1f} % ", objectsGrowth);
    if (errors > 0) label += fmt::format("{} error lines", errors);
    if (!label.empty()) state.SetLabel(label);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& [name, chase] : {std::pair{"CityFrame/setup:roam", false}, std::pair{"CityFrame/setup:chase", true}})
    benchmark::RegisterBenchmark(name, CityFrame, chase)->Unit(benchmark::kMicrosecond)->Iterations(6000);
  benchmark::RegisterBenchmark("CitySoak", CitySoak)->Unit(benchmark::kSecond)->Iterations(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
