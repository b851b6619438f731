#pragma once
// The "StoreData" resource: which store-signing account this build belongs to. The alias is a
// build setting (the CMake cache variable BACKLOT_STORE_ALIAS), and so is the list of accounts
// whose builds run the ANR watchdog (BACKLOT_WATCHDOG_STORES, six aliases).
#include <array>
#include <string>
#include <string_view>

namespace engine {

class Resources;

struct StoreData {
  std::string keystoreAlias;
};

inline constexpr std::string_view kStoreDataResource = "StoreData";

// The alias this build was configured with.
std::string_view BuildStoreAlias();
// The store accounts this build was configured to watch for stalls.
const std::array<std::string, 6>& BuildWatchdogStores();
// Registers the build's "StoreData" asset.
void RegisterStoreData(Resources& resources);

}  // namespace engine
