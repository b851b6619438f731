// The main menu: its lists sized by the missions in play, the police chase gate, the warm-up of its
// screens, the toasts, the audio pause after its interstitials, and the small widgets.
#include "ShellTestUtil.h"
#include "content/ParkingMissions.h"
#include "content/StuntCourses.h"
#include "content/cars/Garage.h"
#include "garage/Garage_Customization.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Randomness.h"
#include "platform/render/Camera.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/EventSystem.h"
#include "shell/EventsManagers.h"
#include "shell/LoadingManager.h"
#include "shell/Manu_Handler.h"
#include "shell/MenuWidgets.h"
#include "shell/PrefKeys.h"
#include "shell/Wallet.h"

#include <fmt/format.h>

#include <set>
#include <string>
#include <vector>

namespace backlot::test {
namespace {

using engine::SceneObject;

// Puts `parking` and `stunts` missions in play (copies of the shipped ones, renamed) for one test.
class MissionsInPlay {
 public:
  // The member copies are taken in the initialiser list, before anything is replaced, so they hold
  // what was in play before the test. Parking missions are handed out by index modulo the loaded
  // count: with five loaded, mission 7 copies number 2 under the name "Lot 7". Asking for any
  // needs at least one loaded, since the modulus would otherwise be by zero.
  MissionsInPlay(int parking, int stunts)
      : parking_(content::LoadedParkingMissions()), stunts_(content::LoadedStuntCourses()) {
    std::vector<content::ParkingMissionLayout> p;
    for (int i = 0; i < parking; ++i) {
      p.push_back(parking_[static_cast<size_t>(i) % parking_.size()]);
      p.back().name = fmt::format("Lot {}", i);
    }
    std::vector<content::StuntCourseLayout> s;
    for (int i = 0; i < stunts; ++i) {
      // Built from scratch with only a name and rewards, so the courses can be told apart: course
      // 3 is "Course 3" with 30 cash and 3 diamonds. Everything else keeps its default.
      content::StuntCourseLayout course;
      course.name = fmt::format("Course {}", i);
      course.cash = 10 * i;
      course.diamond = i;
      s.push_back(std::move(course));
    }
    content::UseParkingMissions(std::move(p));
    content::UseStuntCourses(std::move(s));
  }
  // Runs on every way out of the test, including the early return of a failed ASSERT, so the next
  // test gets the earlier missions back.
  ~MissionsInPlay() {
    content::UseParkingMissions(parking_);
    content::UseStuntCourses(stunts_);
  }

