/*
 * Requests, places and removes the standard banner, with one view and one showing flag for each
 * floor. Showing first destroys a marked banner and then requests a floor whose flag is clear. The
 * flags steer both steps, and the load callbacks read or clear them too, so a view and its flag
 * have to change together.
 */
#include "services/BannerAdLoader.h"

namespace backlot {

using engine::ads::AdPosition;
using engine::ads::BannerView;

void BannerAdLoader::ShowBanner() {
  DestroyBanner();
  // With just the high-floor banner up, the call above has cleared its flag, so the high floor is
  // requested afresh.
  if (!ShowingBanner_hf)
    RequestBanner(Floor::High);
  else if (!ShowingBanner_lf)
    RequestBanner(Floor::Low);
}

// At most one view per call: the low floor's if it is marked as showing, else the high floor's.
void BannerAdLoader::DestroyBanner() {
  if (!bannerView_lf && !bannerView_hf) return;
  if (ShowingBanner_lf) {
    if (bannerView_lf) bannerView_lf->Destroy();
    bannerView_lf.reset();
    ShowingBanner_lf = false;
  } else if (ShowingBanner_hf) {
    if (bannerView_hf) bannerView_hf->Destroy();
    bannerView_hf.reset();
    ShowingBanner_hf = false;
  }
}

AdPosition BannerAdLoader::ChosenPosition() const {
  if (TopCenter) return AdPosition::Top;
  if (BottomCenter) return AdPosition::Bottom;
  if (TopLeft) return AdPosition::TopLeft;
  if (TopRight) return AdPosition::TopRight;
  if (BottomLeft) return AdPosition::BottomLeft;
  if (BottomRight) return AdPosition::BottomRight;
  return AdPosition::Top;  // no flag set: the first position of the order
}

void BannerAdLoader::RequestBanner(Floor floor) {
  bool high = floor == Floor::High;
  auto& view = high ? bannerView_hf : bannerView_lf;
  bool& showing = high ? ShowingBanner_hf : ShowingBanner_lf;

  std::string id = TestAds ? std::string(engine::ads::test_units::Banner) : (high ? bannerId_hf : bannerId_lf);
  // A banner that failed to load has its flag cleared but its view still held. DestroyBanner
  // passes over such a view, so it is destroyed here before being replaced.
  if (view) {
    view->Destroy();
    showing = false;
  }
  view = BannerView::Create(id, engine::ads::AdSize::Banner(), ChosenPosition());

  engine::Ref<BannerAdLoader> self(this);
  // The handler is stored in the view itself, so a shared pointer captured here would keep the
  // view alive for good.
  std::weak_ptr<BannerView> weak = view;
  view->OnBannerAdLoaded += [self, weak, high] {
    BannerAdLoader* loader = self.Get();
    auto shown = weak.lock();
    if (loader && shown && (high ? loader->ShowingBanner_hf : loader->ShowingBanner_lf)) shown->Show();
  };
  view->OnBannerAdLoadFailed += [self, high](const engine::ads::AdError&) {
    if (BannerAdLoader* loader = self.Get()) (high ? loader->ShowingBanner_hf : loader->ShowingBanner_lf) = false;
  };
  view->LoadAd(engine::ads::AdRequest{});
  showing = true;
}

}  // namespace backlot
