/*
 * Drives the simulated advert service frame by frame and checks loads, full-screen shows, banners,
 * initialisation, pause notices and the main-thread queue. Requests answer through callbacks that
 * run in a later frame, so a test asks, runs frames with Frame or RunFor, and only then looks at
 * the result. The parameterised suites put one test body through a table of cases, while the
 * single tests follow longer sequences. Events of a full-screen advert and pause notices go into
 * one shared journal, so a single comparison checks both what happened and in which order.
 */
#include "SdkTestUtil.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/sdk/AppLifecycle.h"

#include <optional>

namespace engine::sdktest {
namespace {

using namespace engine::ads;

class AdNetworkTest : public SdkTest {
 protected:
  AdNetwork& Net() { return E().GetService<AdNetwork>(); }
  AppLifecycle& Life() { return E().GetService<AppLifecycle>(); }

  // Loads one advert of the kind and runs until it reported.
  template <typename T>
  std::shared_ptr<T> LoadNow(const std::string& unit) {
    // The callback holds a reference to this local, so the load has to report before LoadNow
    // returns; running for the whole latency below ensures that. A failed load leaves it null.
    std::shared_ptr<T> out;
    auto done = [&out](std::shared_ptr<T> ad, std::optional<AdError>) { out = std::move(ad); };
    // AppOpenAd::Load takes a screen orientation as well. The branch is chosen at compile time,
    // because the call for one kind would not compile for the others.
    if constexpr (std::is_same_v<T, AppOpenAd>)
      T::Load(unit, ScreenOrientation::LandscapeLeft, AdRequest{}, done);
    else
      T::Load(unit, AdRequest{}, done);
    RunFor(AdNetwork::kDefaultLatency);
    return out;
  }

  // Records the events of a full-screen advert and the pause notices, in arrival order.
  void Record(FullScreenAd& ad) {
    ad.OnAdFullScreenContentOpened += [this] { journal.push_back("opened"); };
    ad.OnAdImpressionRecorded += [this] { journal.push_back("impression"); };
    ad.OnAdPaid += [this](const AdValue& v) { journal.push_back("paid " + v.currencyCode); };
    ad.OnAdClicked += [this] { journal.push_back("clicked"); };
    ad.OnAdFullScreenContentClosed += [this] { journal.push_back("closed"); };
    ad.OnAdFullScreenContentFailed += [this](const AdError& e) { journal.push_back("failed: " + e.message); };
    // Each call subscribes to the pause notice again, so a second Record in one test would log
    // every pause twice.
    Life().PauseChanged += [this](bool paused) { journal.push_back(paused ? "pause" : "resume"); };
  }

  // Tests clear this between steps, so that a comparison covers only what arrived since the last
  // clear.
  std::vector<std::string> journal;
};

// One row of the load table. The network's fill and the unit's override are separate fields so
// that rows can set them against each other and show which one wins.
struct LoadCase {
  const char* name;
  bool networkFills;
  std::optional<bool> unitFills;  // an override for the unit asked for
  std::string unit;
  std::optional<std::string> error;  // the error reported, or none: an advert
};

class LoadResults : public AdNetworkTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadResults, ArriveOnTheFrameTheLatencyIsReached) {
  const LoadCase& c = GetParam();
  Net().SetFill(c.networkFills);
  // Without an override the unit follows the network-wide setting made just before.
  if (c.unitFills) Net().SetUnitFill(c.unit, *c.unitFills);
  bool reported = false;
  std::shared_ptr<InterstitialAd> ad;
  std::optional<AdError> error;
  Frame();
  double askedAt = Now();
  InterstitialAd::Load(c.unit, AdRequest{}, [&](std::shared_ptr<InterstitialAd> a, std::optional<AdError> e) {
    reported = true;
    ad = std::move(a);
    error = std::move(e);
  });
  // Runs only while the next frame would still end before the deadline, so exactly one frame is
  // left for the report. With a latency of 0.5 s, say, 29 frames pass here in silence and the 30th
  // must report. The 1e-9 keeps a rounding error from adding a frame.
  while (Now() + kFrame < askedAt + AdNetwork::kDefaultLatency - 1e-9) {
    Frame();
    ASSERT_FALSE(reported) << "at " << Now() - askedAt << " s";
  }
  Frame();
  ASSERT_TRUE(reported);
  // Time moves in steps of 1/60 s, so this holds only while the latency is a whole number of
  // frames.
  EXPECT_NEAR(Now() - askedAt, AdNetwork::kDefaultLatency, 1e-6);
  if (c.error) {
    EXPECT_FALSE(ad);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, *c.error);
  } else {
    ASSERT_TRUE(ad);
    EXPECT_FALSE(error);
    EXPECT_TRUE(ad->CanShowAd());
    EXPECT_EQ(ad->GetResponseInfo().adUnitId, c.unit);
  }
  // The list holds the units asked for, filled or not: the failing rows expect their unit here
  // too, even the empty id.
  EXPECT_EQ(Net().LoadedUnits(AdFormat::Interstitial), std::vector<std::string>{c.unit});
}