 private:
  std::vector<content::ParkingMissionLayout> parking_;
  std::vector<content::StuntCourseLayout> stunts_;
};

class MenuTest : public ShellTest {
 protected:
  // Store values go in before this call, as the tests here do, so that the menu is built and takes
  // its first frame with them in place.
  void OpenMenu() {
    E().LoadScene("MainMenu");
    Frame();
  }
  Manu_Handler& Menu() { return *Manu_Handler::instance.Get(); }
  int PagesOf(const std::string& list) { return Obj(list + "/Pages")->Get<Page_Swiper>()->pageCount; }
};

// The lists hold exactly the missions in play, eight a page; with N stunt courses the chase
// stays locked at N - 1 and opens at N; U = N opens every entry and offers none.
TEST_F(MenuTest, ListsAndTheChaseGateFollowTheMissionsInPlay) {
  for (int n : {3, 20}) {
    SCOPED_TRACE(fmt::format("{} missions", n));
    // Declared before the menu opens, so its lists are built from these missions, and scoped to
    // the loop body, so the destructor restores the earlier ones before the next count replaces
    // them.
    MissionsInPlay missions(n, n);
    Store().Set(keys::DemoInfo, 1);
    Store().Set(keys::TotalUnlockedEvents_Stunts, n - 1);
    Store().Set(keys::TotalUnlockedEvents_Parking, n);
    OpenMenu();
    EXPECT_EQ(Menu().StuntsMissionCount(), n);
    Click("GoToEventSelection");
    EXPECT_TRUE(Active("PoliceChase_Lockicon"));
    // A click on the locked chase brings up the warning and goes no further: the stored chase
    // value stays 0 and no loading starts. The same click is repeated below with one more course
    // unlocked.
    Click("PoliceChaseMode_Gameplay_City");
    EXPECT_TRUE(Active("PoliceChaseWarningPanel"));
    EXPECT_EQ(Store().Get(keys::PoliceChaseGameplay), 0);
    EXPECT_FALSE(Active("LoadingPanel"));

    Click("ParkingEvents_Btn");
    auto* parking = Obj("ParkingEventsManager")->Get<ParkingEventsManager>();
    ASSERT_EQ(parking->missions.size(), static_cast<size_t>(n));
    // Rounds up to whole pages of eight: 3 missions give 10 / 8 = 1 page, 20 give 27 / 8 = 3.
    EXPECT_EQ(PagesOf("ParkingEventsPanel"), (n + 7) / 8);
    EXPECT_EQ(E().FindPath(fmt::format("ParkingEventsPanel/Mission_{}", n)).size(), 0u);
    EXPECT_EQ(Obj(fmt::format("ParkingEventsPanel/Mission_{}/Name", n - 1))->Get<engine::Text>()->text, fmt::format("Lot {}", n - 1));
    for (const auto& m : parking->missions) {
      EXPECT_TRUE(m.button->interactable);
      EXPECT_FALSE(m.rewardedLevelBtn->Owner()->ActiveSelf()) << "every mission is reached: nothing to unlock";
    }
    Click("ParkingEventsBack_Btn");
    Click("StuntsEvents_Btn");
    auto* stunts = Obj("StuntsEventsManager")->Get<StuntsEventsManager>();
    ASSERT_EQ(stunts->missions.size(), static_cast<size_t>(n));
    // U = N - 1: the last course is open, so no course is offered for a video.
    EXPECT_TRUE(stunts->missions.back().button->interactable);
    for (const auto& m : stunts->missions) EXPECT_FALSE(m.rewardedLevelBtn->Owner()->ActiveSelf());

    // Changed while the menu is open. Going back and entering the event selection again makes the
    // menu look at the gate anew, so the lock is gone without a reload.
    Store().Set(keys::TotalUnlockedEvents_Stunts, n);
    Click("StuntsEventsBack_Btn");
    Click("EventSelectionBack_Btn");
    Click("GoToEventSelection");
    EXPECT_FALSE(Active("PoliceChase_Lockicon"));
    EXPECT_FALSE(Active("PoliceChaseWarningPanel"));
    Click("PoliceChaseMode_Gameplay_City");
    EXPECT_EQ(Store().Get(keys::PoliceChaseGameplay), 1);
    EXPECT_TRUE(Active("LoadingPanel"));
    EXPECT_EQ(LoadingManager::instance->SceneName, "Gameplay_City");
    E().LoadScene("Splash");  // leave before the next case's store changes
  }
}

// The one locked-but-offered entry is U + 1, and only while it exists.
TEST_F(MenuTest, TheUnlockButtonSitsOnTheFirstLockedEntryOnly) {
  MissionsInPlay missions(3, 3);
  struct Case {
    int unlocked;
    int offered;  // -1: none
  };
  // The stored count is also the index of the last open entry. With U = 1, entries 0 and 1 can be
  // pressed, while 2 is locked and carries the video button. With U = 2 all three are open and
  // index 3 does not exist, so nothing is offered; -1 matches no i.
  for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, -1}, Case{3, -1}}) {
    SCOPED_TRACE(fmt::format("U = {}", c.unlocked));
    Store().Set(keys::DemoInfo, 1);
    Store().Set(keys::TotalUnlockedEvents_Parking, c.unlocked);
    OpenMenu();
    Click("GoToEventSelection");
    Click("ParkingEvents_Btn");
    auto* list = Obj("ParkingEventsManager")->Get<ParkingEventsManager>();
    for (int i = 0; i < 3; ++i) {
      const auto& m = list->missions[static_cast<size_t>(i)];
      EXPECT_EQ(m.rewardedLevelBtn->Owner()->ActiveSelf(), i == c.offered) << i;
      EXPECT_EQ(m.button->interactable, i <= c.unlocked) << i;
      EXPECT_EQ(m.Lock->Owner()->ActiveSelf(), i > c.unlocked) << i;
    }
  }
}

