#include "content/AdsObject.h"

#include "content/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Graphics.h"
#include "services/AdsManager.h"
#include "services/AnalyticsBootstrap.h"
#include "services/AnalyticsManager.h"
#include "services/GDPRInitilizationForm.h"
#include "shell/DontDestroy.h"

namespace backlot::content {

namespace {
constexpr int kAdsSortOrder = 200;  // the overlay covers everything, the loading panel included
}

void AddAdsObject() {
  if (AdsManager::instance) return;
  engine::SceneObject* root = ui::MakeCanvas("AdsManager", kAdsSortOrder);
  auto* ads = root->Add<AdsManager>();
  root->Add<InterstitialAdLoader>();
  root->Add<BannerAdLoader>();
  root->Add<CustomBannerAdLoader>();
  root->Add<RewardedAdLoader>();
  root->Add<AppOpenAdManager>();
  root->Add<DontDestroy>();
  // The consent flow and analytics live on for the whole run with the adverts, each on its own
  // object named after its class, so `call AnalyticsManager ...` reaches it.
  engine::Eng().CreateObject("GDPRInitilizationForm", root)->Add<GDPRInitilizationForm>();
  engine::Eng().CreateObject("AnalyticsBootstrap", root)->Add<AnalyticsBootstrap>();
  engine::Eng().CreateObject("AnalyticsManager", root)->Add<AnalyticsManager>();

  ads->adsType = AdsType::LiveAds;
  ads->bannerPosition = BannerPosition::BottomCenter;
  ads->APPOpenID = "sim-live/backlot/app-open";
  ads->BannerID_LF = "sim-live/backlot/banner-lf";
  ads->BannerID_HF = "sim-live/backlot/banner-hf";
  ads->CustomBannerID_LF = "sim-live/backlot/mrec-lf";
  ads->CustomBannerID_MF = "sim-live/backlot/mrec-mf";
  ads->CustomBannerID_HF = "sim-live/backlot/mrec-hf";
  ads->InterstitialID_LF = "sim-live/backlot/interstitial-lf";
  ads->InterstitialID_MF = "sim-live/backlot/interstitial-mf";
  ads->InterstitialID_HF = "sim-live/backlot/interstitial-hf";
  ads->RewardedID = "sim-live/backlot/rewarded";

  engine::SceneObject* overlay = ui::MakeFill(root, "adLoadingBG");
  overlay->Add<engine::Image>(ui::palette::Overlay);  // also swallows taps meant for the screen behind
  ui::MakeLabel(overlay, "adLoadingText", "", ui::text_size::Heading, ui::Centered({0.0f, 0.0f}, {1400.0f, 110.0f}),
                ui::palette::Text, true);
  overlay->Add<adLoadingCanvas>();
  overlay->Hide();
  ads->adLoadingBG = overlay;
}

}  // namespace backlot::content