// The two middle rows show that a unit's override beats the network in both directions. The empty
// id fails with its own message although the network fills.
INSTANTIATE_TEST_SUITE_P(
    AdNetwork, LoadResults,
    ::testing::Values(LoadCase{"fill", true, std::nullopt, "unit/a", std::nullopt},
                      LoadCase{"no_fill", false, std::nullopt, "unit/a", std::string(AdNetwork::kNoFill)},
                      LoadCase{"unit_fails_on_a_filling_network", true, false, "unit/a", std::string(AdNetwork::kNoFill)},
                      LoadCase{"unit_fills_on_a_dead_network", false, true, "unit/a", std::nullopt},
                      LoadCase{"empty_unit", true, std::nullopt, "", std::string("The ad unit id is empty.")}),
    CaseName{});

struct ShowCase {
  const char* name;
  AdFormat format;
  double closesAfter;
  std::vector<std::string> atClose;  // events from the automatic close on
};

class FullScreenShows : public AdNetworkTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(FullScreenShows, CoverTheGameThenCloseByThemselves) {
  const ShowCase& c = GetParam();
  std::shared_ptr<FullScreenAd> ad;
  int rewards = 0;
  // RewardedAd::Show takes a reward callback and the other two take nothing, so each case binds
  // its own call here and the rest of the test needs only the common base. The lambda's copy of
  // the pointer keeps the advert alive for the second show.
  std::function<void()> show;
  switch (c.format) {
    case AdFormat::Interstitial: {
      auto a = LoadNow<InterstitialAd>("unit/i");
      show = [a] { a->Show(); };
      ad = a;
      break;
    }
    case AdFormat::AppOpen: {
      auto a = LoadNow<AppOpenAd>("unit/o");
      show = [a] { a->Show(); };
      ad = a;
      break;
    }
    default: {
      auto a = LoadNow<RewardedAd>("unit/r");
      show = [a, this, &rewards] {
        a->Show([this, &rewards](const Reward& r) {
          ++rewards;
          journal.push_back("reward " + r.type);
        });
      };
      ad = a;
    }
  }
  ASSERT_TRUE(ad);
  // Subscribes before the show, or "opened" and the events after it would be missed.
  Record(*ad);
  show();
  // The show takes effect inside the call: the count, CanShowAd and the full-screen model are
  // checked before any frame has run. The events are looked for only after the next frame.
  EXPECT_EQ(Net().ShownCount(c.format), 1);
  EXPECT_FALSE(ad->CanShowAd()) << "a shown advert cannot be shown again";
  auto model = Net().FullScreen();
  ASSERT_TRUE(model);
  EXPECT_EQ(model->format, c.format);
  EXPECT_DOUBLE_EQ(model->remainingSeconds, c.closesAfter);
  EXPECT_EQ(model->closable, c.format != AdFormat::Rewarded);
  Frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"opened", "impression", "paid USD", "pause"}));
  EXPECT_TRUE(Life().Paused());

  // One frame has already run. For a 5 s advert, which is 300 frames, 298 more make 299, so it is
  // still up. The two frames after the clear reach 301, past its end, and bring the closing
  // events.
  RunFor(c.closesAfter - 2 * kFrame);
  EXPECT_TRUE(Net().FullScreen());
  journal.clear();
  RunFor(2 * kFrame);
  EXPECT_FALSE(Net().FullScreen());
  EXPECT_EQ(journal, c.atClose);
  EXPECT_FALSE(Life().Paused());

  journal.clear();
  // A used advert answers another show with a failure event on the next frame, and the shown count
  // stays at 1.
  show();
  Frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"failed: The ad has already been shown."}));
  EXPECT_EQ(Net().ShownCount(c.format), 1);
}

