#pragma once
// Rewarded videos. One ad unit; a new video is requested when the component starts, after each
// close or failed show, and after a show attempt that found nothing to show. Callers read
// `adisLoaded` first, then call ShowRewardedVideo with their reward and not-available handlers.
#include "platform/core/Component.h"
#include "platform/sdk/AdNetwork.h"

#include <functional>
#include <memory>
#include <string>

namespace backlot {

class RewardedAdLoader : public engine::Component {
 public:
  bool adisLoaded = false;  // a rewarded video finished loading since the last request began
  std::string rewardedId;   // the ad unit
  bool TestAds = false;     // request the network's test rewarded unit

  // Shows the held video if the network can show it; `rewardCallBack` then runs once when the
  // reward is earned. Otherwise `videoNotAvailableCallBack` runs at once and a new video is
  // requested. Either callback may be empty.
  void ShowRewardedVideo(std::function<void()> rewardCallBack, std::function<void()> videoNotAvailableCallBack);

  // Hooks for the SDK's events; nothing in the game calls them.
  void HandleRewardedAdFailedToLoad();
  void HandleRewardedAdClosed();
  void HandleUserEarnedReward(const void* sender, const engine::ads::Reward& reward);

  void OnStart() override;

 private:
  void RequestRewardedAd();
  void Loaded(std::shared_ptr<engine::ads::RewardedAd> ad, const std::optional<engine::ads::AdError>& error);
  void RegisterEventHandlers(engine::ads::RewardedAd& ad);

  std::shared_ptr<engine::ads::RewardedAd> rewardedAd;  // the held video, or empty
};

}  // namespace backlot
