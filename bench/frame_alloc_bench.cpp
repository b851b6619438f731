// Heap allocations of steady-state frames: the parking scene loaded headless, the engine started
// through EngineStart_Btn, then the player drives with the keyboard (W held, A held half the time,
// so the car circles and turns). Every operator new in the counted frames is counted, with its call
// stack; the places of the steady frames are listed at the end.
//
//   while_adapting     allocations / frame in the 1,000 frames of 1/60 s after 2 s of settling,
//                      while the scene's adaptive quality still measures and logs its windows
//   allocs_per_frame   the same in 1,000 frames once it has settled (from 20 s on): the steady state
//
// Not a timing benchmark: one iteration, the counts are the result.
#include "app/Game.h"
#include "content/Scenes.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"

#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <string>

namespace {

constexpr int kDepth = 12;
constexpr size_t kMostRecorded = 20000;

struct Recorded {
  void* frames[kDepth];
  int depth;
};

std::atomic<bool> counting{false};
std::atomic<size_t> allocations{0};
Recorded recorded[kMostRecorded];
thread_local bool inHook = false;

void Note() {
  if (!counting.load(std::memory_order_relaxed) || inHook) return;
  inHook = true;
  size_t n = allocations.fetch_add(1, std::memory_order_relaxed);
  if (n < kMostRecorded) recorded[n].depth = ::backtrace(recorded[n].frames, kDepth);
  inHook = false;
}

}  // namespace

void* operator new(size_t size) {
  Note();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  Note();
  return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void* operator new(size_t size, std::align_val_t align) {
  Note();
  size_t a = static_cast<size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60.0;
constexpr int kFrames = 1000;
constexpr int kSettle = 120;   // 2 s: the car under way
constexpr int kSteady = 1200;  // 20 s: the adaptive quality has settled (by 16 s)

void ParkingDriveAllocations(benchmark::State& state) {
  size_t adapting = 0;
  const fs::path dir = fs::temp_directory_path() / fmt::format("bl_alloc_bench_{}", ::getpid());
  fs::remove_all(dir);
  {
    backlot::GameOptions options;
    options.headless = true;
    options.dataDir = dir.string();
    options.startScene = std::string(backlot::content::kParkingScene);
    options.frameTime = kFrame;
    backlot::Game game(options);
    std::string error;
    if (!game.Setup(&error)) return state.SkipWithError(error.c_str());
    game.Boot();
    engine::Engine& e = game.GetEngine();
    engine::SceneObject* button = nullptr;
    std::string why = "never shown";
    for (int i = 0; i < 600 && !why.empty(); ++i) {
      game.Frame(kFrame);
      button = e.Find("EngineStart_Btn");
      if (button && button->ActiveInHierarchy() && button->Get<engine::Button>())
        why = e.GetService<engine::EventSystem>().Click(*button->Get<engine::Button>());
    }
    if (!why.empty()) return state.SkipWithError(("EngineStart_Btn: " + why).c_str());
    auto& input = e.GetService<engine::Input>();
    input.PressKey(engine::Key::W);
    auto frame = [&](int i) {
      if (i % 240 == 0) input.PressKey(engine::Key::A);
      if (i % 240 == 120) input.ReleaseKey(engine::Key::A);
      game.Frame(kFrame);
    };
    for (int i = 0; i < kSettle; ++i) frame(i);
    void* warm[4];
    ::backtrace(warm, 4);  // loads the unwinder before counting
    for (auto _ : state) {
      allocations = 0;
      counting = true;
      for (int i = kSettle; i < kSettle + kFrames; ++i) frame(i);
      counting = false;
      adapting = allocations.load();
      for (int i = kSettle + kFrames; i < kSteady; ++i) frame(i);
      allocations = 0;
      counting = true;
      for (int i = kSteady; i < kSteady + kFrames; ++i) frame(i);
      counting = false;
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);

  const size_t total = allocations.load();
  const size_t kept = std::min(total, kMostRecorded);
  std::map<std::string, size_t> places;
  for (size_t i = 0; i < kept; ++i) {
    char** symbols = ::backtrace_symbols(recorded[i].frames, recorded[i].depth);
    if (!symbols) continue;
    std::string where;
    for (int f = 1; f < recorded[i].depth && f < 7; ++f) where += fmt::format("\n    {}", symbols[f] ? symbols[f] : "?");
    ++places[where];
    std::free(symbols);
  }
  for (const auto& [where, n] : places) fmt::print(stderr, "{} allocation(s) at:{}\n", n, where);
  state.counters["frames"] = kFrames;
  state.counters["allocs_per_frame"] = static_cast<double>(total) / kFrames;
  state.counters["while_adapting"] = static_cast<double>(adapting) / kFrames;
}
BENCHMARK(ParkingDriveAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  engine::log::SetConsole(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
