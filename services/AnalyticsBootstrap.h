#pragma once
// Prepares the analytics SDK when it starts: the SDK checks its dependencies on a worker thread
// and, when they are all available, the SDK's application object is kept here.
#include "platform/core/Component.h"
#include "platform/sdk/Analytics.h"

#include <atomic>
#include <memory>

namespace backlot {

class AnalyticsBootstrap : public engine::Component {
 public:
  // The SDK's application object, once the SDK reported it is ready; empty until then. The
  // SDK's worker thread fills it in, so it is read through load().
  class AppSlot {
   public:
    std::shared_ptr<engine::analytics::App> load() const { return slot_->load(); }
    explicit operator bool() const { return static_cast<bool>(load()); }

   private:
    friend class AnalyticsBootstrap;
    // Shared with the worker, which may finish after this component is gone.
    std::shared_ptr<std::atomic<std::shared_ptr<engine::analytics::App>>> slot_ =
        std::make_shared<std::atomic<std::shared_ptr<engine::analytics::App>>>();
  };
  AppSlot app;

  void OnStart() override;
};

}  // namespace backlot
