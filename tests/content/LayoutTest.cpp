// Every screen of every shipped scene is laid out clean (what `expect layout-clean` checks: no two
// shown texts or controls overlap, none leaves the screen, none lies under an advert) at phone
// and desktop shapes from 4:3 to 21:9, with each advert format shown and with none. Panels hold
// their buttons, and the last mission's win panel closes up where NEXT was.
#include "app/Game.h"
#include "modes/Parking_Missions_Manager.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Layout.h"
#include "platform/ui/UIRect.h"
#include "shell/PrefKeys.h"
#include "shell/SceneNames.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace backlot {
namespace {

namespace fs = std::filesystem;
namespace ads = engine::ads;
using engine::Rect;
using engine::Vec2;

constexpr std::string_view kUnit = "layout-test/banner";

const Vec2 kScreens[] = {{1280, 720}, {1920, 1080}, {2400, 1080}, {1024, 768}};

// Which adverts are on screen: none, a banner at the top or the bottom, or the loading screen's
// medium rectangle (top left, where its loader puts it).
struct AdvertState {
  const char* name;
  bool top, bottom, medium;
};
const AdvertState kAdverts[] = {
    {"no advert", false, false, false},
    {"banner at the top", true, false, false},
    {"banner at the bottom", false, true, false},
    {"medium rectangle", false, false, true},
};
// Both at once: a loading screen whose driving banner was not taken down.
const AdvertState kBoth{"medium rectangle and banner at the bottom", false, true, true};

class ScreenLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::SetConsole(false);
    dir_ = fs::temp_directory_path() / fmt::format("bl_layout_{}_{}", ::getpid(), counter_++);
    fs::remove_all(dir_);
  }
  void TearDown() override {
    top_.reset();
    bottom_.reset();
    medium_.reset();
    game_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
    engine::log::SetConsole(true);
  }

  // The game in `scene`, its own adverts never filling; ours (one view per place) loaded and hidden.
  void Start(std::string_view scene) {
    top_.reset();
    bottom_.reset();
    medium_.reset();
    game_.reset();
    GameOptions o;
    o.headless = true;
    o.dataDir = dir_.string();
    o.startScene = std::string(scene);
    o.ads = "none";
    game_ = std::make_unique<Game>(o);
    std::string error;
    ASSERT_TRUE(game_->Setup(&error)) << error;
    // A reward claimed an hour ago: the calendar stays shut, so the screens under test are the
    // ones in front (the calendar's own layout is checked with its panel).
    engine::Prefs().Set(keys::Reward_Claim_Datetime, std::string("2025-01-01 11:00:00"));
    engine::Prefs().Set(keys::NextReward_Datetime, std::string("2025-01-02 11:00:00"));
    auto& network = E().GetService<ads::AdNetwork>();
    network.SetUnitFill(std::string(kUnit), true);
    network.SetLatency(0.0);
    game_->Boot();
    top_ = ads::BannerView::Create(std::string(kUnit), ads::AdSize::Banner(), ads::AdPosition::Top);
    bottom_ = ads::BannerView::Create(std::string(kUnit), ads::AdSize::Banner(), ads::AdPosition::Bottom);
    medium_ = ads::BannerView::Create(std::string(kUnit), ads::AdSize::MediumRectangle(), ads::AdPosition::TopLeft);
    for (auto* view : {&top_, &bottom_, &medium_}) (*view)->LoadAd({});
    Run(0.1);
    for (auto* view : {&top_, &bottom_, &medium_}) ASSERT_TRUE((*view)->IsLoaded());
  }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) game_->Frame(1.0 / 60.0);
  }
  engine::Engine& E() { return game_->GetEngine(); }
  engine::SceneObject& Only(const std::string& path) {
    auto found = E().FindPath(path);
    EXPECT_EQ(found.size(), 1u) << path;
    return *found.at(0);
  }
  void Click(const std::string& path) {
    ASSERT_EQ(E().GetService<engine::EventSystem>().Click(*Only(path).Get<engine::Button>()), "") << path;
  }
  void ShowAdverts(const AdvertState& a) {
    auto set = [](ads::BannerView& v, bool on) { on ? v.Show() : v.Hide(); };
    set(*top_, a.top);
    set(*bottom_, a.bottom);
    set(*medium_, a.medium);
  }
  void SetScreen(Vec2 size) { E().GetService<engine::EventSystem>().SetScreenSize(size); }

  // The screen as it is now is clean at every size with every advert state; `more` adds checks.
  void ExpectCleanEverywhere(const std::string& screen, const std::function<void()>& more = {}, bool both = false) {
    std::vector<AdvertState> states(std::begin(kAdverts), std::end(kAdverts));
    if (both) states.push_back(kBoth);
    for (Vec2 size : kScreens)
      for (const AdvertState& a : states) {
        SCOPED_TRACE(fmt::format("{} at {}x{} with {}", screen, size.x, size.y, a.name));
        SetScreen(size);
        ShowAdverts(a);
        size_t shown = E().GetService<ads::AdNetwork>().VisibleBanners().size();
        ASSERT_EQ(shown, static_cast<size_t>(a.top + a.bottom + a.medium));
        std::optional<std::string> fault = engine::FindLayoutFault(E());
        EXPECT_FALSE(fault) << *fault;
        if (more) more();
      }
    ShowAdverts(kAdverts[0]);
    SetScreen(kScreens[0]);
  }

  // As ExpectCleanEverywhere, with no advert and with a banner at the top or the bottom.
  void ExpectCleanWithBanners(const std::string& screen, const std::function<void()>& more = {}) {
    for (Vec2 size : kScreens)
      for (size_t k = 0; k < 3; ++k) {
        const AdvertState& a = kAdverts[k];
        SCOPED_TRACE(fmt::format("{} at {}x{} with {}", screen, size.x, size.y, a.name));
        SetScreen(size);
        ShowAdverts(a);
        std::optional<std::string> fault = engine::FindLayoutFault(E());
        EXPECT_FALSE(fault) << *fault;
        if (more) more();
      }
    ShowAdverts(kAdverts[0]);
    SetScreen(kScreens[0]);
  }

  Rect RectOf(const std::string& path) { return Only(path).Get<engine::UIRect>()->WorldRect(); }
  // Every shown button and text under the panel at `path` lies inside it.
  void ExpectHeldBy(const std::string& path) {
    engine::SceneObject& panel = Only(path);
    Rect outer = panel.Get<engine::UIRect>()->WorldRect();
    for (auto* r : panel.GetAllInChildren<engine::UIRect>()) {
      engine::SceneObject* o = r->Owner();
      if (o == &panel || !o->ActiveInHierarchy() || (!o->Get<engine::Button>() && !o->Get<engine::Text>())) continue;
      Rect inner = r->WorldRect();
      EXPECT_TRUE(inner.x >= outer.x - 0.01f && inner.y >= outer.y - 0.01f && inner.XMax() <= outer.XMax() + 0.01f &&
                  inner.YMax() <= outer.YMax() + 0.01f)
          << o->Path() << " sticks out of " << path;
    }
  }

  static inline int counter_ = 0;
  fs::path dir_;
  std::unique_ptr<Game> game_;
  std::shared_ptr<ads::BannerView> top_, bottom_, medium_;
};