// Entries built unsoundly: a stored star count without a picture shows picture 0, a parking
// button without a sixth child has no video button; both say so in the log.
TEST_F(MenuTest, FaultyEntriesFallBackAndLogAnError) {
  E().RegisterScene("ListFixture", [](engine::Scene&) {
    engine::Eng().CreateObject("Garage_Customization")->Add<Garage_Customization>();
    SceneObject* root = engine::Eng().CreateObject("Lists");
    // Hidden while it is filled, and shown by the test after the load. The managers would
    // otherwise start up before their mission lists and pictures are in place.
    root->Hide();
    auto entry = [&](const std::string& name, int children) {
      SceneObject* b = engine::Eng().CreateObject(name, root);
      b->Add<engine::Button>();
      for (int i = 0; i < children; ++i) {
        SceneObject* c = engine::Eng().CreateObject(fmt::format("child_{}", i), b);
        // Index 5 is the sixth child, the place where the parking list looks for its video button.
        // An entry made with two children never gets one.
        if (i == 5) c->Add<engine::Button>();
      }
      return b;
    };
    auto image = [&](SceneObject* parent) { return engine::Eng().CreateObject("Star", parent)->Add<engine::Image>(); };
    auto* parking = root->Add<ParkingEventsManager>();
    parking->EmptyStar = "EmptyStar";
    parking->FilledStar = "FilledStar";
    for (int i = 0; i < 3; ++i) {
      // The star is created after the numbered children and lands behind them. P_0 and P_2 thus
      // have seven children with the button still at index 5, while P_1 has three and stays short
      // of a sixth.
      SceneObject* b = entry(fmt::format("P_{}", i), i == 1 ? 2 : 6);
      parking->missions.push_back({nullptr, b->Get<engine::Button>(), nullptr, image(b), nullptr});
    }
    auto* stunts = root->Add<StuntsEventsManager>();
    stunts->Stars_Filled = {"Stars_Filled_0", "Stars_Filled_1", "Stars_Filled_2", "Stars_Filled_3"};
    for (int i = 0; i < 3; ++i) {
      SceneObject* b = entry(fmt::format("S_{}", i), 0);
      stunts->missions.push_back({nullptr, b->Get<engine::Button>(), nullptr, nullptr, image(b), nullptr});
    }
  });
  Store().Set(keys::TotalUnlockedEvents_Stunts, 2);
  // Four pictures cover the counts 0 to 3. The values 7 and -1 fall off either end and should come
  // out as picture 0, while 3 is the highest count with a picture of its own.
  Store().Set(keys::StarsLevelKey(0), 7);
  Store().Set(keys::StarsLevelKey(1), -1);
  Store().Set(keys::StarsLevelKey(2), 3);
  E().LoadScene("ListFixture");
  Obj("Lists")->Show();
  auto* parking = Obj("Lists")->Get<ParkingEventsManager>();
  EXPECT_TRUE(parking->missions[0].rewardedLevelBtn);
  EXPECT_FALSE(parking->missions[1].rewardedLevelBtn) << "no sixth child: no video button";
  EXPECT_TRUE(testsupport::LoggedError("mission 1 has no unlock button"));
  auto* stunts = Obj("Lists")->Get<StuntsEventsManager>();
  EXPECT_EQ(stunts->missions[0].Star->sprite, "Stars_Filled_0");
  EXPECT_EQ(stunts->missions[1].Star->sprite, "Stars_Filled_0");
  EXPECT_EQ(stunts->missions[2].Star->sprite, "Stars_Filled_3");
  EXPECT_TRUE(testsupport::LoggedError("mission 0 has 7 stars stored"));
  EXPECT_TRUE(testsupport::LoggedError("mission 1 has -1 stars stored"));
}