// Only the rewarded video earns something by running out, and its reward arrives before the close.
INSTANTIATE_TEST_SUITE_P(
    AdNetwork, FullScreenShows,
    ::testing::Values(ShowCase{"interstitial", AdFormat::Interstitial, 5.0, {"closed", "resume"}},
                      ShowCase{"app_open", AdFormat::AppOpen, 5.0, {"closed", "resume"}},
                      ShowCase{"rewarded", AdFormat::Rewarded, 10.0, {"reward Reward", "closed", "resume"}}),
    CaseName{});

struct ActCase {
  const char* name;
  // A member pointer lets one test body try each way of ending a show. The result tells whether
  // there was an advert to act on.
  bool (AdNetwork::*act)();
  std::vector<std::string> after;
};

class PlayerActs : public AdNetworkTest, public ::testing::WithParamInterface<ActCase> {};

TEST_P(PlayerActs, OnTheRewardedVideoShowing) {
  auto ad = LoadNow<RewardedAd>("unit/r");
  ASSERT_TRUE(ad);
  EXPECT_FALSE((Net().*GetParam().act)()) << "nothing is showing yet";
  ad->Show([this](const Reward&) { journal.push_back("reward"); });
  Frame();
  // Recording starts after the opening frame, so the opening events and the pause stay out of the
  // journal and the expected list can begin with the click.
  Record(*ad);
  // A click does not end the show: the act that follows still finds the advert there. Both are
  // reported in the same frame, in call order.
  EXPECT_TRUE(Net().ClickFullScreen());
  EXPECT_TRUE((Net().*GetParam().act)());
  Frame();
  std::vector<std::string> expected{"clicked"};
  expected.insert(expected.end(), GetParam().after.begin(), GetParam().after.end());
  EXPECT_EQ(journal, expected);
  EXPECT_FALSE(Net().FullScreen());
}

// Closing early ends the show without a reward. A failure is reported in place of "closed", yet
// the game resumes all the same.
INSTANTIATE_TEST_SUITE_P(
    AdNetwork, PlayerActs,
    ::testing::Values(ActCase{"watch", &AdNetwork::WatchFullScreen, {"reward", "closed", "resume"}},
                      ActCase{"close", &AdNetwork::CloseFullScreen, {"closed", "resume"}},
                      ActCase{"fail", &AdNetwork::FailFullScreen, {"failed: The ad failed to show.", "resume"}}),
    CaseName{});

TEST_F(AdNetworkTest, ShowsAreRefusedInTheBackgroundOverAnotherAdvertAndOnceExpired) {
  auto first = LoadNow<InterstitialAd>("unit/1");
  auto second = LoadNow<InterstitialAd>("unit/2");
  ASSERT_TRUE(first && second);
  Record(*second);

  // Going to the background sends a pause of its own, which the frame and the clear take out of
  // the journal before the refused show.
  Life().SetInBackground(true);
  Frame();
  journal.clear();
  second->Show();
  Frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"failed: The app is in the background."}));
  EXPECT_TRUE(second->CanShowAd()) << "a refused show does not use the advert up";
  Life().SetInBackground(false);
  Frame();

  // Only the second advert is recorded, so the first adds nothing but the pause it causes. That
  // notice is still pending at the clear and arrives ahead of the refusal.
  first->Show();
  journal.clear();
  second->Show();
  Frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"pause", "failed: Another full-screen ad is showing."}));
  Net().CloseFullScreen();
  EXPECT_EQ(Net().ShownCount(AdFormat::Interstitial), 1);

  // The lifetime also governs adverts loaded before it was set: this one is younger than 60 s now
  // and older after the run.
  Net().SetAdLifetime(60);
  EXPECT_TRUE(second->CanShowAd());
  RunFor(60);
  EXPECT_FALSE(second->CanShowAd()) << "loaded adverts expire";
}

