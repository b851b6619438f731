#pragma once
// Where the SDK stand-ins hand their callbacks to the game: posted work runs on the main thread at
// the start of the next frame (the Begin phase), in the order it was posted. Before the queue
// runs, the SDKs' pollers advance their own clocks (loads that are due, adverts that close), so a
// result that becomes due in a frame is delivered in that same frame.
#include "platform/core/Engine.h"

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue : public Service {
 public:
  explicit MainThreadQueue(Engine& engine);

  // Safe from any thread. Work posted while the queue runs waits for the next frame.
  void Post(std::function<void()> work);
  // Runs every frame, on the main thread, before the posted work.
  void AddPoller(std::function<void()> poll);

  // Runs the pollers, then everything posted so far. The Begin hook calls it; tests may too.
  void Pump();
  size_t Pending() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::function<void()>> pollers_;
};

}  // namespace engine
