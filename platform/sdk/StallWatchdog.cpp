/*
 * Detects a stalled main loop by comparing the time of its last finished frame with a threshold.
 * The End hook stamps lastBeat_ and passes scene changes on under the mutex, while a second thread
 * wakes regularly to measure the silence. Create must come before Start, which otherwise does
 * nothing.
 */
#include "platform/sdk/StallWatchdog.h"

#include "platform/log/Log.h"

#include <algorithm>

namespace engine {

namespace {
using Steady = std::chrono::steady_clock;
}

StallWatchdog::StallWatchdog(Engine& engine)
    : engine_(engine), threshold_(std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(kDefaultThreshold))) {
  engine.AddHook(FramePhase::End, [this] { Heartbeat(); });
}

StallWatchdog::~StallWatchdog() {
  {
    std::lock_guard lock(mutex_);
    // Changed under the mutex so the watcher cannot miss it between testing stop_ and going to
    // sleep.
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void StallWatchdog::SetThreshold(double seconds) {
  // The watcher reads threshold_ without a lock, so it must not change while the thread runs.
  if (seconds > 0 && !Running())
    threshold_ = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
}

void StallWatchdog::Create() { created_ = true; }

void StallWatchdog::Start() {
  if (!created_ || Running()) return;
  {
    std::lock_guard lock(mutex_);
    scene_ = sceneSeen_ = engine_.ActiveSceneName();
  }
  // Without this first stamp the silence would be measured from the clock's epoch.
  lastBeat_ = Steady::now().time_since_epoch().count();
  thread_ = std::thread([this] { Watch(); });
}

void StallWatchdog::Heartbeat() {
  if (!Running()) return;
  lastBeat_ = Steady::now().time_since_epoch().count();
  const std::string& scene = engine_.ActiveSceneName();
  if (scene == sceneSeen_) return;
  sceneSeen_ = scene;
  std::lock_guard lock(mutex_);
  scene_ = scene;
}

void StallWatchdog::Watch() {
  // Look four times per threshold, but at least every quarter second.
  auto poll = std::min<Steady::duration>(threshold_ / 4, std::chrono::milliseconds(250));
  Steady::rep reportedBeat = 0;
  std::unique_lock lock(mutex_);
  while (!stop_) {
    wake_.wait_for(lock, poll, [this] { return stop_; });
    if (stop_) break;
    Steady::rep beat = lastBeat_.load();
    auto quiet = Steady::now() - Steady::time_point(Steady::duration(beat));
    // The beat identifies the stall: it is reported once, and again only after another frame has
    // finished.
    if (quiet >= threshold_ && beat != reportedBeat) {
      reportedBeat = beat;
      ++stalls_;
      double seconds = std::chrono::duration<double>(quiet).count();
      log::Error("ANR: the main loop has not finished a frame for {:.1f} s (scene {})", seconds, scene_);
    }
  }
}

}  // namespace engine
