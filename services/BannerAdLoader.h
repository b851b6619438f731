#pragma once
// The standard banner during driving. It serves the high floor; the low floor has its own id,
// view and flag and is reached only when a high-floor banner is still marked as showing.
#include "platform/core/Component.h"
#include "platform/sdk/AdNetwork.h"

#include <memory>
#include <string>

namespace backlot {

class BannerAdLoader : public engine::Component {
 public:
  std::string bannerId_lf;                              // low-floor ad unit
  std::string bannerId_hf;                              // high-floor ad unit
  std::shared_ptr<engine::ads::BannerView> bannerView_lf;  // the low-floor banner, or empty
  std::shared_ptr<engine::ads::BannerView> bannerView_hf;  // the high-floor banner, or empty
  bool TestAds = false;                                 // request the network's test banner unit

  // Position flags; the first one set, in the order TopCenter, BottomCenter, TopLeft, TopRight,
  // BottomLeft, BottomRight, places a new banner.
  bool TopCenter = false;
  bool TopLeft = false;
  bool TopRight = false;
  bool BottomCenter = false;
  bool BottomRight = false;
  bool BottomLeft = false;

  void ShowBanner();
  void DestroyBanner();

 private:
  enum class Floor { Low, High };
  void RequestBanner(Floor floor);
  engine::ads::AdPosition ChosenPosition() const;

  bool ShowingBanner_lf = false;  // requested, and neither failed nor destroyed since
  bool ShowingBanner_hf = false;
};

}  // namespace backlot