TEST_F(ScreenLayout, SplashAndMainMenu) {
  Start(kSplashScene);
  ExpectCleanEverywhere("splash at its start");
  Run(3.0);  // the bar and the loading line are up
  ASSERT_TRUE(Only("Splash/sliderBar").ActiveInHierarchy());
  ExpectCleanEverywhere("splash loading");

  Start(kMainMenuScene);
  Run(0.2);
  ASSERT_TRUE(Only("DemoInfo").ActiveInHierarchy());
  ExpectCleanEverywhere("first-visit page");
  Click("DemoInfo/DisAbleImg");
  Run(0.5);
  ExpectCleanEverywhere("main menu");
  // The loading panel is opaque and covers the menu; its own words and bar are clean.
  Click("GoToEventSelection");
  Click("ParkingEvents_Btn");
  Click("ParkingEventsPanel/Mission_0");
  Run(0.5);
  ASSERT_TRUE(Only("LoadingPanel").ActiveInHierarchy());
  EXPECT_EQ(Only("LoadingPanel").Get<engine::Image>()->color.a, 1.0f);
  ExpectCleanEverywhere("loading panel", [&] {
    // The medium rectangle takes none of LOADING or the bar: they moved out of its way.
    EXPECT_TRUE(Only("LoadingTitle").ActiveInHierarchy());
    EXPECT_TRUE(Only("LoadingManager/sliderBar").ActiveInHierarchy());
  }, true);
}

