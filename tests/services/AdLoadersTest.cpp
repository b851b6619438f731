// The format loaders, the app-open manager and the banner test panel, through the ads object.
#include "ServicesTestUtil.h"
#include "services/test.h"

namespace backlot::adtest {
namespace {

using LoaderTest = AdsTest;
using engine::ads::AdNetwork;

// Both lists are in order of time. Each floor that fails adds one error line, so the number of
// errors also tells which floor loaded: none for the high one, one for the middle, two for the
// low.
struct WaterfallCase {
  const char* name;
  std::vector<bool> fills;  // hf, mf, lf
  std::vector<std::string> loads;
  std::vector<std::string> errors;  // the failure lines, in order
};

class InterstitialWaterfall : public AdsTest, public ::testing::WithParamInterface<WaterfallCase> {};

TEST_P(InterstitialWaterfall, WalksDownTheFloorsAndStopsAfterTheLowOne) {
  const auto& c = GetParam();
  // The fills have to be set before Start, because the loader makes its first request by itself
  // during start-up.
  Net().SetUnitFill("live/interstitial-hf", c.fills[0]);
  Net().SetUnitFill("live/interstitial-mf", c.fills[1]);
  Net().SetUnitFill("live/interstitial-lf", c.fills[2]);
  Start();
  RunFor(5.0);
  EXPECT_EQ(Units(AdFormat::Interstitial), c.loads);
  std::vector<std::string> errors;
  for (const auto& line : Lines())
    if (line.rfind("Failed To Load: ", 0) == 0) errors.push_back(line);
  EXPECT_EQ(errors, c.errors);
  auto& loader = Get<InterstitialAdLoader>();
  // Three failures mean that all the floors were refused. With fewer, the last unit asked for is
  // the one that loaded, which is why it is compared with loads.back() below.
  bool loadedSomewhere = c.errors.size() < 3;
  // The advert is held in interstitial_lf even when the high or middle floor supplied it, so this
  // one field tells whether there is anything to show.
  ASSERT_EQ(static_cast<bool>(loader.interstitial_lf), loadedSomewhere);
  if (loadedSomewhere) {
    EXPECT_EQ(loader.interstitial_lf->AdUnitId(), c.loads.back()) << "held whichever floor loaded";
  }
  // The high floor's two markers bracket the start of its load.
  auto lines = Lines();
  auto marker = std::find(lines.begin(), lines.end(), "interstitial_hf ads");
  ASSERT_NE(marker, lines.end());
  // Guards the dereference below in case the first marker is the last line of the log.
  ASSERT_NE(marker + 1, lines.end());
  EXPECT_EQ(*(marker + 1), "Here");
}

// Only the high floor's failure line carries the network's reason, joined on without a space. The
// other two end with the floor's name, and the comparison is exact.
INSTANTIATE_TEST_SUITE_P(
    Loaders, InterstitialWaterfall,
    ::testing::Values(WaterfallCase{"high_floor_fills", {true, true, true}, {"live/interstitial-hf"}, {}},
                      WaterfallCase{"middle_floor_fills",
                                    {false, true, true},
                                    {"live/interstitial-hf", "live/interstitial-mf"},
                                    {"Failed To Load: interstitial_hfNo ad to show."}},
                      WaterfallCase{"low_floor_fills",
                                    {false, false, true},
                                    {"live/interstitial-hf", "live/interstitial-mf", "live/interstitial-lf"},
                                    {"Failed To Load: interstitial_hfNo ad to show.", "Failed To Load: interstitial_mf"}},
                      WaterfallCase{"nothing_fills",
                                    {false, false, false},
                                    {"live/interstitial-hf", "live/interstitial-mf", "live/interstitial-lf"},
                                    {"Failed To Load: interstitial_hfNo ad to show.", "Failed To Load: interstitial_mf",
                                     "Failed To Load: interstitial_lf"}}),
    CaseName{});

// The two ways a shown advert can end, as member pointers so that one test body covers both. The
// reload has to follow a failed show just as it follows a close.
struct ReloadCase {
  const char* name;
  bool (AdNetwork::*end)();
};

class InterstitialReload : public AdsTest, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(InterstitialReload, StartsTenSecondsAfterTheAdvertWentAway) {
  StartReady();
  auto& loader = Get<InterstitialAdLoader>();
  loader.ShowInterstitial();
  ASSERT_EQ(Net().ShownCount(AdFormat::Interstitial), 1);
  // The call yields whether there was an advert to end. The outer parentheses are needed because a
  // call binds tighter than `.*`.
  ASSERT_TRUE((Net().*GetParam().end)());
  Frame();
  // Counted after the frame, so that anything the end of the advert sets off at once is already in
  // the baseline.
  size_t loads = Units(AdFormat::Interstitial).size();

