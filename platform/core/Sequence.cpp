/*
 * Suspends and resumes coroutine sequences through one list of waits. A co_await on a wait ends in
 * Scheduler::Add, which files the coroutine under the root on top of running_; RunDue later
 * resumes it with that root pushed again, so that its next wait is filed the same way. Each live
 * entry in waits_ and its awaiter's slot_ refer to each other, and code that moves or drops an
 * entry has to update both. Sequences and delayed calls may add, cancel or kill while RunDue
 * loops, so entries are only marked dead there and swept out afterwards.
 */
#include "platform/core/Sequence.h"

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Guarded.h"
#include "platform/core/Scheduler.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"

#include <algorithm>

namespace engine {

namespace {
void LogSequenceError(Component* owner, const std::exception_ptr& error) {
  RunGuarded([&] { std::rethrow_exception(error); },
             [owner] {
               return owner ? fmt::format("Error in a timed sequence of {} on {}", owner->TypeName(),
                                          owner->Owner()->Path())
                            : std::string("Error in a timed sequence");
             });
}
}  // namespace

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) return p.continuation;  // a child: the parent goes on (and sees the error)
  if (p.error) LogSequenceError(p.owner, p.error);
  // A root without an owner stays suspended at its end until whoever holds its handle destroys it.
  // With an owner, SequenceFinished has to come first because p.id lives in the frame being
  // destroyed.
  if (p.owner) {
    p.owner->SequenceFinished(p.id);
    h.destroy();  // the owner no longer lists it; nothing touches the frame after this
  }
  // Nothing is left to run, so control returns to the resume() call in RunDue or ResumeRoot.
  return std::noop_coroutine();
}

WaitAwaiter::~WaitAwaiter() {
  // RunDue sets slot_ to -1 before resuming, so a wait that ended normally skips this.
  if (slot_ >= 0 && scheduler_) scheduler_->Remove(this);
}

void WaitAwaiter::await_suspend(Sequence::Handle h) {
  // A sequence started by a component knows its engine; one resumed by hand, without a component,
  // waits on the current engine.
  scheduler_ = h.promise().scheduler;
  if (!scheduler_) scheduler_ = &Engine::Current().GetScheduler();
  scheduler_->Add(this, h);
}

// --- Scheduler ------------------------------------------------------------------------------------

void Scheduler::Add(WaitAwaiter* a, std::coroutine_handle<> h) {
  const Time& t = engine_.GetTime();
  // Owner and root come from running_, not from h: h may be a child's frame, while Kill needs the
  // root's id. With nothing running they are null and 0.
  Entry e{a, h, CurrentOwner(), CurrentRoot(), a->clock_, 0.0, t.FrameCount()};
  if (a->clock_ == Clock::Game) e.due = t.GameTime() + a->seconds_;
  if (a->clock_ == Clock::Real) e.due = t.RealTime() + a->seconds_;
  a->slot_ = static_cast<int64_t>(waits_.size());
  waits_.push_back(std::move(e));
}

void Scheduler::Remove(WaitAwaiter* a) {
  if (a->slot_ < 0 || static_cast<size_t>(a->slot_) >= waits_.size()) return;
  Entry& e = waits_[static_cast<size_t>(a->slot_)];
  // The entry is only blanked, since erasing it would shift the indices that RunDue and other
  // awaiters' slot_ rely on.
  if (e.awaiter == a) {
    e.awaiter = nullptr;
    ++deadWaits_;
  }
  a->slot_ = -1;
}

bool Scheduler::Due(const Entry& e, bool& failed) const {
  const Time& t = engine_.GetTime();
  if (e.frame >= t.FrameCount()) return false;  // never in the frame the wait began
  // A tiny tolerance so that 120 frames of 1/60 s count as two full seconds.
  constexpr double kEps = 1e-9;
  switch (e.clock) {
    case Clock::Frame: return true;
    case Clock::Game: return t.GameTime() + kEps >= e.due;
    case Clock::Real: return t.RealTime() + kEps >= e.due;
    case Clock::Predicate: {
      // A condition that throws ends its sequence, like any other error inside it.
      bool holds = false;
      // An empty predicate counts as true. If the condition throws, holds stays false and failed
      // tells RunDue to end the sequence instead of resuming it.
      failed = !RunGuarded([&] { holds = !e.awaiter->pred_ || e.awaiter->pred_(); },
                           [] { return std::string("Error in a wait condition, the timed sequence ends"); });
      return holds;
    }
  }
  return true;
}

