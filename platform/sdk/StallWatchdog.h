#pragma once
// A stall watchdog: a thread that notices when the main loop has not finished a frame for a
// while (5 s) and logs one error line per stall with the scene it happened in. It never touches
// the game. It is the plug-in behind the runtime class "com.anr.vorta.ProcessExecuter" (static
// methods "create" and "start"), and desktop builds start it directly.
#include "platform/core/Engine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

class StallWatchdog : public Service {
 public:
  static constexpr double kDefaultThreshold = 5.0;  // seconds without a finished frame

  explicit StallWatchdog(Engine& engine);
  ~StallWatchdog() override;  // stops the thread

  // The plug-in's two entry points: set up, then watch. Each runs once; later calls do nothing.
  void Create();
  void Start();
  bool Created() const { return created_; }
  bool Running() const { return thread_.joinable(); }
  void SetThreshold(double seconds);  // before Start
  int StallsReported() const { return stalls_.load(); }

 private:
  void Heartbeat();
  void Watch();

  Engine& engine_;
  bool created_ = false;
  std::chrono::steady_clock::duration threshold_;
  std::atomic<std::chrono::steady_clock::rep> lastBeat_{0};  // steady clock ticks of the last finished frame
  std::atomic<int> stalls_{0};
  std::mutex mutex_;  // guards scene_ and stop_
  std::condition_variable wake_;
  std::string scene_;
  std::string sceneSeen_;  // main thread's copy, so a frame takes the lock only when the scene changed
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace engine
