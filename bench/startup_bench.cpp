// What a player and a tester wait for outside the frame loop: the `backlot` program started as a
// fresh process, timed from fork to exit.
//
// Version                   `backlot --version`
// HeadlessParking/cache:C   `--headless --start-scene Gameplay_Parking --frames 1`: the time is to
//                           the exit after the first frame; first_frame_ms (median) is process start
//                           to the log line of the first frame's scene becoming active. cache:0 a fresh data
//                           folder each run (nothing built before), cache:1 the same folder again (the
//                           clips a previous run left in its cache folder)
// WindowFirstFrame          the window build's first splash frame (offscreen video driver, a warm
//                           shader cache), to the exit after it
// Playtest/<script>/cold:C  a playtest played headless: cold:1 a fresh process per run (the data
//                           folder's store removed, its clip cache kept), cold:0 played again in this
//                           process through the runner, as a second game. x_realtime = game seconds
//                           per wall second; the game seconds come from one run in this process.
#include "app/Game.h"
#include "app/Playtest.h"
#include "platform/log/Log.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kExe = BACKLOT_EXE;
const char* const kPlaytests = BACKLOT_PLAYTESTS;

struct Scratch {
  fs::path dir;
  explicit Scratch(const std::string& name)
      : dir(fs::temp_directory_path() / fmt::format("bl_startup_{}_{}", name, ::getpid())) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

// Runs the program with `args` (and extra environment), output discarded. Wall seconds, or -1 when it
// did not exit with status 0. With `marker`, *markerSeconds is when a log line holding it came out.
double Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
           const char* marker = nullptr, double* markerSeconds = nullptr) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kExe));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2] = {-1, -1};
  if (marker && ::pipe(fds) != 0) return -1;
  const auto t0 = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    FILE* null = std::fopen("/dev/null", "w");
    if (null) {
      ::dup2(::fileno(null), 1);
      ::dup2(marker ? fds[1] : ::fileno(null), 2);
    }
    if (marker) ::close(fds[0]);
    ::execv(kExe, argv.data());
    ::_exit(127);
  }
  if (marker) {
    ::close(fds[1]);
    *markerSeconds = -1;
    std::string seen;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
      if (*markerSeconds >= 0) continue;
      seen.append(buffer, static_cast<size_t>(n));
      if (seen.find(marker) != std::string::npos)
        *markerSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    ::close(fds[0]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

void Version(benchmark::State& state) {
  for (auto _ : state) {
    double s = Run({"--version"});
    if (s < 0) return state.SkipWithError("--version failed");
    state.SetIterationTime(s);
  }
}

void HeadlessParking(benchmark::State& state) {
  const bool keep = state.range(0) != 0;
  Scratch scratch("parking");
  const std::string data = (scratch.dir / "data").string();
  const std::vector<std::string> args{"--headless", "--data-dir", data, "--start-scene", "Gameplay_Parking", "--frames", "1"};
  if (keep && Run(args) < 0) return state.SkipWithError("the first run failed");
  std::vector<double> firstFrame;
  for (auto _ : state) {
    if (!keep) {
      state.PauseTiming();
      fs::remove_all(data);
      state.ResumeTiming();
    }
    double at = -1;
    double s = Run(args, {}, "Scene 'Gameplay_Parking' is active", &at);
    if (s < 0 || at < 0) return state.SkipWithError("the parking run failed");
    state.SetIterationTime(s);
    firstFrame.push_back(at);
  }
  std::sort(firstFrame.begin(), firstFrame.end());
  state.counters["first_frame_ms"] = firstFrame[firstFrame.size() / 2] * 1e3;  // median
}

void WindowFirstFrame(benchmark::State& state) {
  Scratch scratch("window");
  const std::string data = (scratch.dir / "data").string();
  const std::vector<std::string> env{"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                     "XDG_CACHE_HOME=" + (scratch.dir / "xdg").string()};
  ::unsetenv("DISPLAY");
  const std::vector<std::string> args{"--data-dir", data, "--size", "1280x720", "--frames", "1"};
  if (Run(args, env) < 0) return state.SkipWithError("the window run failed");  // the shader cache warmed
  for (auto _ : state) {
    double s = Run(args, env);
    if (s < 0) return state.SkipWithError("the window run failed");
    state.SetIterationTime(s);
  }
}

// The "#!" line of a script: extra command-line words its runner passes (only --start-scene here).
std::vector<std::string> ScriptArgs(const std::string& script) {
  std::vector<std::string> words;
  FILE* f = std::fopen(script.c_str(), "r");
  if (!f) return words;
  char line[512];
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "#!", 2) == 0) {
      for (char* w = std::strtok(line + 2, " \t\n"); w; w = std::strtok(nullptr, " \t\n")) words.emplace_back(w);
    }
  std::fclose(f);
  return words;
}

// Game seconds of one headless play of the script in this process (-1 when it failed) and its wall time.
double PlayInProcess(const std::string& script, const std::string& data, double* wall) {
  std::string error;
  auto parsed = backlot::LoadScript(script, &error);
  if (!parsed) return -1;
  backlot::GameOptions options;
  options.headless = true;
  options.dataDir = data;
  const auto extra = ScriptArgs(script);
  for (size_t i = 0; i + 1 < extra.size(); ++i)
    if (extra[i] == "--start-scene") options.startScene = extra[i + 1];
  const auto t0 = Clock::now();
  backlot::Game game(options);
  if (!game.Setup(&error)) return -1;
  backlot::PlaytestRunner runner(game, std::move(*parsed));
  const int rc = runner.Run();
  const double frames = static_cast<double>(game.GetEngine().GetTime().FrameCount());
  *wall = std::chrono::duration<double>(Clock::now() - t0).count();
  return rc == 0 ? frames * options.frameTime : -1.0;
}

void Playtest(benchmark::State& state, const std::string& name) {
  const bool cold = state.range(0) != 0;
  const std::string script = std::string(kPlaytests) + "/" + name + ".play";
  Scratch scratch("playtest");
  const fs::path data = scratch.dir / "data";
  double wall = 0;
  const double game = PlayInProcess(script, data.string(), &wall);
  if (game < 0) return state.SkipWithError("the script failed in process");
  double totalWall = 0, totalGame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* f : {"prefs.db", "prefs.db-wal", "prefs.db-shm"}) fs::remove(data / f);
    state.ResumeTiming();
    double s = 0;
    if (cold) {
      std::vector<std::string> args{"--headless", "--data-dir", data.string(), "--script", script};
      for (const auto& w : ScriptArgs(script)) args.push_back(w);
      s = Run(args);
      if (s < 0) return state.SkipWithError("the script failed");
    } else if (PlayInProcess(script, data.string(), &s) < 0) {
      return state.SkipWithError("the script failed in process");
    }
    state.SetIterationTime(s);
    totalWall += s;
    totalGame += game;
  }
  state.counters["x_realtime"] = totalWall > 0 ? totalGame / totalWall : 0.0;
  state.counters["game_s"] = game;
}

}  // namespace

int main(int argc, char** argv) {
  engine::log::SetConsole(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("Version", Version)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
  benchmark::RegisterBenchmark("HeadlessParking", HeadlessParking)
      ->ArgName("cache")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("WindowFirstFrame", WindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
  for (const char* script : {"parking_from_splash", "parking_last_mission"})
    benchmark::RegisterBenchmark(fmt::format("Playtest/{}", script).c_str(), Playtest, std::string(script))
        ->ArgName("cold")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
