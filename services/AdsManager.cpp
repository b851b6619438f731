/*
 * Sets up the advert loaders on its own object, starts the ad network and decides when adverts may
 * show. OnWake passes on ids and settings before OnStart begins initialization; until the
 * completion callback sets adsLoaded, interstitial requests and the calls that show or destroy
 * banners return at once. Interstitials run through a sequence that puts an overlay up first.
 * Pause and resume events drive the app-open advert, held back by flags that each resume clears.
 * Callbacks hold a Ref to the manager, so one that comes after its end does nothing.
 */
#include "services/AdsManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/render/Screen.h"
#include "platform/sdk/AppLifecycle.h"
#include "platform/system/Application.h"
#include "platform/ui/Graphics.h"

#include <string_view>

namespace backlot {

using engine::ads::AdNetwork;

engine::Ref<AdsManager> AdsManager::instance;

namespace {

constexpr int kTargetFrameRate = 60;
constexpr double kOverlayWait = 2.0;  // seconds of real time between the overlay and the advert
constexpr std::string_view kLoadingText = "Ad is loading. Please Wait...";
constexpr std::string_view kWaitText = "Please Wait...";

// The banner loader's flag of the same name as the position.
bool& PositionFlag(BannerAdLoader& loader, BannerPosition position) {
  switch (position) {
    case BannerPosition::TopCenter: return loader.TopCenter;
    case BannerPosition::TopLeft: return loader.TopLeft;
    case BannerPosition::TopRight: return loader.TopRight;
    case BannerPosition::BottomCenter: return loader.BottomCenter;
    case BannerPosition::BottomLeft: return loader.BottomLeft;
    case BannerPosition::BottomRight: return loader.BottomRight;
  }
  // Reached only by a value outside the enum; ViewPosition falls back to the top centre in the
  // same way.
  return loader.TopCenter;
}

// Translates the manager's position into the network's own enum, whose Top and Bottom are the
// centred places.
engine::ads::AdPosition ViewPosition(BannerPosition position) {
  using engine::ads::AdPosition;
  switch (position) {
    case BannerPosition::TopCenter: return AdPosition::Top;
    case BannerPosition::TopLeft: return AdPosition::TopLeft;
    case BannerPosition::TopRight: return AdPosition::TopRight;
    case BannerPosition::BottomCenter: return AdPosition::Bottom;
    case BannerPosition::BottomLeft: return AdPosition::BottomLeft;
    case BannerPosition::BottomRight: return AdPosition::BottomRight;
  }
  return AdPosition::Top;
}

}  // namespace

void AdsManager::BindHandlers(engine::HandlerTable& table) {
  // Callers reach these methods by message name, so renaming a string here cuts them off even
  // though the code still compiles.
  table.Add("_ShowInterstitialAd", &AdsManager::_ShowInterstitialAd);
  table.Add("_ShowBannerAd", &AdsManager::_ShowBannerAd);
  table.Add("_DestroyBannerAd", &AdsManager::_DestroyBannerAd);
  table.Add("_ShowCustomBanner", &AdsManager::_ShowCustomBanner);
  table.Add("_DestroyCustomBannerAd", &AdsManager::_DestroyCustomBannerAd);
  table.Add("DestroyAppOpenAd", &AdsManager::DestroyAppOpenAd);
}

void AdsManager::OnWake() {
  instance = this;

  engine::SceneObject* o = Owner();
  // Each of these may be missing from the object, so every use tests its Ref first.
  interstitialLoader = o->Get<InterstitialAdLoader>();
  bannerLoader = o->Get<BannerAdLoader>();
  customBannerLoader = o->Get<CustomBannerAdLoader>();
  rewardedLoader = o->Get<RewardedAdLoader>();
  appOpenManager = o->Get<AppOpenAdManager>();

  // Test mode is only ever switched on here: a loader whose own TestAds is already set keeps it
  // when adsType asks for something else.
  bool test = adsType == AdsType::TestAds;
  if (auto* l = interstitialLoader.Get()) {
    l->interstitialId_lf = InterstitialID_LF;
    l->interstitialId_mf = InterstitialID_MF;
    l->interstitialId_hf = InterstitialID_HF;
    if (test) l->TestAds = true;
  }
  if (auto* l = bannerLoader.Get()) {
    l->bannerId_hf = BannerID_HF;
    l->bannerId_lf = BannerID_LF;
    if (test) l->TestAds = true;
    // Raises the one flag that matches bannerPosition and leaves the others as the loader had
    // them.
    PositionFlag(*l, bannerPosition) = true;
  }
  if (auto* m = appOpenManager.Get()) {
    m->APP_OpenUnitID = APPOpenID;
    if (test) m->TestAds = true;
  }
  if (auto* l = customBannerLoader.Get()) {
    l->customBannerId_lf = CustomBannerID_LF;
    l->customBannerId_mf = CustomBannerID_MF;
    l->customBannerId_hf = CustomBannerID_HF;
    if (test) l->TestAds = true;
  }
  if (auto* l = rewardedLoader.Get()) {
    l->rewardedId = RewardedID;
    if (test) l->TestAds = true;
  }

  engine::Engine& e = engine::Eng();
  e.GetService<engine::Screen>().SetSleepTimeout(engine::Screen::NeverSleep);
  e.GetService<engine::Application>().SetTargetFrameRate(kTargetFrameRate);

  engine::Ref<AdsManager> self(this);
  // The handle is kept so that OnDestroy can take the listener off the service again.
  pauseListener_ = e.GetService<engine::AppLifecycle>().PauseChanged.Add([self](bool paused) {
    if (AdsManager* m = self.Get()) m->OnApplicationPause(paused);
  });
}

void AdsManager::OnStart() {
  AdNetwork& network = engine::Eng().GetService<AdNetwork>();
  // Set before Initialize, because the completion callback changes the manager's state and adds a
  // listener, which belongs on the main thread.
  network.SetRaiseEventsOnMainThread(true);
  engine::Ref<AdsManager> self(this);
  try {
    network.Initialize([self](const engine::ads::InitializationStatus& status) {
      if (AdsManager* m = self.Get()) m->OnInitializationComplete(status);
    });
  } catch (...) {
    // Dropped without a message, so not through RunGuarded (which logs): a failed start only means
    // no adverts through the manager for the rest of the run.
    adsLoaded = false;
  }
  // Runs whether or not the network started, since the catch above lets nothing through.
  handler.AnalyseANRThreads();
}

void AdsManager::OnDestroy() {
  engine::Engine& e = engine::Eng();
  // The lookup may find no service when the manager is destroyed, so the result is tested instead
  // of assumed.
  if (auto* lifecycle = e.FindService<engine::AppLifecycle>()) lifecycle->PauseChanged.Remove(pauseListener_);
  DestroyAppOpenAd();
}

void AdsManager::OnInitializationComplete(const engine::ads::InitializationStatus& status) {
  adsLoaded = true;
  engine::Ref<AdsManager> self(this);
  AdNetwork& network = engine::Eng().GetService<AdNetwork>();
  // Taking off the old listener first keeps a single one registered if initialization completes
  // more than once.
  network.AppStateChanged.Remove(appStateListener_);
  appStateListener_ = network.AppStateChanged.Add([self](engine::ads::AppState state) {
    if (AdsManager* m = self.Get()) m->OnAppStateChanged(state);
  });
  for (const auto& [className, adapter] : status.AdapterStatusMap()) {
    // The adapter states are only logged; one that is not ready does not hold back adsLoaded.
    if (adapter.state == engine::ads::AdapterStatus::State::NotReady)
      engine::log::Info("Adapter: {} not ready.", className);
    else
      engine::log::Info("Adapter: {} is initialized.", className);
  }
}

void AdsManager::OnApplicationPause(bool paused) {
  if (paused) {
    // Remembers that a pause really came first, so a resume event without one brings no advert.
    isPaused = true;
    return;
  }
  // Only a return from outside the game brings an app-open advert: not the resume after the
  // game's own interstitial or rewarded video, nor one during a scene change.
  if (!interstitialBool && !ScreenChangeBool && !rewardedBool && isPaused)
    if (AppOpenAdManager* m = appOpenManager.Get()) m->ShowAppOpenAd();
  // Cleared on every resume, so a flag excuses one return only: after an interstitial the first
  // resume shows nothing more, while the next pause and resume, with no flag raised, asks for the
  // app-open advert.
  interstitialBool = false;
  ScreenChangeBool = false;
  rewardedBool = false;
  isPaused = false;
}

void AdsManager::OnAppStateChanged(engine::ads::AppState state) {
  AppOpenAdManager* m = appOpenManager.Get();
  if (state == engine::ads::AppState::Background && m && m->isShowingAd) m->ShowAppOpenAd();
}

void AdsManager::DestroyAppOpenAd() {
  if (auto* network = engine::Eng().FindService<AdNetwork>()) network->AppStateChanged.Remove(appStateListener_);
  // Forgets the handle, so a second call, as when the message arrives before OnDestroy, does not
  // present the old one again.
  appStateListener_ = 0;
}

void AdsManager::_ShowInterstitialAd() {
  if (!adsLoaded) return;
  // Raised before the sequence starts, so a pause caused by the advert already finds it set.
  interstitialBool = true;
  StartSequence(InterstitialAd(this));
}

engine::Sequence AdsManager::InterstitialAd(engine::Ref<AdsManager> self) {
  AdsManager* m = self.Get();
  if (!m) co_return;
  // Taken from the manager before the wait; after it m is not touched, as the manager may be gone
  // by then, and the Refs are tested on use.
  engine::Ref<InterstitialAdLoader> loader = m->interstitialLoader;
  // The overlay and its wait are only for an interstitial_lf that is already there; otherwise the
  // loader is asked at once.
  if (loader && loader->interstitial_lf) {
    engine::Ref<engine::SceneObject> overlay = m->adLoadingBG;
    if (overlay) overlay->Show();
    engine::Eng().GetService<engine::AudioListenerState>().SetPaused(true);
    engine::Ref<engine::Text> text = overlay ? overlay->GetInChildren<engine::Text>(true) : nullptr;
    if (text) text->text = kLoadingText;
    // Real time, so the advert still comes while game time is stopped.
    co_await engine::WaitReal(kOverlayWait);
    if (text) text->text = kWaitText;
  }
  if (loader) loader->ShowInterstitial();
}

void AdsManager::_ShowBannerAd() {
  if (!adsLoaded) return;
  if (BannerAdLoader* l = bannerLoader.Get()) l->ShowBanner();
}

void AdsManager::_DestroyBannerAd() {
  if (!adsLoaded) return;
  if (BannerAdLoader* l = bannerLoader.Get()) l->DestroyBanner();
}

void AdsManager::_ShowCustomBanner() {
  if (!adsLoaded) return;
  if (CustomBannerAdLoader* l = customBannerLoader.Get()) l->ShowCustomBanner();
}

void AdsManager::_DestroyCustomBannerAd() {
  if (!adsLoaded) return;
  if (CustomBannerAdLoader* l = customBannerLoader.Get()) l->DestroyCustomBanner();
}

void AdsManager::_ResetBannerPosition(BannerPosition position) {
  BannerAdLoader* l = bannerLoader.Get();
  if (!l) return;
  // Done without asking for adsLoaded: the loader's flag is set in any case, and a banner moves at
  // once only if its view already exists.
  PositionFlag(*l, position) = true;
  if (l->bannerView_lf) l->bannerView_lf->SetPosition(ViewPosition(position));
}

// --- the overlay -------------------------------------------------------------------------------------

void adLoadingCanvas::OnEnable() { StartSequence(HideLater(OwnerRef())); }

// Works on the overlay's Ref alone and tests it after the wait, since the object may have been
// destroyed meanwhile. Being in real time, the hiding does not depend on the game clock running.
engine::Sequence adLoadingCanvas::HideLater(engine::Ref<engine::SceneObject> overlay) {
  co_await engine::WaitReal(kShowSeconds);
  if (overlay) overlay->Hide();
}

void AdsManager::ListReferences(engine::ReferenceList& refs) {
  refs.Add("interstitialLoader", interstitialLoader);
  refs.Add("bannerLoader", bannerLoader);
  refs.Add("customBannerLoader", customBannerLoader);
  refs.Add("rewardedLoader", rewardedLoader);
  refs.Add("appOpenManager", appOpenManager);
  refs.Add("adLoadingBG", adLoadingBG);
}

}  // namespace backlot