  // Within the 10 s the held advert is used up: a show attempt starts a new load at once.
  RunFor(5.0);
  loader.ShowInterstitial();
  EXPECT_EQ(Net().ShownCount(AdFormat::Interstitial), 1);
  EXPECT_EQ(Units(AdFormat::Interstitial).size(), loads + 1);

  // Together with the 5 s above this stops three frames short of the 10 s. The margin takes up the
  // frame already run and any rounding, so the reload must fall within the next three frames.
  RunFor(5.0 - 3 * kFrame);
  EXPECT_EQ(Units(AdFormat::Interstitial).size(), loads + 1);
  RunFor(3 * kFrame);
  // The delayed reload is not called off by the load that the show attempt started: one request
  // came from the attempt and one from the delay, two above the baseline.
  EXPECT_EQ(Units(AdFormat::Interstitial).size(), loads + 2) << "the delayed reload of the high floor";
  EXPECT_EQ(Units(AdFormat::Interstitial).back(), "live/interstitial-hf");
}

INSTANTIATE_TEST_SUITE_P(Loaders, InterstitialReload,
                         ::testing::Values(ReloadCase{"after_close", &AdNetwork::CloseFullScreen},
                                           ReloadCase{"after_failed_show", &AdNetwork::FailFullScreen}),
                         CaseName{});

TEST_F(LoaderTest, StandardBannerKeepsOneHighFloorViewAndShowsOnlyWhileWanted) {
  StartReady();
  auto& banner = Get<BannerAdLoader>();
  banner.ShowBanner();
  // Keeps the first view alive, so it can still be asked about after the loader has replaced it.
  auto first = banner.bannerView_hf;
  banner.ShowBanner();
  EXPECT_TRUE(first->IsDestroyed()) << "the first banner goes";
  EXPECT_NE(banner.bannerView_hf, first);
  EXPECT_FALSE(banner.bannerView_lf);
  RunFor(kLatency);
  // Both requests reached the network, but the first view was destroyed before its load came back.
  // Just the second one is visible and counted as shown.
  EXPECT_EQ(Units(AdFormat::Banner), (std::vector<std::string>{"live/banner-hf", "live/banner-hf"}));
  ASSERT_EQ(Net().VisibleBanners().size(), 1u);
  EXPECT_EQ(Net().VisibleBanners()[0].position, engine::ads::AdPosition::Bottom);
  EXPECT_EQ(Net().ShownCount(AdFormat::Banner), 1);

  // Destroyed before it loaded: not shown when the load comes back.
  banner.DestroyBanner();
  EXPECT_TRUE(Net().VisibleBanners().empty());
  // Asked for and dropped within the same frame, while the load is still in flight. The shown
  // count must stay at 1 once the latency has passed.
  banner.ShowBanner();
  banner.DestroyBanner();
  RunFor(kLatency);
  EXPECT_TRUE(Net().VisibleBanners().empty());
  EXPECT_EQ(Net().ShownCount(AdFormat::Banner), 1);

  // A failed load clears the flag but keeps the view until the next request replaces it.
  Net().SetFill(false);
  banner.ShowBanner();
  RunFor(kLatency);
  auto failed = banner.bannerView_hf;
  ASSERT_TRUE(failed);
  // With the flag cleared by the failure this call does nothing to the view. The next ShowBanner
  // is what destroys it.
  banner.DestroyBanner();
  EXPECT_EQ(banner.bannerView_hf, failed);
  EXPECT_FALSE(failed->IsDestroyed());
  Net().SetFill(true);
  banner.ShowBanner();
  EXPECT_TRUE(failed->IsDestroyed());
  RunFor(kLatency);
  // The second show of the whole test: the request that was dropped early and the one that failed
  // never count.
  EXPECT_EQ(Net().ShownCount(AdFormat::Banner), 2);
}

TEST_F(LoaderTest, MediumRectangleCyclesItsFloorsUntilOneLoads) {
  Net().SetFill(false);
  StartReady();
  auto& mrec = Get<CustomBannerAdLoader>();
  mrec.ShowCustomBanner();
  // The first request goes out at once and each failure, one latency later, brings the next. Five
  // latencies therefore make six requests, two rounds of high, middle and low.
  RunFor(5 * kLatency);
  EXPECT_EQ(Units(AdFormat::MediumRectangle),
            (std::vector<std::string>{"live/mrec-hf", "live/mrec-mf", "live/mrec-lf", "live/mrec-hf", "live/mrec-mf",
                                      "live/mrec-lf"}));
  // The sixth request, for the low floor, is already in flight at this point. It was sent while
  // nothing filled and still loads, so the outcome is settled when the load comes back, not when
  // it is sent.
  Net().SetFill(true);
  RunFor(kLatency);
  auto visible = Net().VisibleBanners();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].format, AdFormat::MediumRectangle);
  EXPECT_EQ(visible[0].adUnitId, "live/mrec-lf");
  EXPECT_EQ(visible[0].position, engine::ads::AdPosition::TopLeft);
  // A cycle that was still running would add a request every latency, which the 2 s below would
  // reveal.
  size_t loads = Units(AdFormat::MediumRectangle).size();
  RunFor(2.0);
  EXPECT_EQ(Units(AdFormat::MediumRectangle).size(), loads) << "the cycle ends with a success";
  mrec.DestroyCustomBanner();
  EXPECT_TRUE(Net().VisibleBanners().empty());
  EXPECT_EQ(Logged("Destroy Custom Banner"), 1);
}

