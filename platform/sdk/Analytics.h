#pragma once
// The simulated analytics SDK and the engine's own analytics service. Both append one JSON line
// per event to "analytics.jsonl" in the data folder:
//   {"event":"MainMenu_Play","time":12.5,"via":"sdk"}
// (time: seconds of real time since the run began; via: "sdk" or "engine"). Events carry a name
// only. The SDK's dependency check runs on a worker thread and reports there, as the real kind
// does; everything else runs on the main thread.
#include "platform/core/Engine.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine::analytics {

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing, UnavailableOther };
// "Available", "UnavailableMissing", ...
std::string_view StatusName(DependencyStatus status);

// The SDK's application object.
class App {
 public:
  explicit App(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  // The one the SDK sets up from the build's configuration on a device. Safe from any thread.
  static std::shared_ptr<App> DefaultInstance();
  // A fresh one, as desktop tools make. Safe from any thread.
  static std::shared_ptr<App> Create();

 private:
  std::string name_;
};

// Appends events to the data folder's analytics file.
void AppendEvent(std::string_view name, std::string_view via);
// The file events go to (in the current data folder).
std::string EventFile();

class AnalyticsSdk : public Service {
 public:
  explicit AnalyticsSdk(Engine&) {}
  ~AnalyticsSdk() override;  // waits for checks still running

  // What the dependency check finds (default: everything available).
  void SetDependencyStatus(DependencyStatus status) { status_ = status; }
  // Checks and fixes the SDK's dependencies on a worker thread; `done` runs on that thread.
  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
  // Blocks until every check started so far has reported.
  void WaitForChecks();

  void LogEvent(std::string_view name) { AppendEvent(name, "sdk"); }

 private:
  DependencyStatus status_ = DependencyStatus::Available;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
};

// The engine's own analytics: custom events without parameters.
class EngineAnalytics : public Service {
 public:
  explicit EngineAnalytics(Engine&) {}
  void CustomEvent(std::string_view name) { AppendEvent(name, "engine"); }
};

}  // namespace engine::analytics
