#include "content/Scenes.h"

#include "content/TestTrack.h"

#include "content/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/sdk/StoreData.h"
#include "platform/system/Resources.h"
#include "platform/ui/Controls.h"
#include "shell/TestSplash.h"
#include "shell/closedemo.h"
#include "shell/demoscene_Test.h"

#include <string>

namespace backlot::content {

namespace {

// A developer start scene: opens the scene its one flag names, skipping the splash.
engine::Engine::SceneBuilder TestSplashScene(bool TestSplash::*flag) {
  return [flag](engine::Scene&) {
    auto* shortcut = engine::Eng().CreateObject("TestSplash")->Add<TestSplash>();
    shortcut->*flag = true;
  };
}

}  // namespace

void BuildDemoScene(engine::Scene&) {
  engine::SceneObject* canvas = ui::MakeCanvas("DemoCanvas");
  ui::MakeBackdrop(canvas, "Background");
  ui::MakeLabel(canvas, "Title", "DEMO", ui::text_size::Heading, ui::At({0.5f, 1.0f}, {0.0f, -160.0f}, {1200.0f, 110.0f}),
                ui::palette::Text, true);

  engine::Button* next = ui::MakeButton(canvas, "Next_Scene", "MAIN MENU", ui::Centered({-280.0f, -40.0f}, ui::kButtonSize));
  auto* toMenu = next->Owner()->Add<demoscene_Test>();
  ui::CallOnClick(*next, toMenu, "Next_Scene");

  engine::Button* close = ui::MakeButton(canvas, "CloseDemo", "CLOSE", ui::Centered({280.0f, -40.0f}, ui::kButtonSize), false);
  auto* quit = close->Owner()->Add<closedemo>();
  ui::CallOnClick(*close, quit, "CloseDemo");
}

void RegisterScenes(engine::Engine& engine) {
  engine::RegisterStoreData(engine.GetService<engine::Resources>());  // the build's store account
  engine.RegisterScene(std::string(kSplashScene), BuildSplash);
  engine.RegisterScene(std::string(kMainMenuScene), BuildMainMenu);
  engine.RegisterScene(std::string(kParkingScene), BuildParking);
  engine.RegisterScene(std::string(kStuntsScene), BuildStunts);
  engine.RegisterScene(std::string(kCityScene), BuildCity);
  engine.RegisterScene(std::string(kTestTrackScene), BuildTestTrack);
  engine.RegisterScene("TestSplash_MainMenu", TestSplashScene(&TestSplash::mainMenu));
  engine.RegisterScene("TestSplash_City", TestSplashScene(&TestSplash::Gameplay));
  engine.RegisterScene("TestSplash_Stunts", TestSplashScene(&TestSplash::Stunts));
  engine.RegisterScene("DemoScene", BuildDemoScene);
}

}  // namespace backlot::content
