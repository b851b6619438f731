#pragma once
// Starts the ANR plug-in once per run, in builds whose store data names one of the watched store
// accounts. Owned by the ads manager, which runs it when it starts. Not a component.
#include "platform/sdk/AndroidBridge.h"
#include "platform/sdk/StoreData.h"

#include <array>
#include <memory>
#include <string>

namespace backlot {

class ANRHandler {
 public:
  ANRHandler();

  void AnalyseANRThreads();

  std::shared_ptr<engine::StoreData> storeData;         // the loaded asset, or empty
  std::shared_ptr<engine::android::JavaClass> pluginClass;  // the plug-in's entry class, once created
  std::array<std::string, 6> keystores;                 // the watched store accounts (build setting)
};

}  // namespace backlot
