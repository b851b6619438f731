// Timed sequences (coroutines owned by a component) and delayed calls.
#include "CoreTestUtil.h"

namespace engine::coretest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Sequences = CoreTest;

// Counts how many frames of a sequence were released (its locals destroyed).
struct Guard {
  // Points to a counter outside the sequence, since the count is read after the sequence's own
  // storage is gone.
  int* released;
  // Runs whether the sequence ended by itself or was stopped while waiting, so the count shows
  // that its storage was freed, and freed only once.
  ~Guard() { ++*released; }
};

// Has no end of its own, so its guard is released only when something stops it. The count goes up
// after each wait and so equals the number of times it was resumed.
Sequence CountFrames(int* n, int* released) {
  Guard g{released};
  for (;;) {
    co_await NextFrame();
    ++*n;
  }
}

// Takes the condition by value, because the sequence outlives the call that started it and a
// reference to a temporary would dangle. The frame number is written only after the wait has
// passed, so 0 means not resumed yet.
Sequence WaitFor(std::function<bool()> pred, uint64_t* resumedAt) {
  co_await WaitUntil(std::move(pred));
  *resumedAt = GameClock().FrameCount();
}

TEST_F(Sequences, NextFrameResumesOncePerFrame) {
  Recorder* r = Rec(e.CreateObject("S"), "S");
  uint64_t id = r->StartSequence(CountFrames(&n, &released));
  // An id of 0 would mean that the sequence was refused, as for an inactive object further down.
  EXPECT_NE(id, 0u);
  EXPECT_EQ(n, 0);  // ran up to its first wait
  Frames(5);
  EXPECT_EQ(n, 5);
  EXPECT_TRUE(r->IsSequenceRunning(id));
  r->StopSequence(id);
  EXPECT_FALSE(r->IsSequenceRunning(id));
  // Stopping frees the sequence at once, without waiting for a frame.
  EXPECT_EQ(released, 1);
  Frames(2);
  EXPECT_EQ(n, 5);
  // A wait left behind would later resume a sequence that no longer exists, so stopping must take
  // it out of the scheduler too.
  EXPECT_EQ(e.GetScheduler().PendingWaits(), 0u);
}

TEST_F(Sequences, WaitUntilResumesOnTheFirstFrameItHolds) {
  Recorder* r = Rec(e.CreateObject("S"), "S");
  bool open = false;
  uint64_t resumedAt = 0;
  // Opens in the frame step of frame 4 and stays open. The condition is tested after that step, so
  // the sequence goes on in frame 4 and not in frame 5.
  r->on["frame"] = [&] { open = open || GameClock().FrameCount() == 4; };
  r->StartSequence(WaitFor([&] { return open; }, &resumedAt));
  Frames(3);
  EXPECT_EQ(resumedAt, 0u);
  Frames(1);
  EXPECT_EQ(resumedAt, 4u);  // checked after the frame step that opened it

  // Already true when it begins: still the next frame, never the same one.
  uint64_t at = 0;
  r->StartSequence(WaitFor([] { return true; }, &at));
  EXPECT_EQ(at, 0u);
  Frames(1);
  EXPECT_EQ(at, 5u);
}

// The exception comes from the condition, which the scheduler calls, and not from the sequence's
// own code. It must still end only that sequence, be logged and leave no wait behind.
TEST_F(Sequences, AThrowingWaitConditionEndsItsSequence) {
  Recorder* r = Rec(e.CreateObject("S"), "S");
  uint64_t resumedAt = 0;
  uint64_t id = r->StartSequence(WaitFor([]() -> bool { throw std::runtime_error("no condition"); }, &resumedAt));
  Frames(3);
  EXPECT_EQ(resumedAt, 0u) << "the code after a failed wait never runs";
  EXPECT_FALSE(r->IsSequenceRunning(id));
  EXPECT_TRUE(log::Contains("no condition"));
  EXPECT_EQ(e.GetScheduler().PendingWaits(), 0u);
}

