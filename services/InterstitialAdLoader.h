#pragma once
// Full-screen adverts between screens. Loads walk down the floors (high, middle, low) and stop
// after the low floor fails; one interstitial is held whichever floor loaded it. After an advert
// closes or fails to show, the high floor is requested again 10 s later.
#include "platform/core/Component.h"
#include "platform/sdk/AdNetwork.h"

#include <memory>
#include <string>

namespace backlot {

class InterstitialAdLoader : public engine::Component {
 public:
  static constexpr double kReloadDelay = 10.0;  // seconds of game time after a close or failed show

  std::string interstitialId_lf;  // ad units of the low, middle and high floor
  std::string interstitialId_mf;
  std::string interstitialId_hf;
  std::shared_ptr<engine::ads::InterstitialAd> interstitial_lf;  // the held interstitial, or empty
  bool TestAds = false;  // request the network's test interstitial unit

  // Shows the held interstitial if the network can show it, else starts a new load.
  void ShowInterstitial();

  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  enum class Floor { High, Middle, Low };
  void RequestInterstitial_hf();  // by name, for the delayed reload
  void RequestInterstitial(Floor floor);
  void Loaded(Floor floor, std::shared_ptr<engine::ads::InterstitialAd> ad, const std::optional<engine::ads::AdError>& error);
};

}  // namespace backlot
