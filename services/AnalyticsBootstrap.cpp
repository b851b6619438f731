#include "services/AnalyticsBootstrap.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/system/Application.h"

namespace backlot {

using engine::analytics::App;
using engine::analytics::DependencyStatus;

void AnalyticsBootstrap::OnStart() {
  // Decided here, on the main thread: desktop builds create the application object, devices
  // take the SDK's default one.
  bool device = engine::Eng().GetService<engine::Application>().IsMobile();
  auto slot = app.slot_;
  engine::Eng().GetService<engine::analytics::AnalyticsSdk>().CheckAndFixDependenciesAsync(
      [slot, device](DependencyStatus status) {
        // On the SDK's worker thread: log and keep the application object, nothing else.
        if (status != DependencyStatus::Available) {
          engine::log::Error("Could not resolve all analytics dependencies: {}", engine::analytics::StatusName(status));
          return;
        }
        slot->store(device ? App::DefaultInstance() : App::Create());
      });
}

}  // namespace backlot