// Waits the given number of frames and then either ends or throws. After a throw "child end" is
// missing from the journal, which tells the two outcomes apart.
Sequence Child(Recorder* r, int frames, bool fail) {
  r->Say("child begin");
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  if (fail) throw std::runtime_error("child failed");
  r->Say("child end");
}

// Awaiting another sequence holds this one until the child has ended. An exception that leaves the
// child comes out of the co_await here, so an ordinary try block can catch it.
Sequence Parent(Recorder* r, bool fail, bool catchIt) {
  r->Say("parent begin");
  if (catchIt) {
    try {
      co_await Child(r, 2, fail);
    } catch (const std::exception& ex) {
      r->Say(std::string("caught ") + ex.what());
    }
  } else {
    // With nothing to catch it, the child's error ends this sequence as well and goes on to
    // whoever runs it, which logs it.
    co_await Child(r, 2, fail);
  }
  // One more wait after the child, to show that the parent can still be suspended and resumed once
  // a child has ended or failed.
  co_await NextFrame();
  r->Say("parent end");
}

// One outcome of a nested sequence: whether the child throws, whether the parent catches it, what
// the journal must then hold, and whether an error is logged. Only an error that nobody caught is
// logged.
struct NestCase {
  const char* name;
  bool fail, catchIt;
  std::vector<std::string> journal;
  bool logged;
};

class Nested : public CoreTest, public ::testing::WithParamInterface<NestCase> {};

TEST_P(Nested, ChildRunsToItsEndAndItsErrorReachesTheParent) {
  const NestCase c = GetParam();
  Recorder* r = Rec(e.CreateObject("S"), "S");
  // It runs on the same component, so a failure that stopped all sequences of the component would
  // show up in its count.
  r->StartSequence(CountFrames(&n, &released));  // a sibling that must not be disturbed
  Take();
  uint64_t id = r->StartSequence(Parent(r, c.fail, c.catchIt));
  Frames(5);
  EXPECT_EQ(Take(), c.journal);
  EXPECT_FALSE(r->IsSequenceRunning(id));
  // The whole message is compared, including the component's type, its object and the error text.
  EXPECT_EQ(log::Contains("Error in a timed sequence of Recorder on S: child failed"), c.logged);
  EXPECT_EQ(n, 5);
  // Only the sibling is left; the parent is gone in all three cases, whether it ended or failed.
  EXPECT_EQ(r->RunningSequenceCount(), 1u);
}

// In the last case the error passes through both sequences, so neither "child end" nor "parent
// end" is written and the log has the message. In the middle case the parent catches it and still
// reaches its end.
INSTANTIATE_TEST_SUITE_P(
    Cases, Nested,
    ::testing::Values(
        NestCase{"ChildEnds", false, false, {"S parent begin", "S child begin", "S child end", "S parent end"}, false},
        NestCase{"ParentCatches", true, true, {"S parent begin", "S child begin", "S caught child failed", "S parent end"}, false},
        NestCase{"ParentEndsToo", true, false, {"S parent begin", "S child begin"}, true}),
    CaseName());

Sequence Throws(Recorder* r) {
  co_await NextFrame();
  r->Say("about to fail");
  // A handler for std::exception alone would let this through, so the runner has to catch
  // everything.
  throw 42;  // not even a std::exception
}

TEST_F(Sequences, AThrowingSequenceEndsAloneAndIsLogged) {
  Recorder* r = Rec(e.CreateObject("S"), "S", true);
  r->StartSequence(CountFrames(&n, &released));
  uint64_t id = r->StartSequence(Throws(r));
  Take();
  e.Frame(0.001);
  // The resumed sequence writes between the frame step and the late step, which is where
  // next-frame waits continue.
  EXPECT_THAT(Take(), ElementsAre("S frame", "S about to fail", "S late"));
  EXPECT_FALSE(r->IsSequenceRunning(id));
  EXPECT_TRUE(log::Contains("Error in a timed sequence"));
  Frames(3);
  // One frame with the failure and three after it: the other sequence missed none.
  EXPECT_EQ(n, 4);
}

