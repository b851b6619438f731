/*
 * Runs the game's registered scenes in a real engine to check the small components around the
 * menu: quitting on Escape, the developer start scenes, the demo scene's buttons and the object
 * names other checks depend on. The tests share the ShellTest fixture, which supplies the engine,
 * the frame step and the lookup and click helpers. They drive input or clicks, step frames where
 * the effect needs one, then read the active scene or the quit request.
 */
#include "ShellTestUtil.h"
#include "platform/ui/Graphics.h"
#include "shell/LoadingManager.h"
#include "shell/Splash.h"
#include "shell/TestSplash.h"

#include <vector>

namespace backlot::test {
namespace {

using ShellComponentsTest = ShellTest;

TEST_F(ShellComponentsTest, EscapeReleasedQuitsOnlyWhereTheExitComponentIs) {
  // The two quitting patterns differ in whether a frame runs between press and release. HoldOnly
  // never releases, which shows that the release is what counts.
  enum class Press { TapBetweenFrames, HoldThenRelease, HoldOnly };
  struct Case {
    const char* scene;
    Press press;
    bool quits;
  };
  const Case cases[] = {
      {"MainMenu", Press::TapBetweenFrames, true},
      {"MainMenu", Press::HoldThenRelease, true},
      {"MainMenu", Press::HoldOnly, false},
      {"Splash", Press::TapBetweenFrames, true},
      {"Gameplay_Parking", Press::TapBetweenFrames, false},
  };
  for (const auto& c : cases) {
    engine::Engine fresh;  // quitting cannot be undone, so each case gets its own run
    auto& input = fresh.GetService<engine::Input>();
    content::RegisterScenes(fresh);
    fresh.LoadScene(c.scene);
    // One frame passes before the key goes down, so the press meets a scene that is already
    // running.
    fresh.Frame(kFrame);
    input.PressKey(engine::Key::Escape);
    // Press and release both land before the next frame, so a component that looked only at
    // whether the key is down in a frame would miss the tap.
    if (c.press == Press::TapBetweenFrames) input.ReleaseKey(engine::Key::Escape);
    fresh.Frame(kFrame);
    if (c.press == Press::HoldThenRelease) {
      EXPECT_FALSE(fresh.QuitRequested()) << "pressing alone does not quit";
      input.ReleaseKey(engine::Key::Escape);
      fresh.Frame(kFrame);
    }
    // A further frame for each pattern, so that a held key gets another chance to quit wrongly
    // before the check.
    fresh.Frame(kFrame);
    EXPECT_EQ(fresh.QuitRequested(), c.quits) << c.scene << " case " << static_cast<int>(c.press);
  }
}

TEST_F(ShellComponentsTest, DeveloperStartScenesOpenTheSceneTheirFlagNames) {
  struct Case {
    bool mainMenu, gameplay, stunts;
    const char* opens;
  };
  // When several flags are set the first in the order main menu, gameplay, stunts wins: all three
  // open MainMenu, the last two open Gameplay_City. With none set the fixture scene stays.
  const Case cases[] = {
      {true, false, false, "MainMenu"},       {false, true, false, "Gameplay_City"},
      {false, false, true, "Gameplay_Stunts"}, {true, true, true, "MainMenu"},
      {false, true, true, "Gameplay_City"},    {false, false, false, "TestSplashFixture"},
  };
  for (const auto& c : cases) {
    // Registered again under the same name for each case. The case is captured by value, so the
    // builder holds its own copy of the flags.
    E().RegisterScene("TestSplashFixture", [c](engine::Scene&) {
      auto* shortcut = engine::Eng().CreateObject("TestSplash")->Add<TestSplash>();
      shortcut->mainMenu = c.mainMenu;
      shortcut->Gameplay = c.gameplay;
      shortcut->Stunts = c.stunts;
    });
    E().LoadScene("TestSplashFixture");
    // Checked with no frame in between: the shortcut must have moved on by the time LoadScene
    // returns.
    EXPECT_EQ(E().ActiveSceneName(), c.opens) << c.mainMenu << c.gameplay << c.stunts;
  }
  // The registered start scenes, loaded both before the first frame and during a frame.
  const std::pair<const char*, const char*> registered[] = {
      {"TestSplash_MainMenu", "MainMenu"}, {"TestSplash_City", "Gameplay_City"}, {"TestSplash_Stunts", "Gameplay_Stunts"}};
  for (auto [start, opens] : registered) {
    E().LoadScene(start);
    EXPECT_EQ(E().ActiveSceneName(), opens) << start;
    LoadingManager::instance->LoadScene(start);
    EXPECT_TRUE(RunUntilScene(opens, 10.5)) << start;
  }
  EXPECT_EQ(Splash::Run(), nullptr) << "no splash ran, so the menu finds no first-visit flag";
}

TEST_F(ShellComponentsTest, DemoSceneButtonsGoToTheMenuAndQuit) {
  E().LoadScene("DemoScene");
  Frame();
  Click("Next_Scene");
  // The change of scene is looked for only after a frame has run, whereas the quit request further
  // down is read straight after the click.
  Frame();
  EXPECT_EQ(E().ActiveSceneName(), "MainMenu");
  EXPECT_FALSE(E().QuitRequested());

  E().LoadScene("DemoScene");
  Frame();
  Click("CloseDemo");
  EXPECT_TRUE(E().QuitRequested());
}

// The objects the playtests and outside checks reach by name, once each, wired as they should be.
TEST_F(ShellComponentsTest, ScenesCarryTheirContractNames) {
  struct Case {
    const char* scene;
    std::vector<const char*> names;
    bool hasLoader;
  };
  const Case cases[] = {
      {"Splash", {"Splash", "Splash/loadingText", "Splash/sliderBar", "ExitScript"}, false},
      {"MainMenu",
       {"LoadingManager", "LoadingPanel", "LoadingPanel/sliderBar", "Manu_Handler", "GoToEventSelection",
        "ParkingEvents_Btn", "StuntsEvents_Btn", "ParkingEventsPanel/Mission_0", "StuntsEventsPanel/Mission_0",
        "GoToGameplay_Gameplay_City", "PoliceChaseMode_Gameplay_City", "Music_Handler", "ExitScript"},
       true},
      {"Gameplay_Parking", {"LoadingManager", "LoadingPanel/sliderBar", "PauseScreen/Home", "MissionCompleteScreen/Home"}, true},
      {"Gameplay_Stunts",
       {"LoadingManager", "LoadingPanel/sliderBar", "PauseScreen/Home", "MissionCompleteScreen/Home", "MissionFailedScreen/Home"},
       true},
      {"Gameplay_City", {"LoadingManager", "LoadingPanel/sliderBar", "PauseScreen/HomeBtn", "Gameplay_Handler"}, true},
      {"DemoScene", {"Next_Scene", "CloseDemo"}, false},
  };
  for (const auto& c : cases) {
    // Emptied for each scene, so an error line is blamed on the scene that logged it.
    engine::log::ClearCaptured();
    E().LoadScene(c.scene);
    Frame();
    EXPECT_EQ(UnexpectedErrors(), std::vector<std::string>{}) << c.scene;
    // Exactly one match is required: a missing object gives 0 and a duplicate gives 2, and either
    // would break a lookup by name.
    for (const char* name : c.names) EXPECT_EQ(E().FindPath(name).size(), 1u) << c.scene << ": " << name;
    if (!c.hasLoader) continue;
    LoadingManager* loader = LoadingManager::instance.Get();
    // The fatal form ends the test here, because the lines after it dereference the loader; the
    // same goes for its panel and slider.
    ASSERT_NE(loader, nullptr) << c.scene;
    EXPECT_EQ(loader->Owner()->Name(), "LoadingManager");
    ASSERT_TRUE(loader->LoadingPanel);
    EXPECT_EQ(loader->LoadingPanel->Name(), "LoadingPanel");
    // The panel must start hidden and the slider at 0 in a 0 to 1 range, so a scene opens without
    // a loading screen over it.
    EXPECT_FALSE(loader->LoadingPanel->ActiveSelf());
    ASSERT_TRUE(loader->sliderBar);
    EXPECT_EQ(loader->sliderBar->MinValue(), 0.0f);
    EXPECT_EQ(loader->sliderBar->MaxValue(), 1.0f);
    EXPECT_EQ(loader->sliderBar->Value(), 0.0f);
  }
}

}  // namespace
}  // namespace backlot::test
