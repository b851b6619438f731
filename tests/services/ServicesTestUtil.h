#pragma once
// A fixture scene with just the ads object: the ads manager, its four loaders, the app-open
// manager and the overlay, set up the way a test case asks, on a bare engine driven at 1/60 s.
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/sdk/AppLifecycle.h"
#include "platform/sdk/StoreData.h"
#include "platform/storage/Files.h"
#include "platform/system/Resources.h"
#include "platform/ui/Graphics.h"
#include "services/AdsManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace backlot::adtest {

inline constexpr double kFrame = 1.0 / 60.0;
inline constexpr double kLatency = engine::ads::AdNetwork::kDefaultLatency;

using engine::ads::AdFormat;

struct AdsSetup {
  AdsType adsType = AdsType::LiveAds;
  BannerPosition bannerPosition = BannerPosition::BottomCenter;
  bool storeData = true;  // the build's "StoreData" asset is there
  // Extra components on the ads object, added after the five the manager finds.
  std::function<void(engine::SceneObject&)> extra;
};

class AdsTest : public ::testing::Test {
 public:
  void SetUp() override {
    engine::SetDataFolder(dir_.Path().string());
    engine_ = std::make_unique<engine::Engine>();
  }
  void TearDown() override { engine_.reset(); }

  // Builds the fixture scene and loads it (the components wake and start); no frame runs yet.
  void Start(AdsSetup setup = {}) {
    if (setup.storeData) engine::RegisterStoreData(E().GetService<engine::Resources>());
    E().RegisterScene("AdsFixture", [setup](engine::Scene&) {
      engine::SceneObject* root = engine::Eng().CreateObject("AdsManager");
      auto* m = root->Add<AdsManager>();
      root->Add<InterstitialAdLoader>();
      root->Add<BannerAdLoader>();
      root->Add<CustomBannerAdLoader>();
      root->Add<RewardedAdLoader>();
      root->Add<AppOpenAdManager>();
      if (setup.extra) setup.extra(*root);
      m->adsType = setup.adsType;
      m->bannerPosition = setup.bannerPosition;
      m->APPOpenID = "live/app-open";
      m->BannerID_LF = "live/banner-lf";
      m->BannerID_HF = "live/banner-hf";
      m->CustomBannerID_LF = "live/mrec-lf";
      m->CustomBannerID_MF = "live/mrec-mf";
      m->CustomBannerID_HF = "live/mrec-hf";
      m->InterstitialID_LF = "live/interstitial-lf";
      m->InterstitialID_MF = "live/interstitial-mf";
      m->InterstitialID_HF = "live/interstitial-hf";
      m->RewardedID = "live/rewarded";
      engine::SceneObject* overlay = engine::Eng().CreateObject("adLoadingBG", root);
      engine::Eng().CreateObject("adLoadingText", overlay)->Add<engine::Text>();
      overlay->Add<adLoadingCanvas>();
      overlay->Hide();
      m->adLoadingBG = overlay;
    });
    E().LoadScene("AdsFixture");
  }
  // Starts the fixture and runs until the network reported its start-up and first loads.
  void StartReady(AdsSetup setup = {}) {
    Start(std::move(setup));
    RunFor(kLatency);
    ASSERT_TRUE(M().AdsLoaded());
  }

  engine::Engine& E() { return *engine_; }
  engine::ads::AdNetwork& Net() { return E().GetService<engine::ads::AdNetwork>(); }
  engine::AppLifecycle& Life() { return E().GetService<engine::AppLifecycle>(); }
  AdsManager& M() { return *AdsManager::instance; }
  template <typename T>
  T& Get() {
    return *M().Owner()->Get<T>();
  }
  engine::SceneObject& Overlay() { return *M().adLoadingBG; }
  const std::string& OverlayText() { return Overlay().GetInChildren<engine::Text>(true)->text; }
  bool AudioPaused() { return E().GetService<engine::AudioListenerState>().Paused(); }

  double Now() { return E().GetTime().RealTime(); }
  void Frame() { E().Frame(kFrame); }
  // Frames until `seconds` of real time have passed (up to rounding).
  void RunFor(double seconds) {
    double end = Now() + seconds - 1e-9;
    while (Now() < end) Frame();
  }
  // The player leaves the game for a while and comes back.
  void LeaveAndComeBack(double away = 1.0) {
    Life().SetInBackground(true);
    RunFor(away);
    Life().SetInBackground(false);
    Frame();
  }

  std::vector<std::string> Units(AdFormat format) { return Net().LoadedUnits(format); }
  static int Logged(const std::string& exact) {
    const auto& lines = engine::log::Captured();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.text == exact; }));
  }
  static std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const auto& l : engine::log::Captured()) out.push_back(l.text);
    return out;
  }

 private:
  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_services"};
  std::unique_ptr<engine::Engine> engine_;
};

// Names table cases after their `name` field in test listings.
struct CaseName {
  template <typename P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return info.param.name;
  }
};

}  // namespace backlot::adtest