// What ends a sequence is its object becoming inactive, also through a parent. Switching off the
// component leaves it running, so both counts reach 4 after two frames on and two frames off.
TEST_F(Sequences, HidingStopsThemSwitchingTheComponentOffDoesNot) {
  SceneObject* parent = e.CreateObject("Parent");
  SceneObject* child = e.CreateObject("Child", parent);
  Recorder* pr = Rec(parent, "P");
  Recorder* cr = Rec(child, "C");
  int pn = 0, cn = 0;
  pr->StartSequence(CountFrames(&pn, &released));
  cr->StartSequence(CountFrames(&cn, &released));
  Frames(2);
  pr->SetEnabled(false);
  cr->SetEnabled(false);
  Frames(2);
  EXPECT_EQ(pn, 4);
  EXPECT_EQ(cn, 4);
  parent->Hide();  // the child's sequence goes too, though its component is off
  // Both sequences share this counter, so 2 means that the parent's and the child's were each
  // freed, and within the call to Hide.
  EXPECT_EQ(released, 2);
  EXPECT_EQ(pr->RunningSequenceCount() + cr->RunningSequenceCount(), 0u);
  parent->Show();
  pr->SetEnabled(true);
  Frames(2);
  EXPECT_EQ(pn, 4) << "a stopped sequence stays stopped";

  // An inactive object cannot start one.
  parent->Hide();
  log::ClearCaptured();
  // The id 0 tells the caller that nothing was started; the reason goes to the log.
  EXPECT_EQ(pr->StartSequence(CountFrames(&pn, &released)), 0u);
  EXPECT_TRUE(log::Contains("cannot start a timed sequence"));
}

TEST_F(Sequences, DestroyingTheObjectStopsThemAtTheEndOfTheFrame) {
  SceneObject* o = e.CreateObject("O");
  Recorder* r = Rec(o, "O");
  r->StartSequence(CountFrames(&n, &released));
  Frames(1);
  e.Destroy(o);
  EXPECT_EQ(released, 0);
  Frames(1);
  // One frame before the request and one in which the destruction was still pending.
  EXPECT_EQ(n, 2);  // it still ran in the frame of the request
  EXPECT_EQ(released, 1);
  EXPECT_EQ(e.GetScheduler().PendingWaits(), 0u);
}

// Hiding stops the object's sequences, and this one is running at that moment. Its storage cannot
// be freed under it, so it goes on to its next wait and ends there: "after hide" is written,
// "never" is not.
Sequence HideOwnObject(Ref<SceneObject> self, Recorder* r, int* released, int framesFirst) {
  Guard g{released};
  for (int i = 0; i < framesFirst; ++i) co_await NextFrame();
  r->Say("hiding");
  self->Hide();
  r->Say("after hide");
  co_await Wait(0.1);
  r->Say("never");
}

// Puts a second sequence around the one that hides the object. Each has a guard, so a clean stop
// must release two.
Sequence HideThroughAChild(Ref<SceneObject> self, Recorder* r, int* released) {
  Guard g{released};
  co_await HideOwnObject(self, r, released, 1);
  r->Say("never either");
}

