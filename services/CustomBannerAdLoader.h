#pragma once
// The medium-rectangle banner on the loading screen. Its three floors are tried high, middle,
// low and round again until one loads; a banner that loads once the loading screen has gone is
// destroyed at once.
#include "platform/core/Component.h"
#include "platform/sdk/AdNetwork.h"

#include <memory>
#include <string>

namespace backlot {

class CustomBannerAdLoader : public engine::Component {
 public:
  std::string customBannerId_lf;  // ad units of the low, middle and high floor
  std::string customBannerId_mf;
  std::string customBannerId_hf;
  bool TestAds = false;  // request the network's test banner unit

  // Asks for a banner and requests the high floor.
  void ShowCustomBanner();
  // Destroys every held view, logs "Destroy Custom Banner" and drops the show request.
  void DestroyCustomBanner();

 private:
  enum class Floor { High, Middle, Low };
  void RequestCustomBanner(Floor floor);
  std::shared_ptr<engine::ads::BannerView>& View(Floor floor);
  void DropViews();

  std::shared_ptr<engine::ads::BannerView> customBannerView_lf;  // each floor's banner, or empty
  std::shared_ptr<engine::ads::BannerView> customBannerView_mf;
  std::shared_ptr<engine::ads::BannerView> customBannerView_hf;
  bool canShowBanner = false;  // a show was asked for and nothing was shown or destroyed since
};

}  // namespace backlot
