#include "content/Scenes.h"

#include "content/DailyRewardsPanel.h"
#include "content/Gameplay_City.h"
#include "content/Scenery.h"
#include "content/SettingsPanel.h"
#include "content/Showroom.h"
#include "content/TestTrack.h"
#include "content/TrafficFixture.h"

#include "content/UiKit.h"
#include "content/cars/Garage.h"
#include "modes/VehicleLinks.h"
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

// A scene that shows or drives cars: the first one to load builds the catalogue holder, which then
// lives on, so every later scene (and a developer start scene's target) finds that one. It is built
// before the scene's own objects so that it is enabled before any car of the scene.
engine::Engine::SceneBuilder WithGarage(void (*build)(engine::Scene&)) {
  return [build](engine::Scene& scene) {
    cars::EnsureGarageHolder();
    build(scene);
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
  ui::OnClick(*next, toMenu, &demoscene_Test::Next_Scene);

  engine::Button* close = ui::MakeButton(canvas, "CloseDemo", "CLOSE", ui::Centered({280.0f, -40.0f}, ui::kButtonSize), false);
  auto* quit = close->Owner()->Add<closedemo>();
  ui::OnClick(*close, quit, &closedemo::CloseDemo);
}

void RegisterScenes(engine::Engine& engine) {
  engine::RegisterStoreData(engine.GetService<engine::Resources>());  // the build's store account
  InstallVehicleGameLinks(engine);  // brake lights, cabin light, garage and city checks of the cars
  InstallCityLinks(engine);         // device tiers and the mini-map marker's car
  engine.RegisterScene(std::string(kSplashScene), BuildSplash);
  cars::RegisterCarContent(engine);
  engine.RegisterScene(std::string(kMainMenuScene), WithGarage(BuildMainMenu));
  engine.RegisterScene(std::string(kParkingScene), WithGarage(BuildParking));
  engine.RegisterScene(std::string(kStuntsScene), WithGarage(BuildStunts));
  engine.RegisterScene(std::string(kCityScene), WithGarage(BuildCity));
  engine.RegisterScene(std::string(kTestTrackScene), BuildTestTrack);
  engine.RegisterScene(std::string(kTrafficFixtureScene), WithGarage(BuildTrafficFixture));
  engine.RegisterScene(kTestSplashMainMenuScene, TestSplashScene(&TestSplash::mainMenu));
  engine.RegisterScene(kTestSplashCityScene, TestSplashScene(&TestSplash::Gameplay));
  engine.RegisterScene(kTestSplashStuntsScene, TestSplashScene(&TestSplash::Stunts));
  engine.RegisterScene(kDemoScene, BuildDemoScene);
  engine.RegisterScene(kSettingsTestScene, BuildSettingsTest);
  RegisterSceneryTemplates(engine);
  engine.RegisterScene(kDailyRewardsTestScene, BuildDailyRewardsTest);
  engine.RegisterScene(kSceneryTestScene, BuildSceneryTest);
  engine.RegisterScene("GarageCamTest", WithGarage(BuildGarageCamTest));
}

}  // namespace backlot::content
