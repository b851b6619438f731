#include "platform/sdk/MainThreadQueue.h"

#include "platform/core/Guarded.h"

#include <string>
#include <utility>

namespace engine {

namespace {

// A throwing callback is logged like any other game callback and does not take the rest with it.
void RunCallback(const std::function<void()>& fn) {
  RunGuarded(fn, [] { return std::string("Error in an SDK callback"); });
}

}  // namespace

MainThreadQueue::MainThreadQueue(Engine& engine) {
  engine.AddHook(FramePhase::Begin, [this] { Pump(); });
}

void MainThreadQueue::Post(std::function<void()> work) {
  if (!work) return;
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(work));
}

void MainThreadQueue::AddPoller(std::function<void()> poll) {
  if (poll) pollers_.push_back(std::move(poll));
}

void MainThreadQueue::Pump() {
  for (size_t i = 0; i < pollers_.size(); ++i) RunCallback(pollers_[i]);
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(posted_);
  }
  for (auto& work : batch) RunCallback(work);
}

size_t MainThreadQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return posted_.size();
}

}  // namespace engine