TEST_F(LoaderTest, MediumRectangleLoadingAfterTheLoadingScreenWentIsDestroyedAtOnce) {
  Net().SetFill(false);
  StartReady();
  auto& mrec = Get<CustomBannerAdLoader>();
  mrec.ShowCustomBanner();
  // By now the high floor has failed and the next load is under way, so the destroy call falls in
  // the middle of a request.
  RunFor(1.2 * kLatency);
  mrec.DestroyCustomBanner();  // the new scene came in
  Net().SetFill(true);         // the failure of the load in flight goes on to the next floor
  RunFor(3 * kLatency);
  EXPECT_TRUE(Net().VisibleBanners().empty());
  EXPECT_EQ(Net().ShownCount(AdFormat::MediumRectangle), 0);
  // One line comes from the call above, the other from the load that came in after it and was
  // thrown away. The shown count of 0 confirms that it never reached the screen.
  EXPECT_EQ(Logged("Destroy Custom Banner"), 2);
  size_t loads = Units(AdFormat::MediumRectangle).size();
  RunFor(2.0);
  EXPECT_EQ(Units(AdFormat::MediumRectangle).size(), loads) << "and that ends the cycle";
}

TEST_F(LoaderTest, RewardedVideoThatCannotShowCallsNotAvailableFirstThenReloads) {
  // Has to come before the start, as the first video is loaded there. It expires after 2 s, so the
  // 2.5 s wait below leaves the loader with a video that can no longer be shown.
  Net().SetAdLifetime(2.0);
  StartReady();
  auto& rewarded = *M().rewardedLoader;
  ASSERT_TRUE(rewarded.adisLoaded);
  RunFor(2.5);  // the held video expired
  std::vector<std::string> journal;
  size_t loads = Units(AdFormat::Rewarded).size();
  // The callback runs inside this call, since the journal is checked right after it with no frame
  // between. It compares the request count itself to prove that the caller is told before the
  // reload goes out.
  rewarded.ShowRewardedVideo([&] { journal.push_back("reward"); },
                             [&] {
                               journal.push_back("not available");
                               EXPECT_EQ(Units(AdFormat::Rewarded).size(), loads) << "before the reload";
                             });
  EXPECT_EQ(journal, std::vector<std::string>{"not available"});
  EXPECT_EQ(Units(AdFormat::Rewarded).size(), loads + 1);
  EXPECT_FALSE(rewarded.adisLoaded);
  // Stops one frame before the load is due, so the flag must still be false here and true after
  // the single frame that follows.
  RunFor(kLatency - kFrame);
  EXPECT_FALSE(rewarded.adisLoaded) << "false until the new load comes back";
  Frame();
  EXPECT_TRUE(rewarded.adisLoaded);
  rewarded.ShowRewardedVideo({}, {});  // empty callbacks are fine
  Net().CloseFullScreen();
  Frame();
}

