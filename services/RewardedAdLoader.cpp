/*
 * Holds one rewarded video at a time and replaces it after use. A request drops the old video and
 * starts a load, and Loaded stores the result, hooks its events and raises the ready flag. Closing
 * the video, or failing to open it, starts the next request, so the cycle runs by itself as long
 * as loads succeed.
 */
#include "services/RewardedAdLoader.h"

#include "platform/log/Log.h"
#include "services/AdsManager.h"

namespace backlot {

using engine::ads::AdError;
using engine::ads::RewardedAd;

void RewardedAdLoader::OnStart() { RequestRewardedAd(); }

void RewardedAdLoader::RequestRewardedAd() {
  // Lowered before the old video is destroyed, so the flag does not promise a video that is
  // already gone.
  adisLoaded = false;
  std::string id = TestAds ? std::string(engine::ads::test_units::Rewarded) : rewardedId;
  if (rewardedAd) {
    rewardedAd->Destroy();
    rewardedAd.reset();
  }
  engine::log::Info("Loading the rewarded ad.");
  engine::Ref<RewardedAdLoader> self(this);
  RewardedAd::Load(id, engine::ads::AdRequest{}, [self](std::shared_ptr<RewardedAd> ad, std::optional<AdError> error) {
    if (RewardedAdLoader* loader = self.Get()) loader->Loaded(std::move(ad), error);
  });
}

void RewardedAdLoader::Loaded(std::shared_ptr<RewardedAd> ad, const std::optional<AdError>& error) {
  // A failed load is not retried from here. The flag stays down, and the next request comes from a
  // show attempt or one of the hooks.
  if (error || !ad) {
    engine::log::Error("Rewarded ad failed to load an ad with error : {}", error ? error->message : std::string());
    return;
  }
  engine::log::Info("Rewarded ad loaded with response : {}", ad->GetResponseInfo().ToString());
  rewardedAd = std::move(ad);
  // The handlers go on before the flag is raised, so a video offered to callers already leads to
  // its own replacement.
  RegisterEventHandlers(*rewardedAd);
  adisLoaded = true;
}

void RewardedAdLoader::RegisterEventHandlers(RewardedAd& ad) {
  engine::Ref<RewardedAdLoader> self(this);
  // The amount is logged in micros, millionths of the currency unit: 5000 stands for 0.005.
  ad.OnAdPaid += [](const engine::ads::AdValue& value) {
    engine::log::Info("Rewarded ad paid {} {}.", value.valueMicros, value.currencyCode);
  };
  ad.OnAdImpressionRecorded += [] { engine::log::Info("Rewarded ad recorded an impression."); };
  ad.OnAdClicked += [] { engine::log::Info("Rewarded ad was clicked."); };
  ad.OnAdFullScreenContentOpened += [] { engine::log::Info("Rewarded ad full screen content opened."); };
  ad.OnAdFullScreenContentClosed += [self] {
    engine::log::Info("Rewarded ad full screen content closed.");
    if (RewardedAdLoader* loader = self.Get()) loader->RequestRewardedAd();
  };
  ad.OnAdFullScreenContentFailed += [self](const AdError& error) {
    engine::log::Error("Rewarded ad failed to open full screen content with error : {}", error.message);
    if (RewardedAdLoader* loader = self.Get()) loader->RequestRewardedAd();
  };
}

void RewardedAdLoader::ShowRewardedVideo(std::function<void()> rewardCallBack,
                                         std::function<void()> videoNotAvailableCallBack) {
  if (rewardedAd && rewardedAd->CanShowAd()) {
    // The pause this video causes is the game's own doing, like an interstitial's: the resume
    // after it must not bring an app-open advert.
    if (auto ads = AdsManager::instance) ads->rewardedBool = true;
    // The callback is moved into the handler because the reward is earned after this method has
    // returned. A video closed before the reward is earned runs neither of the caller's callbacks.
    rewardedAd->Show([rewardCallBack = std::move(rewardCallBack)](const engine::ads::Reward&) {
      if (rewardCallBack) rewardCallBack();
    });
    return;
  }
  if (videoNotAvailableCallBack) videoNotAvailableCallBack();
  RequestRewardedAd();
}

void RewardedAdLoader::HandleRewardedAdFailedToLoad() { RequestRewardedAd(); }

void RewardedAdLoader::HandleRewardedAdClosed() { RequestRewardedAd(); }

// Only logs the reward. The caller's payout runs from the handler passed to Show.
void RewardedAdLoader::HandleUserEarnedReward(const void*, const engine::ads::Reward& reward) {
  engine::log::Info("HandleRewardedAdRewarded event received for {} {}", reward.amount, reward.type);
}

}  // namespace backlot
