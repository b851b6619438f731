#pragma once
// Turns short labels from the scenes' controls into analytics event names and sends them at
// once, without parameters: "ADS_" + label, "MainMenu_" + label, "Garage_" + label, a name as it
// is, a name + "1", a name + a level number. One operation goes to the engine's own analytics.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string>

namespace backlot {

class AnalyticsManager : public engine::Component {
 public:
  static engine::Ref<AnalyticsManager> instance;  // published when it starts; may be empty

  // Bound to controls, each with its label.
  void ADS(const std::string& val);
  void MainMenu(const std::string& val);
  void Garage(const std::string& val);
  void SendCustomMessage(const std::string& name);
  void test(const std::string& name);
  // Not reachable from a control binding.
  void Levels(const std::string& name, int Level);
  void CustomAnalyticsEvent(const std::string& name, int levelNumber);

  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot
