/*
 * Fetches a medium-rectangle banner by walking through three price floors, moving on inside the
 * failure callback until a load succeeds. A single flag records that a banner is still wanted:
 * asking sets it, and showing or destroying clears it. At most one floor's view is held at a time,
 * since each request drops them all first.
 */
#include "services/CustomBannerAdLoader.h"

#include "platform/log/Log.h"

namespace backlot {

using engine::ads::BannerView;

void CustomBannerAdLoader::ShowCustomBanner() {
  canShowBanner = true;
  RequestCustomBanner(Floor::High);
}

void CustomBannerAdLoader::DestroyCustomBanner() {
  DropViews();
  engine::log::Info("Destroy Custom Banner");
  canShowBanner = false;
}

std::shared_ptr<BannerView>& CustomBannerAdLoader::View(Floor floor) {
  switch (floor) {
    case Floor::High: return customBannerView_hf;
    case Floor::Middle: return customBannerView_mf;
    default: return customBannerView_lf;
  }
}

void CustomBannerAdLoader::DropViews() {
  for (Floor f : {Floor::High, Floor::Middle, Floor::Low}) {
    auto& view = View(f);
    if (view) view->Destroy();
    view.reset();
  }
}

// Requests one floor, and from its failure callback the next: high, then middle, then low, then
// high again. There is no delay or limit on attempts in this chain.
void CustomBannerAdLoader::RequestCustomBanner(Floor floor) {
  const std::string& unit = floor == Floor::High ? customBannerId_hf : floor == Floor::Middle ? customBannerId_mf : customBannerId_lf;
  std::string id = TestAds ? std::string(engine::ads::test_units::Banner) : unit;
  DropViews();
  auto& view = View(floor);
  view = BannerView::Create(id, engine::ads::AdSize::MediumRectangle(), engine::ads::AdPosition::TopLeft);

  engine::Ref<CustomBannerAdLoader> self(this);
  std::weak_ptr<BannerView> weak = view;
  view->OnBannerAdLoaded += [self, weak] {
    CustomBannerAdLoader* loader = self.Get();
    if (!loader) return;
    if (loader->canShowBanner) {
      // The request is used up by the banner that answers it.
      loader->canShowBanner = false;
      if (auto shown = weak.lock()) shown->Show();
    } else {
      loader->DestroyCustomBanner();
    }
  };
  view->OnBannerAdLoadFailed += [self, floor](const engine::ads::AdError&) {
    CustomBannerAdLoader* loader = self.Get();
    if (!loader) return;
    Floor next = floor == Floor::High ? Floor::Middle : floor == Floor::Middle ? Floor::Low : Floor::High;
    loader->RequestCustomBanner(next);
  };
  view->LoadAd(engine::ads::AdRequest{});
}

}  // namespace backlot
