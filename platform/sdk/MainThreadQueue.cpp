#include "platform/sdk/MainThreadQueue.h"

#include "platform/log/Log.h"

#include <exception>
#include <utility>

namespace engine {

namespace {

// A throwing callback is logged like any other game callback and does not take the rest with it.
void RunGuarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& ex) {
    log::Error("Error in an SDK callback: {}", ex.what());
  } catch (...) {
    log::Error("Error in an SDK callback: unknown exception");
  }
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
  for (size_t i = 0; i < pollers_.size(); ++i) RunGuarded(pollers_[i]);
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(posted_);
  }
  for (auto& work : batch) RunGuarded(work);
}

size_t MainThreadQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return posted_.size();
}

}  // namespace engine
