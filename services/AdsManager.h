#pragma once
// The one entry point for adverts. For now only what the scene loader calls; the format loaders,
// the SDK start-up and the rest of the ads work join it later.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace backlot {

class AdsManager : public engine::Component {
 public:
  static engine::Ref<AdsManager> instance;  // the live manager, published when it wakes; may be empty

  // A scene change began since the last resume, so the coming pause and resume is not a return
  // to the app. Set by the scene loader.
  bool ScreenChangeBool = false;

  // Each does nothing until the ads SDK reports that it is initialised.
  void _DestroyBannerAd();
  void _ShowCustomBanner();
  void _DestroyCustomBannerAd();

  void OnWake() override;

 private:
  bool adsLoaded = false;  // set by the SDK's initialisation callback
};

}  // namespace backlot
