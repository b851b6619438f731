// The order of one frame, the fixed physics step, the clocks and when waits resume.
#include "CoreTestUtil.h"

#include <cmath>
#include <limits>

namespace engine::coretest {
namespace {

using ::testing::ElementsAre;

using FrameOrder = CoreTest;

// Drives an engine through chosen frame lengths and compares the results with worked-out numbers:
// journaled callbacks, fixed steps, clock readings and the frame in which a wait resumed. Recorder
// components supply the game-side callbacks through their reactions, and Take() empties the
// journal, so an expectation sees just what came after the previous one. The parameterized suites
// run one body over a table of cases. Clocks and counters carry over between the blocks of a test,
// so later numbers build on earlier frames.
Sequence EveryFrame(Recorder* r) {
  for (;;) {
    co_await NextFrame();
    r->Say("sequence");
  }
}

TEST_F(FrameOrder, OneFrameRunsEveryPhaseInOrder) {
  // The labels must follow the numeric order of FramePhase, because the loop casts the index to a
  // phase and uses the same index for the name.
  const char* names[] = {"Begin", "PhysicsWorld", "AfterFrame", "Draw", "End"};
  for (int p = 0; p < 5; ++p)
    e.AddHook(static_cast<FramePhase>(p), [this, n = names[p]] { journal.push_back(std::string("hook ") + n); });
  e.RegisterScene("Next", [this](Scene&) { Obj("Next"); });
  Recorder* p = Rec(e.CreateObject("P"), "P", true);
  Ref<Recorder> pr(p);
  p->StartSequence(EveryFrame(p));
  p->CallLater(0.01, [this] { journal.push_back("delayed call"); });
  // Drops the wake, enable and start entries, so the expectation below holds one frame and nothing
  // else.
  Take();

  e.Frame(0.02);  // one fixed step
  EXPECT_THAT(Take(), ElementsAre("hook Begin", "P physics", "hook PhysicsWorld", "P frame", "hook AfterFrame",
                                  "delayed call", "P sequence", "P late", "hook Draw", "hook End"));

  // Destruction and a scene change requested during the frame happen after the draw.
  p->on["late"] = [this, pr] {
    e.Destroy(pr->Owner());
    e.LoadScene("Next");
  };
  // The delayed call is absent this time because it fires once, while the sequence loops and shows
  // up again.
  e.Frame(0.02);
  EXPECT_THAT(Take(), ElementsAre("hook Begin", "P physics", "hook PhysicsWorld", "P frame", "hook AfterFrame",
                                  "P sequence", "P late", "hook Draw", "P disable", "P destroy", "Next wake",
                                  "Next enable", "Next start", "hook End"));
}

TEST_F(FrameOrder, AThrowingFrameHookIsLoggedAndTheFrameGoesOn) {
  e.AddHook(FramePhase::Begin, [] { throw std::runtime_error("hook failed"); });
  e.AddHook(FramePhase::Begin, [this] { journal.push_back("second hook"); });
  Rec(e.CreateObject("P"), "P", true);
  Take();
  // 0.001 s is shorter than a fixed step, which is why no "P physics" entry is expected.
  EXPECT_NO_THROW(e.Frame(0.001));
  EXPECT_THAT(Take(), ElementsAre("second hook", "P frame", "P late"));
  EXPECT_TRUE(log::Contains("hook failed"));
  // The in-frame state has to be cleared even after a throw, since a frame asked for while it is
  // set is refused.
  EXPECT_FALSE(e.InFrame());
}

// The expected steps are frames * dt * timeScale / fixedStep, rounded down: 10 frames of 0.05 s at
// step 0.02 give 0.5 / 0.02 = 25.
struct StepCase {
  const char* name;
  double fixedStep, dt, timeScale;
  int frames, steps;
};

class PhysicsSteps : public CoreTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PhysicsSteps, FollowTheAccumulatedScaledTime) {
  const StepCase c = GetParam();
  e.GetTime().SetFixedStep(c.fixedStep);
  e.GetTime().SetTimeScale(c.timeScale);
  Recorder* r = Rec(e.CreateObject("P"), "P");
  int steps = 0;
  bool deltaIsStep = true;
  r->on["physics"] = [&] {
    ++steps;
    // Once one step sees a wrong delta the flag stays false, so a single check after the run
    // covers every step.
    deltaIsStep = deltaIsStep && GameClock().InPhysicsStep() &&
                  std::abs(GameClock().Delta() - static_cast<float>(c.fixedStep)) < 1e-7f;
  };
  Frames(c.frames, c.dt);
  EXPECT_EQ(steps, c.steps);
  EXPECT_TRUE(deltaIsStep);
  EXPECT_FALSE(GameClock().InPhysicsStep());
}

// Several totals land exactly on a step boundary, such as 60 frames of 1/60 s making 50 steps of
// 0.02, so a last step lost to rounding in the accumulated time fails the case.
INSTANTIATE_TEST_SUITE_P(Table, PhysicsSteps,
                         ::testing::Values(StepCase{"FiftyPerSecond", 0.02, 1.0 / 60, 1, 60, 50},
                                           StepCase{"NotEnoughYet", 0.02, 1.0 / 60, 1, 1, 0},
                                           StepCase{"OnePerFrameExactly", 0.02, 0.02, 1, 7, 7},
                                           StepCase{"TwoOrThreePerFrame", 0.02, 0.05, 1, 10, 25},
                                           StepCase{"HundredPerSecond", 0.01, 1.0 / 60, 1, 60, 100},
                                           StepCase{"SlowMotion", 0.02, 1.0 / 60, 0.5, 60, 25},
                                           StepCase{"Paused", 0.02, 1.0 / 60, 0, 60, 0}),
                         CaseName());

TEST_F(FrameOrder, FixedStepChangedAtRunTimeAppliesFromTheNextStep) {
  Recorder* r = Rec(e.CreateObject("P"), "P");
  int steps = 0;
  float lastDelta = 0;
  r->on["physics"] = [&] {
    ++steps;
    lastDelta = GameClock().Delta();
  };
  Frames(30);  // 0.5 s at 0.02
  EXPECT_EQ(steps, 25);
  EXPECT_FLOAT_EQ(lastDelta, 0.02f);
  e.GetTime().SetFixedStep(0.005);
  Frames(30);  // 0.5 s at 0.005
  // The count continues from the first half: 25 steps, plus 0.5 / 0.005 = 100 more.
  EXPECT_EQ(steps, 125);
  EXPECT_FLOAT_EQ(lastDelta, 0.005f);

  for (double bad : {0.0, -0.02, std::numeric_limits<double>::quiet_NaN()}) {
    // Clearing the log for each value makes the count of one below apply to that value alone. A
    // refused step leaves the previous 0.005 in force.
    log::ClearCaptured();
    e.GetTime().SetFixedStep(bad);
    EXPECT_FLOAT_EQ(GameClock().FixedStep(), 0.005f);
    EXPECT_EQ(log::ErrorCount(), 1u);
  }
}

TEST_F(FrameOrder, ClocksOfAFrame) {
  Time& t = e.GetTime();
  Frames(60);
  EXPECT_EQ(t.FrameCount(), 60u);
  EXPECT_NEAR(t.GameTime(), 1.0, 1e-9);
  EXPECT_NEAR(t.RealTime(), 1.0, 1e-9);
  EXPECT_FLOAT_EQ(t.Delta(), 1.0f / 60);

  t.SetTimeScale(0.5);
  // Time scale affects the game clock only: 0.1 s at half speed adds 0.05 to game time (1.05) and
  // the full 0.1 to real time (1.1).
  e.Frame(0.1);
  EXPECT_FLOAT_EQ(t.Delta(), 0.05f);
  EXPECT_FLOAT_EQ(t.UnscaledDelta(), 0.1f);
  EXPECT_NEAR(t.GameTime(), 1.05, 1e-9);
  EXPECT_NEAR(t.RealTime(), 1.1, 1e-9);

  // A hitch does not become a jump of the game clock; the real clock takes it all.
  t.SetTimeScale(1);
  e.Frame(2.0);
  EXPECT_FLOAT_EQ(t.Delta(), t.MaxDelta());
  EXPECT_NEAR(t.GameTime(), 1.05 + t.MaxDelta(), 1e-6);
  EXPECT_NEAR(t.RealTime(), 3.1, 1e-9);
  t.SetMaxDelta(0.1);
  e.Frame(1.0);
  EXPECT_FLOAT_EQ(t.Delta(), 0.1f);

  t.SetTimeScale(-1);  // refused
  EXPECT_FLOAT_EQ(t.TimeScale(), 1.0f);
}

TEST_F(FrameOrder, MaxDeltaCapsThePhysicsStepsOfAHitch) {
  Recorder* r = Rec(e.CreateObject("P"), "P");
  int steps = 0;
  r->on["physics"] = [&] { ++steps; };
  e.Frame(5.0);
  // Uncapped, 5 s would run 250 steps. A third of a second holds 16.67 steps, and only whole ones
  // run.
  EXPECT_EQ(steps, 16);  // a third of a second at 0.02
}

TEST_F(FrameOrder, NonsenseFrameLengthsAdvanceNothing) {
  Time& t = e.GetTime();
  Frames(6);
  const double game = t.GameTime(), real = t.RealTime();
  for (double bad : {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    e.Frame(bad);
    EXPECT_DOUBLE_EQ(t.GameTime(), game) << bad;
    EXPECT_DOUBLE_EQ(t.RealTime(), real) << bad;
    EXPECT_EQ(t.Delta(), 0.0f) << bad;
  }
  // Six normal frames plus the three bad ones: a bad length stops the clocks but the frame itself
  // is still counted.
  EXPECT_EQ(t.FrameCount(), 9u);
}

// --- when waits resume ----------------------------------------------------------------------------

Sequence WaitThenNote(Clock clock, double seconds, uint64_t* resumedAt) {
  // The frame number is written only after the wait ends, so zero in the target means "still
  // waiting". The pointed-to variable has to outlive the sequence.
  if (clock == Clock::Real)
    co_await WaitReal(seconds);
  else
    co_await Wait(seconds);
  *resumedAt = GameClock().FrameCount();
}

struct WaitCase {
  const char* name;
  Clock clock;
  double seconds, dt, timeScale;
  int startAfter;  // frames run before the sequence starts
  uint64_t resumes;
};

class WaitResume : public CoreTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitResume, OnTheFirstFrameWhoseClockReachedStartPlusSeconds) {
  const WaitCase c = GetParam();
  e.GetTime().SetTimeScale(c.timeScale);
  Recorder* r = Rec(e.CreateObject("W"), "W");
  // Running frames first gives the wait a start time other than zero, which shows that it counts
  // from its own start and not from the clock's origin.
  Frames(c.startAfter, c.dt);
  uint64_t resumedAt = 0;
  ASSERT_NE(r->StartSequence(WaitThenNote(c.clock, c.seconds, &resumedAt)), 0u);
  // The bound turns a wait that never resumes into a failed comparison instead of an endless loop.
  for (int i = 0; i < 1000 && resumedAt == 0; ++i) e.Frame(c.dt);
  EXPECT_EQ(resumedAt, c.resumes);
}

// A wait resumes in the first frame whose clock has reached start plus seconds: real time paused
// after 10 frames needs 60 more, so frame 70. In the last case each 0.5 s frame exceeds the game
// clock's cap of a third of a second, yet the real clock still reaches 2 s in 4 frames.
INSTANTIATE_TEST_SUITE_P(
    Table, WaitResume,
    ::testing::Values(WaitCase{"TwoSecondsIsFrame120", Clock::Game, 2.0, 1.0 / 60, 1, 0, 120},
                      WaitCase{"BegunAtFrame30", Clock::Game, 2.0, 1.0 / 60, 1, 30, 150},
                      WaitCase{"FirstFramePastTheMark", Clock::Game, 0.5, 0.2, 1, 0, 3},  // 0.6 >= 0.5
                      WaitCase{"RoundingAboveTheMark", Clock::Game, 0.3, 0.1, 1, 0, 3},   // 0.1 * 3 > 0.3
                      WaitCase{"ZeroIsTheNextFrame", Clock::Game, 0.0, 1.0 / 60, 1, 0, 1},
                      WaitCase{"ZeroBegunLater", Clock::Game, 0.0, 1.0 / 60, 1, 5, 6},
                      WaitCase{"GameTimeAtHalfSpeed", Clock::Game, 1.0, 1.0 / 60, 0.5, 0, 120},
                      WaitCase{"RealTimeAtHalfSpeed", Clock::Real, 1.0, 1.0 / 60, 0.5, 0, 60},
                      WaitCase{"RealTimeWhilePaused", Clock::Real, 1.0, 1.0 / 60, 0, 10, 70},
                      WaitCase{"RealTimeIsNotCapped", Clock::Real, 2.0, 0.5, 1, 0, 4}),
    CaseName());

TEST_F(FrameOrder, TimeScaleZeroHoldsGameWaitsButNotRealWaits) {
  Recorder* r = Rec(e.CreateObject("W"), "W");
  uint64_t game = 0, real = 0;
  r->StartSequence(WaitThenNote(Clock::Game, 0.5, &game));
  r->StartSequence(WaitThenNote(Clock::Real, 0.5, &real));
  e.GetTime().SetTimeScale(0);
  Frames(120);
  EXPECT_EQ(real, 30u);
  EXPECT_EQ(game, 0u);
  EXPECT_EQ(e.GetTime().GameTime(), 0.0);
  e.GetTime().SetTimeScale(1);
  Frames(30);
  // The 120 paused frames added no game time, so the wait needs 30 more frames to gather its 0.5
  // s: 120 + 30 = 150.
  EXPECT_EQ(game, 150u);
}

TEST_F(FrameOrder, AWaitBegunInAPhysicsStepCountsFromThePhysicsClock) {
  // Trigger reactions start their waits inside a fixed step.
  Recorder* r = Rec(e.CreateObject("W"), "W");
  uint64_t resumedAt = 0;
  bool started = false;
  Ref<Recorder> self(r);
  r->on["physics"] = [&] {
    // The first frame runs two steps. Without this guard the second would start another wait
    // writing to the same variable.
    if (started) return;
    started = true;
    self->StartSequence(WaitThenNote(Clock::Game, 1.0, &resumedAt));
  };
  e.Frame(0.05);  // two steps; the first one's clock reads 0.02, the frame's 0.05
  for (int i = 0; i < 200 && resumedAt == 0; ++i) e.Frame(0.01);
  // Due at 0.02 + 1.0, which the game clock (0.05 + 0.01 per frame) reaches at frame 98.
  EXPECT_EQ(resumedAt, 98u);
}

TEST_F(FrameOrder, AFrameRunFromInsideAFrameIsRefused) {
  Recorder* p = Rec(e.CreateObject("P"), "P", true);
  p->on["frame"] = [this] { e.Frame(kFrame); };
  Take();
  EXPECT_REFUSED(e.Frame(0.001), "asked for from inside game code");
#ifndef BACKLOT_DEBUG_CHECKS
  // Only the outer frame counts. It also runs to its end, as the late step in the journal shows.
  EXPECT_EQ(e.GetTime().FrameCount(), 1u);
  EXPECT_THAT(Take(), ElementsAre("P frame", "P late"));
  EXPECT_FALSE(e.InFrame());
  // With the nested call removed, the next frame must run normally, so the refusal leaves nothing
  // blocked.
  p->on.clear();
  e.Frame(0.001);
  EXPECT_THAT(Take(), ElementsAre("P frame", "P late"));
#endif
}

}  // namespace
}  // namespace engine::coretest