// The menu's other screens, part-way through the game. The medium rectangle only ever shows behind
// the loading panel, so these screens give way to the banners.
TEST_F(ScreenLayout, MenuScreens) {
  Start(kMainMenuScene);
  engine::PrefStore& store = engine::Prefs();
  store.Set(keys::DemoInfo, 1);
  store.Set(keys::RatingCounter, 2);
  store.Set(keys::TotalCash, 123456);
  store.Set(keys::TotalDiamond, 9876);
  store.Set(keys::TotalUnlockedEvents_Parking, 3);
  store.Set(keys::ParkingStarsKey(0), 1);
  store.Set(keys::TotalUnlockedEvents_Stunts, 2);
  store.Set(keys::StarsLevelKey(0), 2);
  store.Set(keys::StuntsLevelKey(0), std::string("01:10"));
  E().LoadScene(kMainMenuScene);
  Run(0.5);
  ASSERT_TRUE(Only("RateUsScreen").ActiveInHierarchy());
  ExpectCleanWithBanners("rate prompt");
  Click("RateLater");
  ExpectCleanEverywhere("main menu with a big wallet");
  Click("ShowRateUs");
  Click("RateStar_3");
  Run(0.5);
  ExpectCleanWithBanners("star panel");
  Click("okayButton");
  Click("GoToEventSelection");
  Run(0.5);
  ExpectCleanWithBanners("mode selection");
  Click("PoliceChaseMode_Gameplay_City");
  Run(0.5);
  ExpectCleanWithBanners("police chase notice");
  Click("PoliceChaseWarningPanel/DisAbleImg");
  Click("ParkingEvents_Btn");
  Run(0.5);
  ExpectCleanWithBanners("parking list", [&] {
    for (int i = 0; i < 8; ++i) ExpectHeldBy(fmt::format("ParkingEventsPanel/Mission_{}", i));
  });
  Click("ParkingEventsBack_Btn");
  Click("StuntsEvents_Btn");
  Run(0.5);
  ExpectCleanWithBanners("stunt list", [&] {
    for (int i = 0; i < 8; ++i) ExpectHeldBy(fmt::format("StuntsEventsPanel/Mission_{}", i));
  });
  Click("StuntsEventsBack_Btn");
  Click("EventSelectionBack_Btn");
  Click("Exit_Btn");
  Run(0.5);
  ExpectCleanWithBanners("exit question");
  Click("Exit_No");
  Run(1.0);
  Click("Settings_Btn");
  Run(0.5);
  ExpectCleanWithBanners("settings");
  Click("Settings_Back");
  Run(0.5);

  // The calendar over the menu: counting down to the next reward, then with one waiting (it opens
  // by itself, its claim button up). The menu behind its veil is out of play.
  Click("OpenDailyRewards");
  Run(0.5);
  ASSERT_TRUE(Only("RewardsCard").ActiveInHierarchy());
  ASSERT_TRUE(Only("remainingTimeObject").ActiveInHierarchy());
  ExpectCleanWithBanners("calendar counting down");
  store.Set(keys::Reward_Claim_Datetime, std::string("2024-12-30 11:00:00"));
  store.Set(keys::NextReward_Datetime, std::string("2024-12-31 11:00:00"));
  E().LoadScene(kMainMenuScene);
  Run(0.5);
  ASSERT_TRUE(Only("RewardsCard").ActiveInHierarchy());
  ASSERT_TRUE(Only("claimButton").ActiveInHierarchy());
  ExpectCleanWithBanners("calendar with a reward waiting");
}

TEST_F(ScreenLayout, OtherScenesOpenClean) {
  for (std::string_view scene : {kStuntsScene, kCityScene}) {
    Start(scene);
    Run(0.2);
    ExpectCleanEverywhere(std::string(scene));
  }
}

TEST_F(ScreenLayout, ParkingOpeningDrivingAndPause) {
  Start(kParkingScene);
  Run(0.2);
  ASSERT_TRUE(Only("EngineStart_Btn").ActiveInHierarchy());
  ExpectCleanEverywhere("parking opening");
  Click("EngineStart_Btn");
  Run(1.0);
  ASSERT_TRUE(Only("PlayerControls").ActiveInHierarchy());
  ExpectCleanEverywhere("driving");
  Click("PlayerControls/Pause");
  Run(0.5);
  ASSERT_TRUE(Only("PauseScreen").ActiveInHierarchy());
  ExpectCleanEverywhere("pause", [&] { ExpectHeldBy("PauseScreen"); });
}

TEST_F(ScreenLayout, WinPanelWithAndWithoutNext) {
  float withNext = 0.0f;
  for (int mission : {0, 11}) {
    SCOPED_TRACE(fmt::format("mission {}", mission));
    Start(kParkingScene);
    engine::Prefs().Set(keys::CurrentSelectedParkingEvent, mission);
    engine::Prefs().Set(keys::TotalUnlockedEvents_Parking, mission);
    Start(kParkingScene);
    Run(0.2);
    Click("EngineStart_Btn");
    Run(0.5);
    Parking_Missions_Manager::instance->LevelComplete();
    for (int i = 0; i < 600 && !Only("MissionCompleteScreen").ActiveInHierarchy(); ++i) Run(1.0 / 60.0);
    Run(2.0);  // the panel's entrance is over
    ASSERT_TRUE(Only("MissionCompleteScreen").ActiveInHierarchy());
    const bool last = mission == 11;
    ASSERT_EQ(Only("NextBtn").ActiveInHierarchy(), !last);
    ExpectCleanEverywhere(last ? "win panel without NEXT" : "win panel with NEXT",
                          [&] { ExpectHeldBy("MissionCompleteScreen"); });

    // No hole where NEXT was: RESTART and HOME sit side by side, centred on the panel, and the
    // panel is narrower by NEXT and its spacing.
    Rect panel = RectOf("MissionCompleteScreen");
    Rect restart = RectOf("MissionCompleteScreen/Restart"), home = RectOf("MissionCompleteScreen/Home");
    EXPECT_NEAR(home.x - restart.XMax(), 30.0f, 0.5f);
    if (last) {
      EXPECT_NEAR(restart.x - panel.x, panel.XMax() - home.XMax(), 0.5f) << "RESTART and HOME are not centred";
      EXPECT_LT(panel.width, withNext);
    } else {
      withNext = panel.width;
      Rect next = RectOf("NextBtn");
      EXPECT_NEAR(restart.x - next.XMax(), 30.0f, 0.5f);
    }
  }
}

}  // namespace
}  // namespace backlot
