/*
 * Turns each event name into one JSON line appended to a file in the data folder, opening the file
 * afresh for every event. Dependency checks run apart from that, one thread per check, listed
 * under a mutex until a wait joins them. The destructor does the same wait.
 */
#include "platform/sdk/Analytics.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <fstream>

namespace engine::analytics {

namespace {
constexpr const char* kFileName = "analytics.jsonl";
}

std::string_view StatusName(DependencyStatus status) {
  static constexpr std::array<std::string_view, 5> names = {"Available", "UnavailableDisabled", "UnavailableInvalid",
                                                            "UnavailableMissing", "UnavailableOther"};
  // Indexed by enumerator value, so the table must keep the enum's order: UnavailableMissing is 3
  // and picks the fourth name.
  return names[static_cast<size_t>(status)];
}

std::shared_ptr<App> App::DefaultInstance() {
  static const std::shared_ptr<App> instance = std::make_shared<App>("[DEFAULT]");
  return instance;
}

std::shared_ptr<App> App::Create() { return std::make_shared<App>("desktop"); }

std::string EventFile() {
  const std::string& folder = DataFolder();
  if (folder.empty()) return {};
  return (std::filesystem::path(folder) / kFileName).string();
}

void AppendEvent(std::string_view name, std::string_view via) {
  std::string path = EventFile();
  if (path.empty()) {
    log::Error("Analytics: no data folder; event {} dropped", name);
    return;
  }
  // The ordered type keeps insertion order; plain json would sort the keys.
  nlohmann::ordered_json line;
  line["event"] = name;
  line["time"] = Engine::HasCurrent() ? Engine::Current().GetTime().RealTime() : 0.0;
  line["via"] = via;
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << line.dump() << '\n';
  if (!out) log::Error("Analytics: cannot append to {}", path);
}

AnalyticsSdk::~AnalyticsSdk() { WaitForChecks(); }

void AnalyticsSdk::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  // Copied before the thread starts, so a later SetDependencyStatus does not alter this check's
  // result.
  DependencyStatus status = status_;
  std::lock_guard lock(mutex_);
  workers_.emplace_back([status, done = std::move(done)] {
    if (done) done(status);
  });
}

void AnalyticsSdk::WaitForChecks() {
  std::vector<std::thread> running;
  {
    std::lock_guard lock(mutex_);
    // Joining happens after the lock is released, because a callback starting another check needs
    // this mutex.
    running.swap(workers_);
  }
  for (auto& t : running)
    if (t.joinable()) t.join();
}

}  // namespace engine::analytics