TEST_F(Sequences, ASequenceThatHidesItsOwnObjectStopsSafely) {
  // With 0 the object is hidden before StartSequence has even returned; with 1 and 2 it happens
  // while the scheduler is resuming the sequence.
  for (int framesFirst : {0, 1, 2}) {
    SceneObject* o = e.CreateObject("O");
    Recorder* r = Rec(o, "O");
    released = 0;
    Take();
    r->StartSequence(HideOwnObject(o, r, &released, framesFirst));
    // Ten further frames of 1/60 s last longer than the 0.1 s wait, so a sequence that was wrongly
    // kept would have time to write "never".
    Frames(framesFirst + 10);
    EXPECT_THAT(Take(), ElementsAre("O hiding", "O disable", "O after hide")) << framesFirst;
    EXPECT_EQ(released, 1);
    EXPECT_EQ(r->RunningSequenceCount(), 0u);
    e.Destroy(o);
    Frames(1);
  }
  SceneObject* o = e.CreateObject("Q");
  Recorder* r = Rec(o, "Q");
  released = 0;
  Take();
  r->StartSequence(HideThroughAChild(o, r, &released));
  Frames(10);
  EXPECT_THAT(Take(), ElementsAre("Q hiding", "Q disable", "Q after hide"));
  EXPECT_EQ(released, 2);
  EXPECT_EQ(e.GetScheduler().PendingWaits(), 0u);
}

Sequence HideOtherAfter(Ref<SceneObject> other, int frames) {
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  other->Hide();
}

// Both waits fall due in frame 2. The first sequence hides the second one's object, so the second
// must be dropped although its turn was already due; its count stays at 1, from frame 1.
TEST_F(Sequences, ASequenceStoppedByAnEarlierOneDoesNotResumeThatFrame) {
  Recorder* a = Rec(e.CreateObject("A"), "A");
  SceneObject* b = e.CreateObject("B");
  Recorder* br = Rec(b, "B");
  a->StartSequence(HideOtherAfter(b, 2));  // waits first, so it resumes first
  br->StartSequence(CountFrames(&n, &released));
  Frames(3);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(released, 1);
}

// --- delayed calls ------------------------------------------------------------------------------

TEST_F(Sequences, DelayedCallsRunOnceWhenDueUnlessCancelled) {
  Recorder* r = Rec(e.CreateObject("C"), "C");
  std::vector<std::pair<std::string, uint64_t>> ran;
  // Makes a callback that records its label and the frame it ran in. The label is copied, since
  // the callback outlives this call; the list is shared by reference.
  auto note = [&](std::string what) { return [&ran, what] { ran.emplace_back(what, GameClock().FrameCount()); }; };
  r->CallLater(1.0, note("one second"));
  uint64_t cancelled = r->CallLater(0.5, note("cancelled by id"));
  r->CallLater(0.5, note("named a"), "A");
  r->CallLater(0.5, note("named b"), "B");
  // Two calls may carry the same name; the second does not replace the first, and cancelling by
  // name removes both.
  r->CallLater(0.5, note("named a again"), "A");
  EXPECT_TRUE(r->IsCallPending("A"));
  // An empty name asks whether any call at all is pending.
  EXPECT_TRUE(r->IsCallPending({}));
  r->CancelCall(cancelled);
  r->CancelCalls("A");
  EXPECT_FALSE(r->IsCallPending("A"));
  EXPECT_TRUE(r->IsCallPending("B"));
  Frames(90);
  // At 60 frames a second, 0.5 s falls due in frame 30 and 1 s in frame 60, although the longer
  // one was made first.
  EXPECT_EQ(ran, (std::vector<std::pair<std::string, uint64_t>>{{"named b", 30}, {"one second", 60}}));
  EXPECT_FALSE(r->IsCallPending({}));

  ran.clear();
  r->CallLater(0.1, note("all"));
  r->CallLater(0.2, note("all"), "x");
  r->CancelAllCalls();
  // Delays count scaled time, so with a scale of 0 the call stays pending for as many frames as
  // are run. Afterwards its 0.1 s takes the usual 6 frames.
  e.GetTime().SetTimeScale(0);
  r->CallLater(0.1, note("held by pause"));
  Frames(60);
  EXPECT_TRUE(ran.empty());
  e.GetTime().SetTimeScale(1);
  Frames(6);
  // Only the call made after CancelAllCalls ran; the cancelled ones, named and unnamed, did not.
  EXPECT_EQ(ran.size(), 1u);

  // Made during the frame step with no delay: later in the same frame; during the late step:
  // the next frame. Due calls run in the order they were made.
  ran.clear();
  const uint64_t frame = GameClock().FrameCount() + 1;
  r->on["frame"] = [&] {
    // The handler is called in both frames below, but should make its calls only in the first.
    if (GameClock().FrameCount() != frame) return;
    r->CallLater(0, note("from the frame step"));
    // A negative delay counts as none, and the call keeps its place behind the one made before it.
    r->CallLater(-1, note("second"));
  };
  r->on["late"] = [&] {
    if (GameClock().FrameCount() == frame) r->CallLater(0, note("from the late step"));
  };
  Frames(2);
  EXPECT_EQ(ran, (std::vector<std::pair<std::string, uint64_t>>{
                     {"from the frame step", frame}, {"second", frame}, {"from the late step", frame + 1}}));
  // The handlers hold references to locals of this test, so they must go before those locals do.
  r->on.clear();
}

