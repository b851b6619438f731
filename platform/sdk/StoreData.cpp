/*
 * Turns the two store settings compiled into the build into values the program can use. The
 * signing alias also goes into Resources as a shared StoreData object.
 */
#include "platform/sdk/StoreData.h"

#include "platform/system/Resources.h"

#include <memory>

#ifndef BACKLOT_STORE_ALIAS
#error "BACKLOT_STORE_ALIAS comes from the build (platform/sdk/CMakeLists.txt)"
#endif
#ifndef BACKLOT_WATCHDOG_STORES
#error "BACKLOT_WATCHDOG_STORES comes from the build (platform/sdk/CMakeLists.txt)"
#endif

namespace engine {

std::string_view BuildStoreAlias() { return BACKLOT_STORE_ALIAS; }

const std::array<std::string, 6>& BuildWatchdogStores() {
  // The build passes the six aliases as one comma-separated text.
  static const std::array<std::string, 6> stores = [] {
    std::array<std::string, 6> out;
    std::string_view all = BACKLOT_WATCHDOG_STORES;
    // Blanks are kept and missing entries stay empty: "a,b" fills the first two slots and leaves
    // four empty. Text after a sixth comma is dropped.
    for (size_t i = 0; i < out.size() && !all.empty(); ++i) {
      size_t comma = all.find(',');
      out[i] = std::string(all.substr(0, comma));
      all = comma == std::string_view::npos ? std::string_view{} : all.substr(comma + 1);
    }
    return out;
  }();
  return stores;
}

void RegisterStoreData(Resources& resources) {
  resources.Register(std::string(kStoreDataResource), std::make_shared<StoreData>(StoreData{std::string(BuildStoreAlias())}));
}

}  // namespace engine
