#include "services/AdsManager.h"

#include "platform/core/SceneObject.h"

namespace backlot {

engine::Ref<AdsManager> AdsManager::instance;

void AdsManager::OnWake() { instance = this; }

// Until the SDK reports it is initialised there is no banner to remove or show.
void AdsManager::_DestroyBannerAd() {
  if (!adsLoaded) return;
}

void AdsManager::_ShowCustomBanner() {
  if (!adsLoaded) return;
}

void AdsManager::_DestroyCustomBannerAd() {
  if (!adsLoaded) return;
}

}  // namespace backlot
