/*
 * Keeps one full-screen advert ready, asking for the high floor first and for the next one down
 * when a load fails. The floor travels inside the load callback to Loaded, which either makes the
 * next request or stores the advert and hooks its events. Those events lead back to the high floor
 * after a delay.
 */
#include "services/InterstitialAdLoader.h"

#include "platform/log/Log.h"

namespace backlot {

using engine::ads::AdError;
using engine::ads::InterstitialAd;

void InterstitialAdLoader::BindHandlers(engine::HandlerTable& table) {
  table.Add("RequestInterstitial_hf", &InterstitialAdLoader::RequestInterstitial_hf);
}

void InterstitialAdLoader::OnStart() { RequestInterstitial_hf(); }

void InterstitialAdLoader::RequestInterstitial_hf() { RequestInterstitial(Floor::High); }

void InterstitialAdLoader::RequestInterstitial(Floor floor) {
  if (floor == Floor::High) engine::log::Error("interstitial_hf ads");
  const std::string& unit = floor == Floor::High ? interstitialId_hf : floor == Floor::Middle ? interstitialId_mf : interstitialId_lf;
  // With TestAds set the floor's own unit is ignored, so a failing load still walks three steps
  // but asks for the same test unit each time.
  std::string id = TestAds ? std::string(engine::ads::test_units::Interstitial) : unit;
  // The old advert is given up before the new load starts, so nothing is held until a load
  // succeeds.
  if (interstitial_lf) {
    interstitial_lf->Destroy();
    interstitial_lf.reset();
  }
  engine::Ref<InterstitialAdLoader> self(this);
  InterstitialAd::Load(id, engine::ads::AdRequest{},
                       [self, floor](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
                         if (InterstitialAdLoader* loader = self.Get()) loader->Loaded(floor, std::move(ad), error);
                       });
  if (floor == Floor::High) engine::log::Error("Here");
}

void InterstitialAdLoader::Loaded(Floor floor, std::shared_ptr<InterstitialAd> ad, const std::optional<AdError>& error) {
  // An answer with neither error nor advert also counts as a failure, which is why the message may
  // be empty.
  if (error || !ad) {
    std::string message = error ? error->message : std::string();
    switch (floor) {
      case Floor::High:
        engine::log::Error("Failed To Load: interstitial_hf{}", message);
        RequestInterstitial(Floor::Middle);
        break;
      case Floor::Middle:
        engine::log::Error("Failed To Load: interstitial_mf");
        RequestInterstitial(Floor::Low);
        break;
      case Floor::Low:
        engine::log::Error("Failed To Load: interstitial_lf");  // nothing more until the next show
        break;
    }
    return;
  }
  interstitial_lf = std::move(ad);
  engine::Ref<InterstitialAdLoader> self(this);
  // CallLater finds the method by the name registered in BindHandlers, so both strings must stay
  // the same.
  auto reload = [self] {
    if (InterstitialAdLoader* loader = self.Get()) loader->CallLater("RequestInterstitial_hf", kReloadDelay);
  };
  interstitial_lf->OnAdFullScreenContentClosed += reload;
  interstitial_lf->OnAdFullScreenContentFailed += [reload](const AdError&) { reload(); };
}

void InterstitialAdLoader::ShowInterstitial() {
  // An advert that is held but can no longer be shown takes the else branch, where the new request
  // destroys it.
  if (interstitial_lf && interstitial_lf->CanShowAd())
    interstitial_lf->Show();
  else
    RequestInterstitial_hf();
}

}  // namespace backlot