// Each warmed screen runs wake, enable and start once, in the warm-up's order; of them only the
// main top bar is up afterwards.
class Probe : public engine::Component {
 public:
  // Shared by every probe, so that their calls land in one record and the order between screens
  // can be seen. It is written through unchecked, so it must point at a vector before a probed
  // scene loads.
  static inline std::vector<std::string>* log = nullptr;
  void OnWake() override { Note("wake"); }
  void OnEnable() override { Note("enable"); }
  void OnStart() override { Note("start"); }

 private:
  void Note(const char* what) { log->push_back(Owner()->Name() + " " + what); }
};

TEST_F(MenuTest, WarmUpWakesEnablesAndStartsEveryScreenOnceInOrder) {
  const std::vector<std::string> screens = {
      "GarageScreens",        "GarageMainPanel",      "CustomizationPanel",     "Paint_CustomizePanel",
      "Vinyl_CustomizePanel", "Rims_CustomizePanel",  "Spoiler_CustomizePanel", "Skooper_CustomizePanel",
      "Smoke_CustomizePanel", "VehicleInspectPanel",  "VehicleUnlockedPanel",   "MoreInfoScreen",
      "EventsSelectionCanvas", "Settings_Panel",      "Tire_CustomizePanel"};
  std::vector<std::string> log;
  Probe::log = &log;
  E().RegisterScene("ProbedMenu", [&screens](engine::Scene& scene) {
    content::cars::EnsureGarageHolder();
    content::BuildMainMenu(scene);
    for (const std::string& name : screens)
      for (const auto& root : scene.Roots()) {
        // A screen may be a root itself or sit deeper, and the search stops at the first match, so
        // each name gets one probe at most. A name found nowhere is passed over here and shows up
        // later as three entries missing from the record.
        SceneObject* screen = root->Name() == name ? root.get() : root->FindDescendant(name);
        if (!screen) continue;
        screen->Add<Probe>();
        break;
      }
  });
  Store().Set(keys::DemoInfo, 1);
  E().LoadScene("ProbedMenu");
  Frame();
  std::vector<std::string> expected;
  // A screen runs all three steps before the next one wakes, giving 15 screens times 3 steps, 45
  // entries. A second enable or a late start would break the comparison.
  for (const std::string& name : screens)
    for (const char* step : {"wake", "enable", "start"}) expected.push_back(name + " " + step);
  EXPECT_EQ(log, expected);
  for (const std::string& name : screens) EXPECT_FALSE(Active(name)) << name;
  EXPECT_TRUE(Active("MainTopBar_Panel"));
  // The vector is local to this test, so the static pointer is cleared before it goes.
  Probe::log = nullptr;
}

// Coins toast at the bottom, the lists' at the top, each for three seconds.
TEST_F(MenuTest, NoVideoToastsAtTheBottomForCoinsAndAtTheTopForTheLists) {
  Store().Set(keys::DemoInfo, 1);
  OpenMenu();
  auto& toast = E().GetService<engine::Toast>();
  Click("RewardCoins");
  ASSERT_TRUE(toast.Current());
  EXPECT_EQ(toast.Current()->text, "Ad Is Not Available");
  EXPECT_EQ(toast.Current()->position, engine::ToastPosition::Bottom);
  EXPECT_FLOAT_EQ(toast.Current()->seconds, 3.0f);
  Click("GoToEventSelection");
  Click("StuntsEvents_Btn");
  // Nothing is stored for the stunts, so only the first course is open and the second, Mission_1,
  // is the one that offers a video.
  Click("StuntsEventsPanel/Mission_1/rewardedLevelBtn");
  ASSERT_TRUE(toast.Current());
  EXPECT_EQ(toast.Current()->position, engine::ToastPosition::Top);
  EXPECT_FLOAT_EQ(toast.Current()->seconds, 3.0f);
  EXPECT_FALSE(Store().Has(keys::TotalUnlockedEvents_Stunts));
  EXPECT_EQ(wallet::Cash(), 0);
}

