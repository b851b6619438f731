#pragma once
// The one entry point for adverts. It sits on the ads object that lives for the whole run, with
// the four format loaders and the app-open manager beside it: it hands them their ad units (or
// the network's test units), starts the ads SDK, runs the short "please wait" overlay before each
// interstitial, decides when an app-open advert greets a player coming back, and starts the ANR
// watchdog. Menus, the scene loader and the mode controllers reach it through `instance`.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"
#include "platform/sdk/AdNetwork.h"
#include "services/ANRHandler.h"
#include "services/AppOpenAdManager.h"
#include "services/BannerAdLoader.h"
#include "services/CustomBannerAdLoader.h"
#include "services/InterstitialAdLoader.h"
#include "services/RewardedAdLoader.h"

#include <cstdint>
#include <string>

namespace engine {
class SceneObject;
}

namespace backlot {

enum class AdsType { TestAds = 0, LiveAds = 1 };

enum class BannerPosition { TopCenter = 0, TopLeft = 1, TopRight = 2, BottomCenter = 3, BottomLeft = 4, BottomRight = 5 };

class AdsManager : public engine::Component {
 public:
  static engine::Ref<AdsManager> instance;  // the live manager, published when it wakes; may be empty

  // An interstitial was started since the last resume, so that resume is not a return to the app.
  bool interstitialBool = false;
  // A scene change began since the last resume (set by the scene loader); same effect.
  bool ScreenChangeBool = false;
  // A rewarded video was shown since the last resume (set by the rewarded loader); same effect.
  bool rewardedBool = false;
  ANRHandler handler;  // the ANR watchdog, run once when the manager starts

  void ListReferences(engine::ReferenceList& refs) override;
 private:
  bool adsLoaded = false;  // set by the SDK's initialisation callback
  bool isPaused = false;   // between an application pause and the next resume

 public:
  AdsType adsType = AdsType::LiveAds;                            // TestAds: every format asks for test units
  BannerPosition bannerPosition = BannerPosition::BottomCenter;  // where the standard banner goes

 private:
  engine::Ref<InterstitialAdLoader> interstitialLoader;  // the loaders on the same object, found when waking
  engine::Ref<BannerAdLoader> bannerLoader;

 public:
  engine::Ref<CustomBannerAdLoader> customBannerLoader;  // the medium-rectangle loader
  engine::Ref<RewardedAdLoader> rewardedLoader;          // rewarded videos go through it

 private:
  engine::Ref<AppOpenAdManager> appOpenManager;

 public:
  // Live ad units, handed to the loaders when waking.
  std::string APPOpenID;
  std::string BannerID_LF, BannerID_HF;
  std::string CustomBannerID_LF, CustomBannerID_MF, CustomBannerID_HF;
  std::string InterstitialID_LF, InterstitialID_MF, InterstitialID_HF;
  std::string RewardedID;
  // The ad-loading overlay: a full-screen panel with one text and an adLoadingCanvas.
  engine::Ref<engine::SceneObject> adLoadingBG;

  // Each does nothing until the ads SDK reports that it is initialised.
  void _ShowInterstitialAd();
  void _ShowBannerAd();
  void _DestroyBannerAd();
  void _ShowCustomBanner();
  void _DestroyCustomBannerAd();
  // Sets the banner loader's flag for the position and moves its low-floor banner there.
  void _ResetBannerPosition(BannerPosition bannerPosition);
  // Stops listening to the SDK's application-state notices.
  void DestroyAppOpenAd();

  // The application was paused (true) or resumed (false).
  void OnApplicationPause(bool paused);
  void OnAppStateChanged(engine::ads::AppState state);

  bool AdsLoaded() const { return adsLoaded; }

  void OnWake() override;
  void OnStart() override;
  void OnDestroy() override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  static engine::Sequence InterstitialAd(engine::Ref<AdsManager> self);
  void OnInitializationComplete(const engine::ads::InitializationStatus& status);

  uint64_t pauseListener_ = 0;     // our handler on the application's pause notices
  uint64_t appStateListener_ = 0;  // our handler on the SDK's application-state notifier
};

// The ad-loading overlay: hides itself 3 s of real time after each time it is shown.
class adLoadingCanvas : public engine::Component {
 public:
  static constexpr double kShowSeconds = 3.0;

  void OnEnable() override;

 private:
  static engine::Sequence HideLater(engine::Ref<engine::SceneObject> overlay);
};

}  // namespace backlot
