/*
 * Drives the loading flow mostly as a player would, by clicking through the menu and stepping
 * frames, and checks what the engine is left with afterwards. A level loads behind a panel for at
 * least ten seconds, so the tests step frames until the wanted scene is active, with a limit of
 * 10.5 seconds. A scene change destroys the old scene's objects, its loader among them, while
 * objects marked to be kept carry over. The dots test stands apart, with a small scene of its own.
 */
#include "ShellTestUtil.h"
#include "services/AdsManager.h"
#include "shell/LoadingImage.h"
#include "shell/LoadingManager.h"

#include <array>
#include <vector>

namespace backlot::test {
namespace {

// The loader's bar at the end of each frame, before that frame's scene change.
class BarRecorder : public engine::Component {
 public:
  // Not owned and not null-checked. The test sets it in the statement that adds the recorder,
  // before another frame runs, and its vector must outlive the menu scene.
  std::vector<std::pair<double, float>>* out = nullptr;
  void OnLateFrame() override {
    out->emplace_back(engine::GameClock().GameTime(), Owner()->Get<LoadingManager>()->sliderBar->Value());
  }
};

using LoadingTest = ShellTest;

TEST_F(LoadingTest, PanelShowsTenSecondsAndTheSceneComesInOnTheFirstFullFrame) {
  E().LoadScene("MainMenu");
  Frame();
  EXPECT_FALSE(Active("LoadingPanel"));
  EXPECT_EQ(Obj("LoadingPanel/sliderBar")->Get<engine::Slider>()->Value(), 0.0f);

  std::vector<std::pair<double, float>> bar;
  Obj("LoadingManager")->Add<BarRecorder>()->out = &bar;
  engine::GameClock().SetTimeScale(0.0);  // a paused game: the loader undoes it
  Click("GoToEventSelection");
  Click("ParkingEvents_Btn");
  double clickedAt = Now();
  Click("ParkingEventsPanel/Mission_0");
  EXPECT_TRUE(Active("LoadingPanel"));
  EXPECT_EQ(engine::GameClock().TimeScale(), 1.0f);
  EXPECT_TRUE(engine::log::Contains("Pro :0"));
  EXPECT_EQ(LoadingManager::instance->SceneName, "Gameplay_Parking");

  ASSERT_TRUE(RunUntilScene("Gameplay_Parking", 10.5));
  double activeAt = Now();
  EXPECT_GE(activeAt - clickedAt, 10.0 - 1e-6) << "the panel shows for at least ten seconds";
  ASSERT_GE(bar.size(), 2u);
  // The recorder belongs to the menu scene and goes with it, so its last sample comes from the
  // very frame in which the new scene takes over.
  EXPECT_DOUBLE_EQ(bar.back().first, activeAt);
  EXPECT_EQ(bar.back().second, 1.0f);
  EXPECT_LT(bar[bar.size() - 2].second, 1.0f) << "activation waits for no frame once the bar is full";
  for (size_t i = 1; i < bar.size(); ++i) EXPECT_GT(bar[i].second, bar[i - 1].second);
  EXPECT_EQ(engine::GameClock().TimeScale(), 1.0f);
  EXPECT_FALSE(Active("LoadingPanel")) << "the new scene's own loader starts idle";
}

TEST_F(LoadingTest, KeptObjectsSurviveAndAreNotDuplicatedOnReturn) {
  E().LoadScene("MainMenu");
  Frame();
  engine::Ref<engine::SceneObject> ads = Obj("AdsManager");
  ASSERT_TRUE(ads);
  // A Ref turns false once its object is destroyed, so this one can be tested after the load,
  // where a raw pointer would dangle.
  engine::Ref<LoadingManager> menuLoader = LoadingManager::instance;

  Click("GoToEventSelection");
  Click("StuntsEvents_Btn");
  Click("StuntsEventsPanel/Mission_0");
  ASSERT_TRUE(RunUntilScene("Gameplay_Stunts", 10.5));
  EXPECT_FALSE(menuLoader) << "the old scene's loader goes with it";
  ASSERT_TRUE(LoadingManager::instance);
  EXPECT_EQ(E().FindAll("AdsManager").size(), 1u);
  EXPECT_TRUE(ads);

  Frame();
  Click("EngineStart_Btn");
  Click("Pause");
  Click("PauseScreen/Home");
  ASSERT_TRUE(RunUntilScene("MainMenu", 10.5));
  auto all = E().FindAll("AdsManager");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], ads.Get()) << "the first visit's object is the one kept";
}

TEST_F(LoadingTest, LoadSceneByNameReachesTheAdsFacadeWhenThereIsOne) {
  E().LoadScene("Gameplay_City");
  engine::SceneObject* adsObject = E().CreateObject("AdsManager");
  auto* ads = adsObject->Add<AdsManager>();
  adsObject->KeepAcrossLoads();
  ASSERT_EQ(AdsManager::instance.Get(), ads);
  Frame();

  const std::vector<std::string> args{"Gameplay_Parking"};
  ASSERT_TRUE(LoadingManager::instance->CallHandler("LoadScene", args).ok);
  EXPECT_TRUE(ads->ScreenChangeBool);
  ASSERT_TRUE(RunUntilScene("Gameplay_Parking", 10.5));
  EXPECT_EQ(UnexpectedErrors(), std::vector<std::string>{});
}

TEST_F(LoadingTest, DotsCountUpToThreeThenStartAgain) {
  E().RegisterScene("DotsFixture", [](engine::Scene&) {
    engine::SceneObject* holder = engine::Eng().CreateObject("Dots");
    auto* image = holder->Add<LoadingImage>();
    for (int i = 0; i < 3; ++i) image->Dots.emplace_back(engine::Eng().CreateObject("Dot_" + std::to_string(i), holder));
  });
  E().LoadScene("DotsFixture");
  auto shown = [&] {
    std::array<bool, 3> on{};
    for (int i = 0; i < 3; ++i) on[i] = Active("Dot_" + std::to_string(i));
    return on;
  };
  struct Sample {
    double at;
    std::array<bool, 3> on;
  };
  // After the first, the samples sit in the middle of half-second steps, so a frame more or less
  // changes nothing: one dot until 0.5 s, two until 1.0, three until 1.5, then one again, as at
  // 1.75.
  const Sample samples[] = {
      {0.0, {true, false, false}},  {0.25, {true, false, false}}, {0.75, {true, true, false}},
      {1.25, {true, true, true}},   {1.75, {true, false, false}}, {2.25, {true, true, false}},
      {2.75, {true, true, true}},   {3.25, {true, false, false}},
  };
  for (const auto& s : samples) {
    RunFor(s.at - Now());
    EXPECT_EQ(shown(), s.on) << "at " << s.at << " s";
  }
}

}  // namespace
}  // namespace backlot::test
