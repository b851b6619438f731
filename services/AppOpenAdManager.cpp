/*
 * Runs the cycle of loading, showing and replacing a single app-open advert. Starting the
 * component requests the first advert; the load callback stores it and attaches the event
 * handlers, and those handlers request the next one on opening, closing or failure. The callbacks
 * can outlive the component, so each one that needs it goes through a Ref and does nothing once
 * that is empty.
 */
#include "services/AppOpenAdManager.h"

#include "platform/log/Log.h"

namespace backlot {

using engine::ads::AdError;
using engine::ads::AppOpenAd;

engine::Ref<AppOpenAdManager> AppOpenAdManager::instance;

void AppOpenAdManager::OnWake() { instance = this; }

// The request waits for the start because the ads manager hands over the live ad unit while
// waking.
void AppOpenAdManager::OnStart() { LoadAd(); }

void AppOpenAdManager::LoadAd() {
  std::string id = TestAds ? std::string(engine::ads::test_units::AppOpen) : APP_OpenUnitID;
  // The old advert goes before the request, so `ad` is empty until the callback delivers. A failed
  // load leaves it empty and is not retried here; the next ShowAppOpenAd finds nothing to show and
  // loads again.
  if (ad) {
    ad->Destroy();
    ad.reset();
  }
  engine::Ref<AppOpenAdManager> self(this);
  AppOpenAd::Load(id, engine::ScreenOrientation::LandscapeLeft, engine::ads::AdRequest{},
                  [self](std::shared_ptr<AppOpenAd> loaded, std::optional<AdError> error) {
                    AppOpenAdManager* manager = self.Get();
                    if (!manager) return;
                    if (error || !loaded) {
                      // The line keeps its placeholder, as it always has.
                      engine::log::Error("Failed to load the ad. (reason: {{0}}){}", error ? error->message : std::string());
                      return;
                    }
                    // Stored first, so that the handlers are attached to the advert the manager
                    // now owns.
                    manager->ad = std::move(loaded);
                    manager->RegisterEventHandlers(*manager->ad);
                    manager->isShowingAd = true;
                  });
}

void AppOpenAdManager::ShowAppOpenAd() {
  if (ad && ad->CanShowAd()) {
    ad->Show();
    // A second registration: from now on every event of this advert runs its handler twice.
    RegisterEventHandlers(*ad);
  } else {
    LoadAd();
  }
}

void AppOpenAdManager::RegisterEventHandlers(AppOpenAd& target) {
  engine::Ref<AppOpenAdManager> self(this);
  target.OnAdPaid += [](const engine::ads::AdValue& value) {
    engine::log::Info("App open ad paid {} {}.", value.valueMicros, value.currencyCode);
  };
  target.OnAdImpressionRecorded += [] { engine::log::Info("App open ad recorded an impression."); };
  target.OnAdClicked += [] { engine::log::Info("App open ad was clicked."); };
  target.OnAdFullScreenContentOpened += [self] {
    engine::log::Info("App open ad full screen content opened.");
    if (AppOpenAdManager* manager = self.Get()) {
      manager->LoadAd();  // destroys and drops the advert on screen; it still closes
      manager->isShowingAd = true;
    }
  };
  target.OnAdFullScreenContentClosed += [self] {
    engine::log::Info("App open ad full screen content closed.");
    if (AppOpenAdManager* manager = self.Get()) {
      manager->LoadAd();
      manager->isShowingAd = false;
    }
  };
  // A failure to open ends the advert's turn just as closing does, so both handlers reload and
  // then clear the flag.
  target.OnAdFullScreenContentFailed += [self](const AdError& error) {
    engine::log::Error("App open ad failed to open full screen content with error : {}", error.message);
    if (AppOpenAdManager* manager = self.Get()) {
      manager->LoadAd();
      manager->isShowingAd = false;
    }
  };
}

}  // namespace backlot