TEST_F(LoaderTest, RewardRunsOncePerEarnedRewardAndTheEventsAreLogged) {
  StartReady();
  auto& rewarded = *M().rewardedLoader;
  int rewards = 0, unavailable = 0;
  rewarded.ShowRewardedVideo([&] { ++rewards; }, [&] { ++unavailable; });
  Frame();
  Net().ClickFullScreen();
  // Letting the video run its full length earns the reward and starts the next load. The flag then
  // stays false for one more latency, and a second show before that would find nothing to play.
  RunFor(AdNetwork::kRewardedSeconds);
  EXPECT_EQ(rewards, 1) << "watched to the end";
  EXPECT_FALSE(rewarded.adisLoaded) << "a new video is loading";
  RunFor(kLatency);
  ASSERT_TRUE(rewarded.adisLoaded);
  rewarded.ShowRewardedVideo([&] { ++rewards; }, [&] { ++unavailable; });
  Net().CloseFullScreen();
  RunFor(1.0);
  EXPECT_EQ(rewards, 1) << "closed early: no reward";
  EXPECT_EQ(unavailable, 0);
  // Several videos are loaded and shown in this test, so each line is only required at least once.
  // The response id in the check after the loop changes with the load, hence the match on its
  // beginning alone.
  for (const char* line : {"Loading the rewarded ad.", "Rewarded ad paid 4100 USD.", "Rewarded ad recorded an impression.",
                           "Rewarded ad was clicked.", "Rewarded ad full screen content opened.",
                           "Rewarded ad full screen content closed."})
    EXPECT_GE(Logged(line), 1) << line;
  EXPECT_TRUE(engine::log::Contains("Rewarded ad loaded with response : { responseId: sim-"));

  rewarded.ShowRewardedVideo({}, {});
  Net().FailFullScreen();
  RunFor(kLatency + kFrame);
  EXPECT_EQ(Logged("Rewarded ad failed to open full screen content with error : The ad failed to show."), 1);
  EXPECT_TRUE(rewarded.adisLoaded) << "reloaded after the failed show";

  // Calls the handler directly with no sender. The line names the amount first and the type
  // second.
  rewarded.HandleUserEarnedReward(nullptr, engine::ads::Reward{"coins", 100});
  EXPECT_EQ(Logged("HandleRewardedAdRewarded event received for 100 coins"), 1);
}

TEST_F(LoaderTest, RewardedVideoThatFailsToLoadStaysUnloaded) {
  Net().SetFill(false);
  StartReady();
  auto& rewarded = *M().rewardedLoader;
  EXPECT_FALSE(rewarded.adisLoaded);
  EXPECT_EQ(Logged("Rewarded ad failed to load an ad with error : No ad to show."), 1);
  RunFor(5.0);
  // Unlike the medium rectangle, which goes round its floors until one fills, the rewarded loader
  // gives up after one failure and waits for the next show attempt.
  EXPECT_EQ(Units(AdFormat::Rewarded).size(), 1u) << "no retry of its own";
}

