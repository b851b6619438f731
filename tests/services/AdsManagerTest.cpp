// The ads manager: start-up, the interstitial overlay, the app-open rules at resume, test units,
// banner positions.
#include "ServicesTestUtil.h"
#include "platform/render/Screen.h"
#include "platform/system/Application.h"

namespace backlot::adtest {
namespace {

using ManagerTest = AdsTest;

// Start leaves the SDK's own start pending for one latency, while StartReady waits it out. The
// five calls are made in that gap, where each has to return without leaving a flag, an overlay or
// a request behind.
TEST_F(ManagerTest, RequestsBeforeTheSdkIsReadyDoNothing) {
  Start();
  ASSERT_FALSE(M().AdsLoaded());
  M()._ShowInterstitialAd();
  M()._ShowBannerAd();
  M()._ShowCustomBanner();
  M()._DestroyCustomBannerAd();
  M()._DestroyBannerAd();
  EXPECT_FALSE(M().interstitialBool) << "no flag without a started SDK";
  EXPECT_FALSE(Overlay().ActiveInHierarchy());
  RunFor(kLatency);
  ASSERT_TRUE(M().AdsLoaded());
  EXPECT_TRUE(Units(AdFormat::Banner).empty());
  EXPECT_TRUE(Units(AdFormat::MediumRectangle).empty());
  EXPECT_EQ(Units(AdFormat::Interstitial).size(), 1u) << "only the loader's own first load";
  EXPECT_EQ(Logged("Destroy Custom Banner"), 0);
  // Far longer than the 2 s between a request and its advert, so one that had merely been put off
  // would have shown by now.
  RunFor(10);
  EXPECT_EQ(Net().ShownCount(AdFormat::Interstitial), 0) << "and nothing was queued for later";
}

// The same timings are run at both scales. At 0 game time stands still, so an overlay timed by it
// would never change its text or hide.
struct OverlayCase {
  const char* name;
  float timeScale;
};

class InterstitialOverlay : public AdsTest, public ::testing::WithParamInterface<OverlayCase> {};

// The overlay counts real time, so a paused game (time scale 0) does not hold it.
TEST_P(InterstitialOverlay, ReadsLoadingForTwoSecondsThenWaitsAndHidesAfterThree) {
  StartReady();
  ASSERT_TRUE(Get<InterstitialAdLoader>().interstitial_lf);
  engine::GameClock().SetTimeScale(GetParam().timeScale);
  Frame();
  // Now() has to be real time here: the 2 s check below also runs with the time scale at 0.
  double shownAt = Now();
  M()._ShowInterstitialAd();
  EXPECT_TRUE(M().interstitialBool);
  EXPECT_TRUE(Overlay().ActiveInHierarchy());
  EXPECT_EQ(OverlayText(), "Ad is loading. Please Wait...");
  EXPECT_TRUE(AudioPaused());

  // Stops one frame early, then steps a single frame, which pins the change of text and the show
  // to the very frame at 2 s. The hiding at 3 s is pinned the same way.
  RunFor(2.0 - kFrame);
  EXPECT_EQ(OverlayText(), "Ad is loading. Please Wait...");
  EXPECT_EQ(Net().ShownCount(AdFormat::Interstitial), 0);
  Frame();
  EXPECT_NEAR(Now() - shownAt, 2.0, 1e-6);
  EXPECT_EQ(OverlayText(), "Please Wait...");
  EXPECT_EQ(Net().ShownCount(AdFormat::Interstitial), 1) << "the advert is asked for after 2 s";
  EXPECT_TRUE(Overlay().ActiveInHierarchy());

  RunFor(1.0 - kFrame);
  EXPECT_TRUE(Overlay().ActiveInHierarchy());
  Frame();
  EXPECT_FALSE(Overlay().ActiveInHierarchy()) << "hidden 3 s after it was shown";

  // Long enough for the advert to close by itself. The audio stays paused even then, so whoever
  // asked for the advert has to lift the pause.
  RunFor(engine::ads::AdNetwork::kFullScreenSeconds);
  EXPECT_FALSE(Net().FullScreen());
  EXPECT_TRUE(AudioPaused()) << "only the caller lifts the audio pause";
}

INSTANTIATE_TEST_SUITE_P(Manager, InterstitialOverlay,
                         ::testing::Values(OverlayCase{"running", 1.0f}, OverlayCase{"paused_game", 0.0f}), CaseName{});

// The overlay goes up at 0 s and the request comes at 1.5 s. The first time-out hides the overlay
// at 3.0 s, while the advert keeps its own 2 s delay and shows at 3.5 s, with no overlay in front
// of it.
TEST_F(ManagerTest, OverlayAlreadyShowingKeepsItsOwnTimeout) {
  StartReady();
  Overlay().Show();
  RunFor(1.5);
  M()._ShowInterstitialAd();
  RunFor(1.5);
  EXPECT_FALSE(Overlay().ActiveInHierarchy()) << "the first time-out hides it, 3 s after it went up";
  EXPECT_EQ(Net().ShownCount(AdFormat::Interstitial), 0);
  RunFor(0.5);
  EXPECT_EQ(Net().ShownCount(AdFormat::Interstitial), 1);
  EXPECT_FALSE(Overlay().ActiveInHierarchy());
}

TEST_F(ManagerTest, InterstitialWithNothingLoadedSkipsTheOverlayAndStartsTheFloorsAgain) {
  Net().SetFill(false);
  StartReady();
  RunFor(3 * kLatency);  // hf, mf, lf all fail
  ASSERT_EQ(Units(AdFormat::Interstitial).size(), 3u);
  // The flag is set although there is nothing to show, but overlay and audio are left alone:
  // pausing them for an advert that cannot come would hold up the game. The call starts again from
  // the high floor, the fourth request.
  M()._ShowInterstitialAd();
  EXPECT_TRUE(M().interstitialBool);
  EXPECT_FALSE(Overlay().ActiveInHierarchy());
  EXPECT_FALSE(AudioPaused());
  EXPECT_EQ(Units(AdFormat::Interstitial).size(), 4u);
  EXPECT_EQ(Units(AdFormat::Interstitial).back(), "live/interstitial-hf");
}

// How the game came to be paused, and whether coming back shows an app-open advert.
struct ResumeCase {
  const char* name;
  std::function<void(AdsTest&)> pauseAndResume;
  int appOpenAdsAfter;  // app-open adverts shown after that resume
};

// Takes the action as a function on the fixture, so each case can cause the pause in its own way
// while the checks after it stay the same.
class AppOpenAtResume : public AdsTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(AppOpenAtResume, OnlyAReturnFromOutsideShowsOne) {
  StartReady();
  ASSERT_TRUE(Get<AppOpenAdManager>().ad);
  GetParam().pauseAndResume(*this);
  EXPECT_EQ(Net().ShownCount(AdFormat::AppOpen), GetParam().appOpenAdsAfter);
  // Each of these flags holds back the app-open advert for one return. All three must be down
  // afterwards, or the next real return would be skipped as well.
  EXPECT_FALSE(M().interstitialBool);
  EXPECT_FALSE(M().ScreenChangeBool);
  EXPECT_FALSE(M().rewardedBool);

