#pragma once
// Keeps one app-open advert loaded and shows it when asked (the ads manager asks when the player
// comes back to the game; the menu on its first start of a run). It starts loading the next
// advert as soon as one opens, and again when it closes or fails.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/sdk/AdNetwork.h"

#include <memory>
#include <string>

namespace backlot {

class AppOpenAdManager : public engine::Component {
 public:
  static engine::Ref<AppOpenAdManager> instance;  // published when it wakes; may be empty

  std::string APP_OpenUnitID;                   // the live ad unit (given by the ads manager)
  std::shared_ptr<engine::ads::AppOpenAd> ad;   // the held advert, or empty
  bool isShowingAd = false;  // set when an advert has loaded and when one opens; cleared when one closes or fails
  bool TestAds = false;      // request the network's test app-open unit

  // Shows the held advert if the network can show it, else loads one.
  void ShowAppOpenAd();
  // Loads a fresh advert, dropping the held one.
  void LoadAd();

  void OnWake() override;
  void OnStart() override;

 private:
  void RegisterEventHandlers(engine::ads::AppOpenAd& target);
};

}  // namespace backlot