TEST_F(LoaderTest, AppOpenWithNoNetworkLogsAndTriesAgainOnlyWhenAsked) {
  Net().SetFill(false);
  StartReady();
  EXPECT_EQ(Logged("Failed to load the ad. (reason: {0})No ad to show."), 1);
  auto& appOpen = Get<AppOpenAdManager>();
  EXPECT_FALSE(appOpen.ad);
  EXPECT_FALSE(appOpen.isShowingAd);
  RunFor(2.0);
  EXPECT_EQ(Units(AdFormat::AppOpen).size(), 1u);
  // With no advert held, the call shows nothing and sends a new request instead, within the same
  // call.
  appOpen.ShowAppOpenAd();
  EXPECT_EQ(Units(AdFormat::AppOpen).size(), 2u);
  EXPECT_EQ(Net().ShownCount(AdFormat::AppOpen), 0);
}

TEST_F(LoaderTest, AppOpenShownThroughTheManagerRunsEachHandlerTwice) {
  StartReady();
  auto& appOpen = Get<AppOpenAdManager>();
  auto shown = appOpen.ad;
  // isShowingAd is true as soon as an advert is held, before anything has been shown. It stays
  // true below while the advert is open, even with ad empty, and turns false on closing.
  ASSERT_TRUE(shown && appOpen.isShowingAd);
  // Showing through the manager registers the handlers a second time on the same advert. Each
  // event is thus handled twice, which doubles the log lines and also the loads: one from start-up
  // plus two on opening makes three.
  appOpen.ShowAppOpenAd();
  EXPECT_EQ(Net().ShownCount(AdFormat::AppOpen), 1);
  Frame();
  EXPECT_EQ(Logged("App open ad full screen content opened."), 2);
  EXPECT_EQ(Logged("App open ad paid 1300 USD."), 2);
  EXPECT_EQ(Units(AdFormat::AppOpen).size(), 3u) << "two loads start when it opens";
  EXPECT_TRUE(shown->IsDestroyed());
  EXPECT_FALSE(appOpen.ad);
  EXPECT_TRUE(appOpen.isShowingAd);
  RunFor(kLatency);
  ASSERT_TRUE(appOpen.ad);
  EXPECT_EQ(appOpen.ad->GetResponseInfo().responseId, "sim-5") << "the load that completed last is held";

  Net().CloseFullScreen();
  Frame();
  EXPECT_EQ(Logged("App open ad full screen content closed."), 2);
  EXPECT_FALSE(appOpen.isShowingAd);
}

TEST_F(LoaderTest, BannerTestPanelShowsTheStoreAliasAndMovesTheBanner) {
  engine::Ref<test> panel;
  // The panel is not part of the usual ads object, so the hook adds it while the scene is being
  // built. The reference outlives the call, which lets the lambda fill it in.
  StartReady({.extra = [&panel](engine::SceneObject& root) {
    auto* t = root.Add<test>();
    t->storeText = engine::Eng().CreateObject("storeText", &root)->Add<engine::Text>();
    panel = t;
  }});
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->storeText->text, engine::BuildStoreAlias());
  auto& banner = Get<BannerAdLoader>();
  const std::pair<const char*, bool BannerAdLoader::*> buttons[] = {
      {"SetBanner_TopCenter", &BannerAdLoader::TopCenter},       {"SetBanner_TopRight", &BannerAdLoader::TopRight},
      {"SetBanner_TopLeft", &BannerAdLoader::TopLeft},           {"SetBanner_BottomCenter", &BannerAdLoader::BottomCenter},
      {"SetBanner_BottomRight", &BannerAdLoader::BottomRight},   {"SetBanner_BottomLeft", &BannerAdLoader::BottomLeft},
  };
  for (auto [handler, flag] : buttons) {
    // Cleared first, so that a true flag can come only from this handler and not from the position
    // set at start-up.
    banner.*flag = false;
    ASSERT_TRUE(panel->CallHandler(handler).ok) << handler;
    EXPECT_TRUE(banner.*flag) << handler;
  }
  // The panel works on the same loader as the rest of the game, so its button leads to one
  // ordinary banner request.
  ASSERT_TRUE(panel->CallHandler("ShowBanner").ok);
  EXPECT_EQ(Units(AdFormat::Banner).size(), 1u);
}

}  // namespace
}  // namespace backlot::adtest