void Scheduler::RunDue() {
  // Delayed calls first.
  const double now = engine_.GetTime().GameTime();
  // Calls added by a callback land beyond this count and wait for the next RunDue, even with a
  // delay of 0.
  const size_t callCount = calls_.size();
  for (size_t i = 0; i < callCount; ++i) {
    if (calls_[i].cancelled || now + 1e-9 < calls_[i].due) continue;
    calls_[i].cancelled = true;
    if (!calls_[i].owner) continue;
    // Moved out first, because the callback may add calls and reallocate calls_ while it runs.
    std::function<void()> fn = std::move(calls_[i].fn);
    const std::string name = calls_[i].name;
    Engine::CallbackScope scope(engine_);
    RunGuarded(fn, [&name] { return fmt::format("Error in a delayed call {}", name); });
  }
  std::erase_if(calls_, [](const Call& c) { return c.cancelled; });

  // Then the sequences whose wait is over, in the order they began waiting.
  const size_t n = waits_.size();
  for (size_t i = 0; i < n; ++i) {
    bool failed = false;
    if (!waits_[i].awaiter || (!Due(waits_[i], failed) && !failed)) continue;
    // A copy, because resuming can push new waits and reallocate waits_. The entry is detached
    // before the resume, as the awaiter dies with the co_await expression and must not remove
    // itself a second time.
    Entry e = waits_[i];
    e.awaiter->slot_ = -1;
    waits_[i].awaiter = nullptr;
    ++deadWaits_;
    if (failed) {
      // Killing the root means that a failed condition inside a child ends its parents too,
      // without the exception reaching them.
      if (e.owner) Kill(e.owner, e.root);
      continue;
    }
    running_.push_back({e.owner, e.root});
    Engine::CallbackScope scope(engine_);
    e.handle.resume();
    FinishRunning();
  }
  Compact();
}

void Scheduler::ResumeRoot(Component* owner, uint64_t id, std::coroutine_handle<> h) {
  Engine::CallbackScope scope(engine_);
  running_.push_back({owner, id});
  h.resume();
  FinishRunning();
}

void Scheduler::FinishRunning() {
  Running r = running_.back();
  // Popped before Kill, which would otherwise find the root still running and merely set the flag
  // again. If the sequence has finished meanwhile, Kill finds no such id and does nothing.
  running_.pop_back();
  if (r.killRequested && r.owner) Kill(r.owner, r.id);
}

void Scheduler::Kill(Component* owner, uint64_t id) {
  for (auto& r : running_)
    if (r.owner == owner && r.id == id) {
      r.killRequested = true;  // it is on the stack right now; stop it once it suspends
      return;
    }
  auto& list = owner->sequences_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->first == id) {
      Sequence::Handle h = it->second;
      // Unlisted before destruction, so destructors in the frame that call back into Kill cannot
      // destroy it twice.
      list.erase(it);
      h.destroy();  // its pending wait removes itself
      return;
    }
}

void Scheduler::Compact() {
  if (deadWaits_ == 0) return;
  size_t out = 0;
  for (size_t i = 0; i < waits_.size(); ++i) {
    if (!waits_[i].awaiter) continue;
    // Live entries slide down in order: with slot 1 of 0, 1, 2 dead, entry 2 moves to 1 and its
    // awaiter's slot_ becomes 1.
    if (out != i) waits_[out] = std::move(waits_[i]);
    waits_[out].awaiter->slot_ = static_cast<int64_t>(out);
    ++out;
  }
  waits_.resize(out);
  deadWaits_ = 0;
}

uint64_t Scheduler::AddCall(Component* owner, double seconds, std::function<void()> fn, std::string name) {
  uint64_t id = ++lastCallId_;
  calls_.push_back({id, Ref<Component>(owner), engine_.GetTime().GameTime() + seconds, std::move(fn), std::move(name)});
  return id;
}

void Scheduler::CancelCall(uint64_t id) {
  // Marking also stops a call that is due later in the RunDue pass now under way.
  for (auto& c : calls_)
    if (c.id == id) c.cancelled = true;
}

void Scheduler::CancelCalls(const Component* owner, std::string_view name) {
  for (auto& c : calls_)
    if (c.owner.Get() == owner && (name.empty() || c.name == name)) c.cancelled = true;
}

bool Scheduler::HasCall(const Component* owner, std::string_view name) const {
  // A call is marked cancelled before it runs, so a callback does not find itself here.
  for (auto& c : calls_)
    if (!c.cancelled && c.owner.Get() == owner && (name.empty() || c.name == name)) return true;
  return false;
}

}  // namespace engine