TEST_F(AdNetworkTest, BannerIsOnScreenOnlyOnceLoadedShownAndNotDestroyed) {
  auto view = BannerView::Create("unit/b", AdSize::Banner(), AdPosition::Bottom);
  int loaded = 0;
  view->OnBannerAdLoaded += [&] { ++loaded; };
  // Showing before loading is remembered: the banner appears once the load succeeds, with no
  // further call.
  view->Show();
  view->LoadAd(AdRequest{});
  EXPECT_TRUE(Net().VisibleBanners().empty()) << "not before it loaded";
  RunFor(AdNetwork::kDefaultLatency);
  EXPECT_EQ(loaded, 1);
  auto visible = Net().VisibleBanners();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].format, AdFormat::Banner);
  EXPECT_EQ(visible[0].position, AdPosition::Bottom);
  EXPECT_EQ(Net().ShownCount(AdFormat::Banner), 1);
  // Moving a visible banner takes effect at once and does not count as another show; the hide and
  // show after it bring the count from 1 to 2.
  view->SetPosition(AdPosition::TopRight);
  EXPECT_EQ(Net().VisibleBanners()[0].position, AdPosition::TopRight);
  view->Hide();
  view->Show();
  EXPECT_EQ(Net().ShownCount(AdFormat::Banner), 2) << "each time it goes on screen";
  view->Destroy();
  view->Show();
  EXPECT_TRUE(Net().VisibleBanners().empty());

  // A view destroyed while loading still hears how the load went, but never shows.
  auto late = BannerView::Create("unit/m", AdSize::MediumRectangle(), AdPosition::TopLeft);
  int lateLoaded = 0;
  late->OnBannerAdLoaded += [&] { ++lateLoaded; };
  late->LoadAd(AdRequest{});
  late->Destroy();
  RunFor(AdNetwork::kDefaultLatency);
  EXPECT_EQ(lateLoaded, 1);
  late->Show();
  EXPECT_TRUE(Net().VisibleBanners().empty());
  EXPECT_EQ(Net().ShownCount(AdFormat::MediumRectangle), 0);
  EXPECT_EQ(Net().LoadedUnits(AdFormat::MediumRectangle), std::vector<std::string>{"unit/m"});
}

TEST_F(AdNetworkTest, InitialisationReportsEveryAdapterOrThrowsWhenToldTo) {
  for (bool fill : {true, false}) {
    Net().SetFill(fill);
    // Declared inside the loop so that each round needs a fresh report. Adapters that are not
    // ready still leave the network initialised.
    std::optional<InitializationStatus> status;
    Net().Initialize([&](const InitializationStatus& s) { status = s; });
    RunFor(AdNetwork::kDefaultLatency);
    ASSERT_TRUE(status);
    EXPECT_TRUE(Net().Initialized());
    ASSERT_EQ(status->AdapterStatusMap().size(), 2u);
    for (const auto& [name, adapter] : status->AdapterStatusMap())
      EXPECT_EQ(adapter.state, fill ? AdapterStatus::State::Ready : AdapterStatus::State::NotReady) << name;
  }
  Net().SetInitializeThrows(true);
  // The exception leaves Initialize itself, not the callback.
  EXPECT_THROW(Net().Initialize([](const InitializationStatus&) {}), std::runtime_error);
}

TEST_F(AdNetworkTest, AppStateNoticesFollowTheBackgroundAndPausesTheCombinedState) {
  std::vector<std::string> seen;
  Net().AppStateChanged += [&](AppState s) { seen.push_back(s == AppState::Background ? "background" : "foreground"); };
  Life().PauseChanged += [&](bool p) { seen.push_back(p ? "pause" : "resume"); };
  auto ad = LoadNow<InterstitialAd>("unit/i");
  ad->Show();
  Frame();
  Life().SetInBackground(true);  // already paused by the advert: no second pause
  Frame();
  Net().CloseFullScreen();
  Frame();
  Life().SetInBackground(false);
  Frame();
  // The advert and the background overlap, yet there is one pause and one resume between them,
  // while the background notices come on their own.
  EXPECT_EQ(seen, (std::vector<std::string>{"pause", "background", "resume", "foreground"}));
}

TEST_F(AdNetworkTest, QueuedWorkWaitsForTheNextFrameAndOneThrowingCallbackSparesTheRest) {
  auto& queue = E().GetService<MainThreadQueue>();
  std::vector<int> ran;
  queue.Post([&] {
    ran.push_back(1);
    // Posted while the queue is running, so it waits for the following frame. Otherwise a job that
    // keeps posting itself could hold up the frame for ever.
    queue.Post([&] { ran.push_back(3); });
  });
  queue.Post([] { throw std::runtime_error("boom"); });
  queue.Post([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());
  Frame();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_TRUE(log::Contains("Error in an SDK callback: boom"));
  Frame();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace engine::sdktest