  // Whatever came before, the next trip outside and back brings one.
  Net().CloseFullScreen();
  RunFor(1.0);
  int before = Net().ShownCount(AdFormat::AppOpen);
  LeaveAndComeBack();
  EXPECT_EQ(Net().ShownCount(AdFormat::AppOpen), before + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Manager, AppOpenAtResume,
    ::testing::Values(
        ResumeCase{"from_outside", [](AdsTest& f) { f.LeaveAndComeBack(); }, 1},
        ResumeCase{"without_a_recorded_pause", [](AdsTest& f) { f.M().OnApplicationPause(false); }, 0},
        ResumeCase{"during_a_scene_change",
                   [](AdsTest& f) {
                     f.M().ScreenChangeBool = true;
                     f.LeaveAndComeBack();
                   },
                   0},
        ResumeCase{"after_the_games_interstitial",
                   [](AdsTest& f) {
                     f.M()._ShowInterstitialAd();
                     // The advert comes up only after the overlay's 2 s, so the show count is
                     // checked after them and the closing time runs from there.
                     f.RunFor(2.0);
                     ASSERT_EQ(f.Net().ShownCount(AdFormat::Interstitial), 1);
                     f.RunFor(engine::ads::AdNetwork::kFullScreenSeconds + kFrame);  // closes by itself
                   },
                   0},
        ResumeCase{"after_the_games_rewarded_video",
                   [](AdsTest& f) {
                     ASSERT_TRUE(f.M().rewardedLoader->adisLoaded);
                     f.M().rewardedLoader->ShowRewardedVideo([] {}, [] {});
                     f.Frame();
                     ASSERT_EQ(f.Net().ShownCount(AdFormat::Rewarded), 1);
                     // Plays the video to its end. Coming back from it is not a return from
                     // outside, so no app-open advert may follow.
                     f.Net().WatchFullScreen();
                     f.RunFor(1.0);
                   },
                   0}),
    CaseName{});

TEST_F(ManagerTest, GoingToTheBackgroundWithAHeldAdvertAsksForItUntilTheNotifierIsDropped) {
  StartReady();
  ASSERT_TRUE(Get<AppOpenAdManager>().isShowingAd);
  Life().SetInBackground(true);
  RunFor(2 * kFrame);
  // The network refuses a show while the game is in the background. The show attempt registered
  // the handlers a second time, so the refusal is logged twice.
  EXPECT_EQ(Logged("App open ad failed to open full screen content with error : The app is in the background."), 2);
  Life().SetInBackground(false);
  // Time for the manager to settle after the first trip, before the notifier is dropped.
  RunFor(1.0);

  M().DestroyAppOpenAd();
  Net().CloseFullScreen();
  RunFor(1.0);
  // Without a held advert the second trip would be silent anyway, and the count of 0 below would
  // prove nothing.
  ASSERT_TRUE(Get<AppOpenAdManager>().isShowingAd);
  // Drops the two refusals of the first trip, so the count below covers the second one alone.
  engine::log::ClearCaptured();
  Life().SetInBackground(true);
  RunFor(2 * kFrame);
  EXPECT_EQ(Logged("App open ad failed to open full screen content with error : The app is in the background."), 0);
}

struct UnitsCase {
  const char* name;
  AdsType adsType;
  std::vector<std::string> expected;  // interstitial, rewarded, app-open, banner, mrec
};

class UnitsRequested : public AdsTest, public ::testing::WithParamInterface<UnitsCase> {};

TEST_P(UnitsRequested, FollowTheAdsType) {
  StartReady({.adsType = GetParam().adsType, .extra = {}});
  M()._ShowBannerAd();
  M()._ShowCustomBanner();
  std::vector<std::string> firstUnits;
  // The order has to match the expected lists, which are compared by position. Only the first unit
  // of each format is taken, so later requests for lower floors do not matter.
  for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen, AdFormat::Banner, AdFormat::MediumRectangle}) {
    auto units = Units(f);
    ASSERT_FALSE(units.empty()) << engine::ads::FormatName(f);
    firstUnits.push_back(units.front());
  }
  EXPECT_EQ(firstUnits, GetParam().expected);
}

// In test mode the banner and the medium rectangle ask for the same unit, so the last two entries
// are equal.
INSTANTIATE_TEST_SUITE_P(
    Manager, UnitsRequested,
    ::testing::Values(UnitsCase{"live", AdsType::LiveAds,
                                {"live/interstitial-hf", "live/rewarded", "live/app-open", "live/banner-hf", "live/mrec-hf"}},
                      UnitsCase{"test", AdsType::TestAds,
                                {"sim-test/interstitial", "sim-test/rewarded", "sim-test/app-open", "sim-test/banner",
                                 "sim-test/banner"}}),
    CaseName{});

TEST_F(ManagerTest, WakingSetsOneBannerFlagKeepsTheScreenOnAndAimsAtSixtyFrames) {
  // The position is given before the manager wakes, because waking is what turns it into a flag.
  // The lists below follow the order top centre, top left, top right, then the bottom three, so
  // only the third is true.
  Start({.bannerPosition = BannerPosition::TopRight, .extra = {}});
  auto& banner = Get<BannerAdLoader>();
  EXPECT_EQ(std::vector<bool>({banner.TopCenter, banner.TopLeft, banner.TopRight, banner.BottomCenter, banner.BottomLeft,
                               banner.BottomRight}),
            std::vector<bool>({false, false, true, false, false, false}));
  EXPECT_EQ(E().GetService<engine::Screen>().SleepTimeout(), engine::Screen::NeverSleep);
  EXPECT_EQ(E().GetService<engine::Application>().TargetFrameRate(), 60);
  EXPECT_EQ(Get<InterstitialAdLoader>().interstitialId_mf, "live/interstitial-mf");
  EXPECT_EQ(Get<CustomBannerAdLoader>().customBannerId_lf, "live/mrec-lf");
  EXPECT_EQ(Get<BannerAdLoader>().bannerId_lf, "live/banner-lf");
  EXPECT_FALSE(Get<RewardedAdLoader>().TestAds) << "live ads leave each loader's own switch";
}

TEST_F(ManagerTest, ResettingThePositionAddsAFlagAndMovesOnlyTheLowFloorView) {
  StartReady({.bannerPosition = BannerPosition::TopRight, .extra = {}});
  auto& banner = Get<BannerAdLoader>();
  // Asks for a new banner each time, since the high-floor view takes its position from the flags
  // when it is made and does not move afterwards.
  auto placed = [&] {
    M()._ShowBannerAd();
    return banner.bannerView_hf->Position();
  };
  // Resetting sets a flag and clears none, and the first set flag in a fixed order decides. With
  // top right and bottom right set the banner stays at the top right; adding top centre, which
  // comes earlier, moves it to the top.
  M()._ResetBannerPosition(BannerPosition::BottomRight);
  EXPECT_TRUE(banner.TopRight) << "earlier flags stay";
  EXPECT_EQ(placed(), engine::ads::AdPosition::TopRight) << "a later flag in the order does not win";
  M()._ResetBannerPosition(BannerPosition::TopCenter);
  EXPECT_EQ(placed(), engine::ads::AdPosition::Top);

  // Made by hand, because showing a banner fills only the high-floor view. Unlike that one, this
  // view is moved by the reset itself.
  banner.bannerView_lf = engine::ads::BannerView::Create("live/banner-lf", engine::ads::AdSize::Banner(),
                                                         engine::ads::AdPosition::Top);
  M()._ResetBannerPosition(BannerPosition::BottomLeft);
  EXPECT_EQ(banner.bannerView_lf->Position(), engine::ads::AdPosition::BottomLeft);
  EXPECT_EQ(banner.bannerView_hf->Position(), engine::ads::AdPosition::Top) << "the high floor stays put";
}

TEST_F(ManagerTest, AFailedStartLeavesTheManagersAdvertsOffButStillRunsTheWatchdog) {
  // Has to be set before Start, which is when the SDK is initialised. The exception must not
  // escape from there or stop the rest of the start-up.
  Net().SetInitializeThrows(true);
  Start({.storeData = false, .extra = {}});
  EXPECT_EQ(Logged("'storeData' not found, ANR-Threads will not be analysed."), 1);
  RunFor(2.0);
  EXPECT_FALSE(M().AdsLoaded());
  M()._ShowBannerAd();
  M()._ShowCustomBanner();
  M()._ShowInterstitialAd();
  EXPECT_TRUE(Units(AdFormat::Banner).empty());
  EXPECT_TRUE(Units(AdFormat::MediumRectangle).empty());
  EXPECT_FALSE(M().interstitialBool);
  EXPECT_TRUE(M().rewardedLoader->adisLoaded) << "rewarded videos do not wait for the SDK's start";
  // These lines are written only after a start that succeeded.
  EXPECT_FALSE(engine::log::Contains("Adapter: "));
}

struct AdapterCase {
  const char* name;
  bool fill;
  const char* line;
};

class AdapterLines : public AdsTest, public ::testing::WithParamInterface<AdapterCase> {};

TEST_P(AdapterLines, NameEachAdapterAtStartUp) {
  // The fill setting also decides whether the adapters report themselves ready, so it is set
  // before start-up, when the lines are written.
  Net().SetFill(GetParam().fill);
  StartReady();
  EXPECT_EQ(Logged(GetParam().line), 1);
  // Builds the second adapter's line by putting Partner in place of the five letters of House.
  // Each case line must contain that word, as replace throws when given a position past the end.
  EXPECT_EQ(Logged(std::string(GetParam().line).replace(std::string(GetParam().line).find("House"), 5, "Partner")), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Manager, AdapterLines,
    ::testing::Values(AdapterCase{"ready", true, "Adapter: com.backlot.sim.HouseAdapter is initialized."},
                      AdapterCase{"not_ready", false, "Adapter: com.backlot.sim.HouseAdapter not ready."}),
    CaseName{});

}  // namespace
}  // namespace backlot::adtest
