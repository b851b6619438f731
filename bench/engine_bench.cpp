// Engine core costs: the frame step of many components, resuming timed sequences, Ref lookups
// and handler calls by name. "per_component" / "per_resume" counters are seconds per item.
#include "platform/core/Engine.h"
#include "platform/log/Log.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace engine;

// Both the number of objects built and the divisor given to PerItem, so the loops and the counters
// have to keep using the same constant.
constexpr int kObjects = 10000;
constexpr double kFrame = 1.0 / 60.0;

class Spinner : public Component {
 public:
  // Scaled by the clock's delta, so a delta of 1/60 s adds 1.5; the work is kept this small so
  // that the cost of calling the step dominates.
  void OnFrame() override { angle += 90.0f * GameClock().Delta(); }
  float angle = 0;
};

// Declares neither a step nor handlers, so it also serves as a plain host for sequences and as the
// component that has no "Ping".
class Idle : public Component {};

class Target : public Component {
 public:
  // The benchmarks below call by these exact strings, so a name changed here must change there
  // too.
  void BindHandlers(HandlerTable& t) override {
    t.Add("Ping", &Target::Ping);
    t.Add("SetInt", &Target::SetInt);
  }
  void Ping() { ++pings; }
  void SetInt(int v) { value = v; }
  int pings = 0, value = 0;
};

// The rate flag multiplies items by the iterations and divides by the elapsed time; the invert
// flag turns that into seconds per item. A 500 us frame over 10,000 items reads as 50 ns.
void PerItem(benchmark::State& state, const char* name, int items) {
  state.counters[name] =
      benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 10,000 objects, each with one component that has a frame step.
void BM_FrameStep(benchmark::State& state) {
  log::SetConsole(false);
  Engine e;
  for (int i = 0; i < kObjects; ++i) e.CreateObject("Spinner " + std::to_string(i))->Add<Spinner>();
  // One frame before the timed loop keeps first-frame work out of the result.
  e.Frame(kFrame);
  for (auto _ : state) e.Frame(kFrame);
  PerItem(state, "per_component", kObjects);
}
BENCHMARK(BM_FrameStep)->Unit(benchmark::kMicrosecond);

// The same scene with components that declare no step: what a frame costs without them.
void BM_FrameIdleComponents(benchmark::State& state) {
  log::SetConsole(false);
  Engine e;
  for (int i = 0; i < kObjects; ++i) e.CreateObject("Idle " + std::to_string(i))->Add<Idle>();
  e.Frame(kFrame);
  for (auto _ : state) e.Frame(kFrame);
  PerItem(state, "per_component", kObjects);
}
BENCHMARK(BM_FrameIdleComponents)->Unit(benchmark::kMicrosecond);

// Never finishes: each resume adds one and suspends again, so `ticks` must stay valid while frames
// run.
Sequence EveryFrame(int* ticks) {
  for (;;) {
    co_await NextFrame();
    ++*ticks;
  }
}

// 10,000 sequences (one per object), each waiting for the next frame.
void BM_SequenceResume(benchmark::State& state) {
  log::SetConsole(false);
  Engine e;
  int ticks = 0;
  for (int i = 0; i < kObjects; ++i) e.CreateObject("Seq " + std::to_string(i))->Add<Idle>()->StartSequence(EveryFrame(&ticks));
  e.Frame(kFrame);
  for (auto _ : state) e.Frame(kFrame);
  PerItem(state, "per_resume", kObjects);
  // The counter is a sum over all sequences, untimed frame included, so this catches too few
  // resumes in total, not a single stalled sequence.
  if (ticks < kObjects) state.SkipWithError("sequences did not resume");
}
BENCHMARK(BM_SequenceResume)->Unit(benchmark::kMicrosecond);

void BM_RefGetLive(benchmark::State& state) {
  log::SetConsole(false);
  Engine e;
  for (int i = 0; i < 1000; ++i) e.CreateObject("Filler");  // a table of realistic size
  Ref<SceneObject> ref(e.CreateObject("Live"));
  for (auto _ : state) benchmark::DoNotOptimize(ref.Get());
}
BENCHMARK(BM_RefGetLive);

void BM_RefGetDead(benchmark::State& state) {
  log::SetConsole(false);
  Engine e;
  for (int i = 0; i < 1000; ++i) e.CreateObject("Filler");
  SceneObject* o = e.CreateObject("Dead");
  Ref<SceneObject> ref(o);
  e.Destroy(o);
  // A frame runs after Destroy so that removal left to the frame step is also done before the Ref
  // is tested.
  e.Frame(kFrame);
  // A Ref that still resolved would time the live path again; after the skip the loop below runs
  // no iterations.
  if (ref) state.SkipWithError("the Ref still resolves");
  for (auto _ : state) benchmark::DoNotOptimize(ref.Get());
}
BENCHMARK(BM_RefGetDead);

void BM_HandlerByName(benchmark::State& state) {
  log::SetConsole(false);
  Engine e;
  Target* t = e.CreateObject("T")->Add<Target>();
  for (auto _ : state) benchmark::DoNotOptimize(t->CallHandler("Ping"));
}
BENCHMARK(BM_HandlerByName);

void BM_HandlerByNameWithIntArgument(benchmark::State& state) {
  log::SetConsole(false);
  Engine e;
  Target* t = e.CreateObject("T")->Add<Target>();
  // Built outside the loop, so only the call is timed, including turning the text "42" into the
  // int that SetInt takes.
  const std::vector<std::string> args{"42"};
  for (auto _ : state) benchmark::DoNotOptimize(t->CallHandler("SetInt", args));
}
BENCHMARK(BM_HandlerByNameWithIntArgument);

void BM_SendMessage(benchmark::State& state) {
  log::SetConsole(false);
  Engine e;
  SceneObject* o = e.CreateObject("T");
  o->Add<Target>();
  // Gives the message a second component to pass over, one without a matching handler.
  o->Add<Idle>();
  for (auto _ : state) benchmark::DoNotOptimize(o->SendMessage("Ping"));
}
BENCHMARK(BM_SendMessage);

}  // namespace
