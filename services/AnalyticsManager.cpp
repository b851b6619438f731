/*
 * Each method joins a label to a fixed prefix or suffix and hands the result straight to an
 * analytics service looked up for that one call, so no event is held or queued here.
 */
#include "services/AnalyticsManager.h"

#include "platform/core/Engine.h"
#include "platform/sdk/Analytics.h"

namespace backlot {

engine::Ref<AnalyticsManager> AnalyticsManager::instance;

namespace {
void Send(const std::string& name) { engine::Eng().GetService<engine::analytics::AnalyticsSdk>().LogEvent(name); }
}  // namespace

void AnalyticsManager::OnStart() { instance = this; }

// These strings are the keys that scene controls bind to, so renaming one here means changing the
// bindings with it.
void AnalyticsManager::BindHandlers(engine::HandlerTable& table) {
  table.Add("ADS", &AnalyticsManager::ADS);
  table.Add("MainMenu", &AnalyticsManager::MainMenu);
  table.Add("Garage", &AnalyticsManager::Garage);
  table.Add("SendCustomMessage", &AnalyticsManager::SendCustomMessage);
  table.Add("test", &AnalyticsManager::test);
}

void AnalyticsManager::ADS(const std::string& val) { Send("ADS_" + val); }
void AnalyticsManager::MainMenu(const std::string& val) { Send("MainMenu_" + val); }
void AnalyticsManager::Garage(const std::string& val) { Send("Garage_" + val); }
void AnalyticsManager::SendCustomMessage(const std::string& name) { Send(name); }
void AnalyticsManager::test(const std::string& name) { Send(name + "1"); }
// No separator goes between the two parts: "Win" with level 3 is sent as "Win3".
void AnalyticsManager::Levels(const std::string& name, int Level) { Send(name + std::to_string(Level)); }

void AnalyticsManager::CustomAnalyticsEvent(const std::string& name, int levelNumber) {
  engine::Eng().GetService<engine::analytics::EngineAnalytics>().CustomEvent(name + std::to_string(levelNumber));
}

}  // namespace backlot
