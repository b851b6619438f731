#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   Sequence Blink(Ref<SceneObject> dot) {
//     for (;;) { dot->Show(); co_await Wait(0.5f); dot->Hide(); co_await NextFrame(); }
//   }
//   StartSequence(Blink(dotRef));
//
// Resume points: NextFrame() resumes in the next frame; Wait(s) on the first frame whose game
// clock reached the moment of the wait plus s (a time scale of 0 holds it); WaitReal(s) the same
// on the real clock; WaitUntil(pred) on the first frame the predicate holds. A sequence may
// co_await another Sequence, which runs to its end first. Sequences resume after the frame step
// and before the late frame step. Hiding or destroying the owner's object destroys them;
// switching the owning component off does not. An exception thrown inside (or by a WaitUntil
// condition) ends the sequence and is logged. Coroutine lambdas must not capture: pass values as parameters and keep Refs,
// never `this`, for anything that can be destroyed.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Component;
class Scheduler;

enum class Clock { Game, Real, Frame, Predicate };

class Sequence {
 public:
  struct promise_type {
    std::coroutine_handle<> continuation;  // the awaiting parent sequence, if any
    std::exception_ptr error;
    Component* owner = nullptr;            // set on the root only
    uint64_t id = 0;                       // owner's id of a root sequence
    Scheduler* scheduler = nullptr;        // of the owner's engine; handed on to children

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { Reset(); }

  bool Valid() const { return static_cast<bool>(h_); }
  Handle Release() { return std::exchange(h_, {}); }

  // Awaiting a sequence runs it as a child; its exception reaches the parent.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
      child.promise().continuation = parent;
      child.promise().scheduler = parent.promise().scheduler;
      return child;
    }
    void await_resume() const {
      if (child && child.promise().error) std::rethrow_exception(child.promise().error);
    }
  };
  ChildAwaiter operator co_await() & noexcept { return {h_}; }
  ChildAwaiter operator co_await() && noexcept { return {h_}; }

 private:
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// One pending wait in the scheduler of the engine whose component runs the sequence (not the
// current engine: another one may be alive). It removes itself from that scheduler when the
// coroutine frame holding it dies.
class WaitAwaiter {
 public:
  WaitAwaiter(Clock clock, double seconds) : clock_(clock), seconds_(seconds) {}
  explicit WaitAwaiter(std::function<bool()> pred) : clock_(Clock::Predicate), pred_(std::move(pred)) {}
  WaitAwaiter(const WaitAwaiter&) = delete;
  WaitAwaiter& operator=(const WaitAwaiter&) = delete;
  WaitAwaiter(WaitAwaiter&& o) noexcept
      : clock_(o.clock_), seconds_(o.seconds_), pred_(std::move(o.pred_)) {}
  ~WaitAwaiter();

  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h);
  void await_resume() noexcept {}

 private:
  friend class Scheduler;
  Clock clock_;
  double seconds_ = 0;
  std::function<bool()> pred_;
  Scheduler* scheduler_ = nullptr;  // where it waits
  int64_t slot_ = -1;               // index in that scheduler while waiting
};

inline WaitAwaiter Wait(double seconds) { return WaitAwaiter(Clock::Game, seconds); }
inline WaitAwaiter WaitReal(double seconds) { return WaitAwaiter(Clock::Real, seconds); }
inline WaitAwaiter NextFrame() { return WaitAwaiter(Clock::Frame, 0); }
inline WaitAwaiter WaitUntil(std::function<bool()> pred) { return WaitAwaiter(std::move(pred)); }

}  // namespace engine