// The interstitial PLAY asks for pauses the audio while its overlay or the advert is up; the
// menu lifts the pause on the first frame neither is.
TEST_F(MenuTest, AnInterstitialsAudioPauseEndsWithTheAdvert) {
  Store().Set(keys::DemoInfo, 1);
  OpenMenu();
  auto& network = E().GetService<engine::ads::AdNetwork>();
  auto& listener = E().GetService<engine::AudioListenerState>();
  RunFor(1.0);  // the network and the loaders are ready
  Click("GoToEventSelection");
  EXPECT_TRUE(listener.Paused());
  ASSERT_TRUE(RunUntil([&] { return network.FullScreen().has_value(); }, 3.0));
  EXPECT_TRUE(listener.Paused()) << "the overlay hands over to the advert";
  // Several frames go by with the advert up, since the menu checks on each frame and could lift
  // the pause too early.
  Frames(10);
  EXPECT_TRUE(listener.Paused());
  ASSERT_TRUE(network.CloseFullScreen());
  // The overlay can outlast the advert, so the test waits for it to go too. One frame more lets
  // the menu notice that neither is up before the pause is read.
  RunUntil([&] { return !Obj("adLoadingBG")->ActiveInHierarchy(); }, 3.0);
  Frame();
  EXPECT_FALSE(listener.Paused());
}

// --- widgets -------------------------------------------------------------------------------------

// A swiper on a full-width strip of two pages, on a 1920x1080 screen.
class SwiperTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    E().RegisterScene("SwiperFixture", [](engine::Scene&) {
      SceneObject* canvas = engine::Eng().CreateObject("Canvas");
      canvas->Add<engine::Canvas>();
      canvas->Add<engine::UIRect>()->Stretch();
      SceneObject* pages = engine::Eng().CreateObject("Pages", canvas);
      pages->Add<engine::UIRect>()->Stretch();
      auto* swiper = pages->Add<Page_Swiper>();
      swiper->pageCount = 2;
      for (int i = 0; i < 2; ++i) {
        SceneObject* page = engine::Eng().CreateObject(fmt::format("page_{}", i), pages);
        // The anchors are fractions of the parent's width: page 0 spans 0 to 1, the screen itself,
        // and page 1 spans 1 to 2, one screen to the right. With a zero sizeDelta the anchors
        // alone give the size.
        page->Add<engine::UIRect>()->SetAnchors({static_cast<float>(i), 0.0f}, {static_cast<float>(i + 1), 1.0f});
        page->Get<engine::UIRect>()->sizeDelta = {0.0f, 0.0f};
        page->Add<engine::Image>();  // the finger lands on the page in view
        swiper->pages.push_back(page);
      }
    });
    E().LoadScene("SwiperFixture");
    E().GetService<engine::EventSystem>().SetScreenSize(kScreen);
    Frame();
    swiper_ = Obj("Pages")->Get<Page_Swiper>();
  }
  // A finger from the middle, moved by `fraction` of the screen's width (negative: to the left).
  // Returns where the panel was just before the finger lifted.
  float Swipe(float fraction) {
    auto& events = E().GetService<engine::EventSystem>();
    const engine::Vec2 from = kScreen * 0.5f;
    const engine::Vec2 to = from + engine::Vec2(fraction * kScreen.x, 0.0f);
    events.PointerDown(from, kScreen);
    // The move comes in two steps, as in a drag, with the finger still down at the end. The
    // position is read before the release, because lifting the finger is what starts the panel's
    // own movement.
    events.PointerMove((from + to) * 0.5f, kScreen);
    events.PointerMove(to, kScreen);
    const float held = X();
    events.PointerUp(to, kScreen);
    return held;
  }
  float X() { return Obj("Pages")->Get<engine::UIRect>()->anchoredPosition.x; }

  static constexpr engine::Vec2 kScreen{1920.0f, 1080.0f};
  Page_Swiper* swiper_ = nullptr;
};

TEST_F(SwiperTest, ShortSwipesSpringBackLongOnesTurnOnePageInHalfASecond) {
  // 15 percent of 1920 is 288 pixels, which is too short to turn the page; the 25 percent below,
  // 480 pixels, is enough.
  EXPECT_FLOAT_EQ(Swipe(-0.15f), -0.15f * 1920.0f) << "the panel followed the finger";
  RunFor(0.6);
  EXPECT_FLOAT_EQ(X(), 0.0f);
  EXPECT_EQ(swiper_->CurrentPage(), 0);

  Swipe(-0.25f);
  EXPECT_EQ(swiper_->CurrentPage(), 1);
  EXPECT_TRUE(Active("page_0")) << "both pages show while moving";
  RunFor(0.25);
  // Halfway through the turn the panel must lie strictly between its release point at -480 and 90
  // percent of the way at -1728, which rules out both a jump and a stall.
  EXPECT_GT(X(), -1920.0f * 0.9f);
  EXPECT_LT(X(), -0.25f * 1920.0f);
  RunFor(0.3);
  EXPECT_FLOAT_EQ(X(), -1920.0f) << "one screen width, the finger's way";
  EXPECT_FALSE(swiper_->Moving());
  EXPECT_FALSE(Active("page_0"));
  EXPECT_TRUE(Active("page_1"));

  Swipe(-0.4f);  // past the last page: it holds
  RunFor(0.6);
  EXPECT_FLOAT_EQ(X(), -1920.0f);
  EXPECT_EQ(swiper_->CurrentPage(), 1);
  Swipe(0.3f);  // the finger to the right: back a page
  RunFor(0.6);
  EXPECT_FLOAT_EQ(X(), 0.0f);
  EXPECT_EQ(swiper_->CurrentPage(), 0);
  Swipe(0.3f);  // before the first page: it holds
  RunFor(0.6);
  EXPECT_FLOAT_EQ(X(), 0.0f);
}

TEST_F(MenuTest, SmallWidgetsShowHideAndFollow) {
  E().RegisterScene("WidgetFixture", [](engine::Scene&) {
    engine::Engine& e = engine::Eng();
    SceneObject* menu = e.CreateObject("Menu");
    SceneObject* panel = e.CreateObject("Panel");
    SceneObject* toggle = e.CreateObject("Toggle");
    toggle->Add<engine::Toggle>();
    auto* sw = toggle->Add<SwitchPanels>();
    sw->Menu = menu;
    sw->Panel = panel;
    SceneObject* fill = e.CreateObject("Fill");
    fill->Add<OnFillAmountComplete>()->TargetObject = panel;
    SceneObject* black = e.CreateObject("Blackout");
    black->Add<Anim_Blackout>();
    SceneObject* cash = e.CreateObject("Cash");
    auto* show = cash->Add<ShowCash>();
    show->cash_txt = e.CreateObject("cash_txt", cash)->Add<engine::Text>("untouched");
    show->diamond_txt = e.CreateObject("diamond_txt", cash)->Add<engine::Text>("untouched");
  });
  E().LoadScene("WidgetFixture");
  Frame();
  EXPECT_EQ(Obj("cash_txt")->Get<engine::Text>()->text, "untouched") << "no garage singleton: the widget waits";

  auto* toggle = Obj("Toggle")->Get<engine::Toggle>();
  toggle->SetIsOn(true);
  EXPECT_TRUE(Active("Menu"));
  EXPECT_FALSE(Active("Panel"));
  toggle->SetIsOn(false);
  EXPECT_FALSE(Active("Menu"));
  EXPECT_TRUE(Active("Panel"));

  auto* fill = Obj("Fill")->Get<OnFillAmountComplete>();
  // The toggle left the panel showing, so the start call has something to hide and the check after
  // it can fail.
  fill->OnFillAmountStart_Function();
  EXPECT_FALSE(Active("Panel"));
  fill->OnFillAmountComplete_Function();
  EXPECT_TRUE(Active("Panel"));

  Obj("Blackout")->Get<Anim_Blackout>()->DisableObject();
  EXPECT_FALSE(Active("Blackout"));

  // With the garage singleton: its copies, in the wallet's display form.
  Store().Set(keys::TotalCash, 5);
  Store().Set(keys::TotalDiamond, 12);
  // The widget shows this component's copies of the totals, so the totals are stored before it is
  // added. Amounts under ten are padded to two digits: 5 reads "05", while 12 stays "12".
  Obj("Cash")->Add<Garage_Customization>();
  Frame();
  EXPECT_EQ(Obj("cash_txt")->Get<engine::Text>()->text, "05");
  EXPECT_EQ(Obj("diamond_txt")->Get<engine::Text>()->text, "12");
}

// A garage button sits on its car part's screen point: straight ahead of the camera is the middle.
TEST_F(MenuTest, AGarageButtonFollowsItsTargetOnScreen) {
  E().RegisterScene("FollowFixture", [](engine::Scene&) {
    engine::Engine& e = engine::Eng();
    SceneObject* cam = e.CreateObject("Camera");
    cam->Add<engine::Camera>();
    SceneObject* part = e.CreateObject("Part");
    part->GetTransform().SetPosition({0.0f, 0.0f, 10.0f});
    SceneObject* canvas = e.CreateObject("Canvas");
    canvas->Add<engine::Canvas>();
    canvas->Add<engine::UIRect>()->Stretch();
    SceneObject* button = e.CreateObject("Door_Btn", canvas);
    button->Add<engine::UIRect>();
    auto* follow = button->Add<CanvasGarage_3D>();
    follow->camera = cam->Get<engine::Camera>();
  });
  E().LoadScene("FollowFixture");
  E().GetService<engine::EventSystem>().SetScreenSize({1920.0f, 1080.0f});
  auto* follow = Obj("Door_Btn")->Get<CanvasGarage_3D>();
  auto* rect = Obj("Door_Btn")->Get<engine::UIRect>();
  const engine::Vec2 before = rect->WorldRect().Center();
  Frame();
  EXPECT_EQ(rect->WorldRect().Center(), before) << "no target: the button stays";
  follow->target = Obj("Part");
  Frame();
  // Half of 1920 by 1080 is 960 by 540; the half pixel of slack allows for rounding in the
  // projection.
  EXPECT_NEAR(rect->WorldRect().Center().x, 960.0f, 0.5f);
  EXPECT_NEAR(rect->WorldRect().Center().y, 540.0f, 0.5f);
  Obj("Part")->GetTransform().SetPosition({2.0f, 0.0f, 10.0f});
  Frame();
  EXPECT_GT(rect->WorldRect().Center().x, 1000.0f) << "a part to the right moves the button right";
}

TEST_F(MenuTest, MusicPicksEveryTuneAndTheBlackoutHidesItselfAfterItsFade) {
  Store().Set(keys::DemoInfo, 1);
  OpenMenu();
  auto* music = Obj("Music_Handler")->Get<Music_Handler>();
  ASSERT_GE(music->Music_Clips.size(), 3u);
  EXPECT_TRUE(music->Music->IsPlaying());
  EXPECT_EQ(music->Music->outputGroup->Name(), "Music");
  std::set<std::string> picked;
  // Fixed seeds make the picks repeatable, and forty of them are expected to bring up each tune at
  // least once. The set holds clip names, so the count below can match only if the names differ
  // too.
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    E().GetService<engine::Randomness>().Seed(seed);
    music->PlayMusic();
    picked.insert(music->Music->clip->Name());
  }
  EXPECT_EQ(picked.size(), music->Music_Clips.size());

  Obj("BlackoutAnim")->Show();
  RunFor(0.3);
  EXPECT_TRUE(Active("BlackoutAnim"));
  RunFor(0.3);
  EXPECT_FALSE(Active("BlackoutAnim"));
}

TEST_F(MenuTest, TheProductPageIsTheStoresDetailsPageOfThisGame) {
  const std::string page = Manu_Handler::ProductPage();
  const std::string address(engine::Application::StoreAddress());
  EXPECT_EQ(page, address + "/store/apps/details?id=com.backlot.game");
  // Finding the scheme at position 0 means the address starts with it. It must not end in a slash,
  // because the page path appended to it brings its own.
  EXPECT_EQ(address.rfind("https://", 0), 0u);
  EXPECT_NE(address.back(), '/');
}

}  // namespace
}  // namespace backlot::test
