/*
 * Compares the alias in the loaded store data with the watched accounts and, on a match, creates
 * and then starts a watchdog: the Java plug-in on Android, an in-process service elsewhere.
 * Without store data it logs an error and starts nothing.
 */
#include "services/ANRHandler.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/sdk/StallWatchdog.h"
#include "platform/system/Resources.h"

namespace backlot {

namespace {
constexpr const char* kPluginClass = "com.anr.vorta.ProcessExecuter";
}

ANRHandler::ANRHandler() : keystores(engine::BuildWatchdogStores()) {}

void ANRHandler::AnalyseANRThreads() {
  engine::Engine& e = engine::Eng();
  storeData = e.GetService<engine::Resources>().TryLoad<engine::StoreData>(engine::kStoreDataResource);
  if (!storeData) {
    engine::log::Error("'storeData' not found, ANR-Threads will not be analysed.");
    return;
  }
  auto& bridge = e.GetService<engine::android::Bridge>();
  for (const std::string& alias : keystores) {
    // Empty entries are passed over first, since an unfilled one would otherwise match an empty
    // keystoreAlias and start the watchdog.
    if (alias.empty() || alias != storeData->keystoreAlias) continue;
    if (bridge.IsAndroid()) {
      pluginClass = bridge.FindClass(kPluginClass);
      pluginClass->CallStatic("create");
      pluginClass->CallStatic("start");
    } else {
      // Desktop builds run the same watchdog in-process, without the bridge.
      auto& watchdog = e.GetService<engine::StallWatchdog>();
      watchdog.Create();
      watchdog.Start();
    }
    engine::log::Info("STORE MATCHED = {}", alias);
  }
}

}  // namespace backlot
