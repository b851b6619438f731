#pragma once
// Pending waits of timed sequences and delayed calls; resumed once per frame by the engine.
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Engine;
class Component;

class Scheduler {
 public:
  explicit Scheduler(Engine& engine) : engine_(engine) {}

  // Waits.
  void Add(WaitAwaiter* awaiter, std::coroutine_handle<> h);
  void Remove(WaitAwaiter* awaiter);
  size_t PendingWaits() const { return waits_.size() - deadWaits_; }

  // Runs every due delayed call, then resumes every sequence whose wait is over.
  void RunDue();

  // Root sequences: start, run, stop. A root that is running right now is stopped once it
  // suspends rather than under its own feet.
  uint64_t NextSequenceId() { return ++lastSequenceId_; }
  void ResumeRoot(Component* owner, uint64_t id, std::coroutine_handle<> h);
  void Kill(Component* owner, uint64_t id);
  uint64_t CurrentRoot() const { return running_.empty() ? 0 : running_.back().id; }
  Component* CurrentOwner() const { return running_.empty() ? nullptr : running_.back().owner; }

  // Delayed calls.
  uint64_t AddCall(Component* owner, double seconds, std::function<void()> fn, std::string name);
  void CancelCall(uint64_t id);
  void CancelCalls(const Component* owner, std::string_view name);  // empty name: all of the owner's
  bool HasCall(const Component* owner, std::string_view name) const;

 private:
  struct Entry {
    WaitAwaiter* awaiter;  // null once resumed or removed
    std::coroutine_handle<> handle;
    Component* owner;
    uint64_t root;
    Clock clock;
    double due;
    uint64_t frame;  // frame in which the wait began: never resumed in that same frame
  };
  struct Call {
    uint64_t id;
    Ref<Component> owner;
    double due;
    std::function<void()> fn;
    std::string name;
    bool cancelled = false;
  };
  struct Running {
    Component* owner;
    uint64_t id;
    bool killRequested = false;
  };
  // `failed`: the wait's condition threw; its sequence must end.
  bool Due(const Entry& e, bool& failed) const;
  void Compact();
  void FinishRunning();

  Engine& engine_;
  std::vector<Entry> waits_;
  size_t deadWaits_ = 0;
  std::vector<Call> calls_;
  uint64_t lastCallId_ = 0;
  uint64_t lastSequenceId_ = 0;
  std::vector<Running> running_;
};

}  // namespace engine