// A pending call belongs to its component and is dropped with it. A call that throws is logged and
// does not stop the frame or the calls after it.
TEST_F(Sequences, DelayedCallsDieWithTheirComponentAndErrorsAreLogged) {
  SceneObject* o = e.CreateObject("C");
  Recorder* r = Rec(o, "C");
  Recorder* keeper = Rec(e.CreateObject("K"), "K");
  int calls = 0;
  r->CallLater(0.5, [&] { ++calls; });
  keeper->CallLater(0.1, [] { throw std::runtime_error("call failed"); }, "bad");
  keeper->CallLater(0.1, [] { throw 7; });
  // Due after the two failures, so it shows that the component's calls still run. It makes the
  // only count, as the destroyed object's call never does.
  keeper->CallLater(0.2, [&] { ++calls; });
  e.Destroy(o);
  EXPECT_NO_THROW(Frames(60));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log::Contains("call failed"));
  // One for each failing call, including the one that throws a plain number.
  EXPECT_EQ(log::ErrorCount(), 2u);
}

// Each wait starts when the one before it has ended, so only one is pending at a time.
Sequence TickEvery(double seconds, int* ticks) {
  for (;;) {
    co_await Wait(seconds);
    ++*ticks;
  }
}

// A second engine is current while the sequence starts and waits. A wait that looked up the
// current engine would be filed with the wrong one and would be lost when that engine goes away.
TEST_F(Sequences, AWaitBelongsToTheEngineOfItsComponentNotToTheCurrentOne) {
  Recorder* r = Rec(e.CreateObject("S"), "S");
  int ticks = 0;
  {
    Engine other;  // the newest engine is the current one
    ASSERT_EQ(&Engine::Current(), &other);
    uint64_t id = r->StartSequence(TickEvery(0.1, &ticks));
    Frames(30);
    // Each wait takes 6 frames, so 30 frames give 5 ticks.
    EXPECT_EQ(ticks, 5) << "0.1 s waits over 30 frames of 1/60 s";
    EXPECT_EQ(e.GetScheduler().PendingWaits(), 1u);
    EXPECT_EQ(other.GetScheduler().PendingWaits(), 0u);
    // A full second would be more than enough to end a 0.1 s wait, had it been filed here.
    other.Frame(1.0);
    EXPECT_EQ(ticks, 5) << "another engine's frames never resume it";
    r->StopSequence(id);
    EXPECT_EQ(e.GetScheduler().PendingWaits(), 0u) << "stopping removes the wait from its own engine";
    // Started while the other engine is current and still waiting when that engine is destroyed at
    // the end of the block. The tick after the block shows that the wait kept no tie to it.
    r->StartSequence(TickEvery(0.1, &ticks));  // outlives the other engine
  }
  Frames(6);
  EXPECT_EQ(ticks, 6);
  r->StopAllSequences();
  EXPECT_EQ(e.GetScheduler().PendingWaits(), 0u);
  Frames(6);
  EXPECT_EQ(ticks, 6);
}

}  // namespace
}  // namespace engine::coretest
